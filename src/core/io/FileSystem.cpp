/*
 * Name lookups always fail: getFile answers UNKNOWN_KEY, startGetFileData logs a warning and never
 * calls its callback, and addFileCopy ignores its arguments.
 */
#include "core/io/FileSystem.h"

#include "core/base/FormatText.h"
#include "core/base/Logger.h"

FileSystem::FileSystem() = default;

FileSystem::~FileSystem() = default;

ErrorReturn<Handle<File>> FileSystem::getFile(String name) {
    // Callers must test the code, because the handle returned never resolves.
    return ErrorReturn<Handle<File>>(Handle<File>(), ErrorCode::UNKNOWN_KEY);
}

void FileSystem::startGetFileData(String name, ReflectorPtr callback, RequestHandle h) {
    KV_LOG(Logger_::I_WARNING,
           formatText("FileSystem::startGetFileData: no file named \"%s\"; the request is dropped.", name));
}

void FileSystem::addFileCopy(const String& fileName, Handle<FileSystemProvider> provider, Handle<ProviderFile> file) {}

void FileSystem::systemStartup() {}

void FileSystem::systemShutdown() {}

System::DependencyList FileSystem::systemDependencies() {
    return DependencyList();
}
