// TrueType fonts for the font page: any bytes are refused with a reason or
// checked and then drawn by the TrueType reader, which must never read past
// them.
#include "fontpage/FontPage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> font(data, data + size);
    std::vector<uint8_t> alpha;
    std::string why;
    // The smallest page: the checks and the reader's walks are the same at
    // every size.
    if (!FontPage::draw(font, 64, alpha, &why) && why.empty())
        __builtin_trap();  // a refusal always says why
    return 0;
}
