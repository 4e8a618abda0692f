#pragma once

#include "core/base/String.h"
#include "core/math/Random.h"
#include "core/object/Handle.h"
#include "core/object/Object.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <cstdint>
#include <utility>
#include <vector>

class FileSystemProvider;
class ProviderFile;

// One file of the layered file model: for every file source (a folder, an
// archive) that holds a copy of the file, that source's own record of it.
//
// Only the list of copies is kept for now. No copy is ever chosen as the
// newest, so the file's type, time and contents are not available yet: the
// type reads INVALID, the time 0, and a request for the contents does
// nothing.
class File : public Object {
    ENABLE_REFLECTOR_AND_DC(File)
public:
    enum Type : int32_t {
        FILE = 0,
        DIRECTORY = 1,
        INVALID = 2,
    };

    // (source, the source's record of the file), at most one pair per source,
    // in the order they were added.
    typedef std::vector<std::pair<Handle<FileSystemProvider>, Handle<ProviderFile>>> FileCopyMap;

    // The newest copy's type; INVALID without one.
    Type getFileType();
    // A fixed placeholder text.
    String getFileName();
    // The newest copy's modification time; 0 without one.
    int64_t getModificationTime();
    // Asks the newest copy for the contents; nothing happens without one.
    void startGetFileData(ReflectorPtr callback, RequestHandle h);

    // Adds the source's copy unless the source already has one (the first
    // record of a source is kept).
    void addCopy(Handle<FileSystemProvider> provider, Handle<ProviderFile> file);
    // Removes the source's copy, if it has one.
    void removeCopy(Handle<FileSystemProvider> provider);
    // The source's record of the file, or the invalid handle.
    Handle<ProviderFile> getCopy(Handle<FileSystemProvider> fsp);
    // Always the invalid handle: no copy is chosen as the newest yet.
    Handle<ProviderFile> getNewestCopy();

    const FileCopyMap& getCopies() const { return fileCopies; }

private:
    File();
    ~File() override;

    FileCopyMap::iterator findCopy(const Handle<FileSystemProvider>& provider);

    FileCopyMap fileCopies;
};
