#pragma once

#include "core/object/Object.h"
#include "reflection/runtime/EnableReflector.h"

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
