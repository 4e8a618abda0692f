#pragma once

#include "core/Object.h"
#include "reflection/EnableReflector.h"

#include <cstdint>

// The loaded contents of a file, as a source hands them out.
class FileData : public Object {
    ENABLE_REFLECTOR(FileData)
public:
    // The bytes, getSize() of them; valid while the object lives.
    virtual const void* getData() = 0;
    virtual int64_t getSize() = 0;

protected:
    FileData();
    ~FileData() override;
};
