#pragma once

#include "core/base/ErrorCode.h"
#include "core/base/String.h"
#include "core/io/File.h"
#include "core/math/Random.h"
#include "core/object/Handle.h"
#include "core/system/System.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

class FileSystemProvider;
class ProviderFile;

// Would map file names to File objects gathered from the file sources. No
// source exists yet, so no name is known: every lookup answers UNKNOWN_KEY.
// The engine reads its data files directly; nothing depends on this system,
// and its class has no factory, so the registry does not construct it.
class FileSystem : public System {
    ENABLE_REFLECTOR(FileSystem)
public:
    // UNKNOWN_KEY with the invalid handle, for every name.
    ErrorReturn<Handle<File>> getFile(String name);
    // No file can be found: the request is reported in the log and
    // `callback` is never called.
    void startGetFileData(String name, ReflectorPtr callback, RequestHandle h);
    // Does nothing yet.
    void addFileCopy(const String& fileName, Handle<FileSystemProvider> provider, Handle<ProviderFile> file);

    void systemStartup() override;
    void systemShutdown() override;
    DependencyList systemDependencies() override;

protected:
    FileSystem();
    ~FileSystem() override;
};
