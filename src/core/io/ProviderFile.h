#pragma once

#include "core/base/String.h"
#include "core/io/File.h"
#include "core/math/Random.h"
#include "core/object/Object.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <cstdint>

// One file source's own record of a file: what the source knows of the file
// and how it reads the contents. Each kind of source has its own.
class ProviderFile : public Object {
    ENABLE_REFLECTOR(ProviderFile)
public:
    virtual File::Type getFileType() = 0;
    virtual String getFileName() = 0;
    virtual int64_t getModificationTime() = 0;
    // Starts reading the contents; `callback` is told with the ticket `h`.
    virtual void startGetFileData(ReflectorPtr callback, RequestHandle h) = 0;

protected:
    ProviderFile();
    ~ProviderFile() override;
};
