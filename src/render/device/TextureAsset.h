#pragma once

#include "core/base/ErrorCode.h"
#include "core/base/String.h"
#include "core/io/Asset.h"
#include "reflection/runtime/EnableReflector.h"

// A texture file ("../assets/textures/<name>", the name carries its
// extension), uploaded to the graphics device when started.
class TextureAsset : public Asset {
    ENABLE_REFLECTOR_AND_DC(TextureAsset)
public:
    void startLoad();
    // A failure reports "Upload of texture asset %s failed: %s" (warning);
    // the status becomes ec in every case.
    void onUploadComplete(ErrorCode ec);

    String getFileName() const { return fileName; }
    void setFileName(const String& val) { fileName = val; }

protected:
    TextureAsset();
    ~TextureAsset() override;

    String fileName;
};
