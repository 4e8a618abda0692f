#pragma once

#include "core/object/Object.h"
#include "reflection/runtime/EnableReflector.h"

// A file source (a folder, an archive): finds its files and tells the file
// system which of them it holds.
class FileSystemProvider : public Object {
    ENABLE_REFLECTOR(FileSystemProvider)
public:
    // Reads the source's list of files.
    virtual void loadFileInfo() = 0;

protected:
    FileSystemProvider();
    ~FileSystemProvider() override;
};
