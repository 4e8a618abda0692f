#include "render/device/TextureAsset.h"

#include "core/base/Assertions.h"
#include "core/base/FormatText.h"
#include "core/base/ReportSite.h"
#include "core/system/SystemSystem.h"
#include "render/device/GraphicsSystem2.h"

namespace {

// Where this file's reports say they come from: fixed sites that logs and
// tests know, whatever line the code stands on.
constexpr ReportSite kUploadFailed{"TextureAsset", 28};

}  // namespace

TextureAsset::TextureAsset() = default;

TextureAsset::~TextureAsset() {
    // The device copy goes with the asset.
    if (GraphicsSystem2* graphics = GraphicsSystem2::current())
        graphics->forgetTexture(getTypedHandle());
}

void TextureAsset::startLoad() {
    if (GraphicsSystem2* graphics = getSystemDeref<GraphicsSystem2>())
        graphics->uploadTexture(getTypedHandle());
    else
        onUploadComplete(ErrorCode(ErrorCode::BAD_HANDLE));
}

void TextureAsset::onUploadComplete(ErrorCode ec) {
    if (ec.getCode() != ErrorCode::SUCCESS) {
        const String message = formatText("Upload of texture asset %s failed: %s", fileName, ec.getLongErrorString());
        KV_REPORT_AT(AM_VERIFY, kUploadFailed, message.toCString());
    }
    setStatus(ec);
}
