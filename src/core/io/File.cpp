/*
 * Keeps a file's copies in a vector, one entry per source, found by a linear search on the source
 * handle. The type, time and content queries forward to the newest copy. getNewestCopy returns the
 * invalid handle, so these queries fall back to INVALID, 0 or doing nothing.
 */
#include "core/io/File.h"

#include "core/io/FileSystemProvider.h"
#include "core/io/ProviderFile.h"

#include <algorithm>

File::File() : fileCopies() {}

File::~File() = default;

File::FileCopyMap::iterator File::findCopy(const Handle<FileSystemProvider>& provider) {
    return std::find_if(fileCopies.begin(), fileCopies.end(),
                        [&](const FileCopyMap::value_type& copy) { return copy.first == provider; });
}

File::Type File::getFileType() {
    // The fallback below is used whenever the newest copy does not resolve.
    if (ProviderFile* newest = getNewestCopy().lookup().get())
        return newest->getFileType();
    return INVALID;
}

String File::getFileName() {
    return "ZOMG!"_s;
}

int64_t File::getModificationTime() {
    if (ProviderFile* newest = getNewestCopy().lookup().get())
        return newest->getModificationTime();
    return 0;
}

void File::startGetFileData(ReflectorPtr callback, RequestHandle h) {
    if (ProviderFile* newest = getNewestCopy().lookup().get())
        newest->startGetFileData(callback, h);
}

void File::addCopy(Handle<FileSystemProvider> provider, Handle<ProviderFile> file) {
    // A second add for the same source is ignored rather than replacing the stored record.
    if (findCopy(provider) == fileCopies.end())
        fileCopies.emplace_back(provider, file);
}

void File::removeCopy(Handle<FileSystemProvider> provider) {
    FileCopyMap::iterator found = findCopy(provider);
    // Erasing from the vector keeps the remaining copies in the order they were added.
    if (found != fileCopies.end())
        fileCopies.erase(found);
}

Handle<ProviderFile> File::getCopy(Handle<FileSystemProvider> fsp) {
    FileCopyMap::iterator found = findCopy(fsp);
    return found != fileCopies.end() ? found->second : Handle<ProviderFile>();
}

Handle<ProviderFile> File::getNewestCopy() {
    return Handle<ProviderFile>();
}
