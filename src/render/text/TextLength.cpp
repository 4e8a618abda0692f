#include "render/text/TextLength.h"

#include "core/base/FormatText.h"
#include "core/base/IStringizable.h"
#include "core/base/Logger.h"

namespace render_detail {

size_t utf8PrefixLength(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text.size();
    // A character is a lead byte and up to three continuation bytes
    // (10xxxxxx): when the first byte left out continues a character, the
    // cut moves back to that character's lead byte.
    for (size_t back = 0; back < 4 && back <= maxBytes; ++back) {
        const size_t cut = maxBytes - back;
        if ((static_cast<unsigned char>(text[cut]) & 0xC0u) != 0x80u)
            return cut;
    }
    return maxBytes;
}

bool cutLongText(String& text, const char* kind, const IStringizable& owner, bool report) {
    if (text.size() <= kMaxTextLength)
        return false;
    const size_t kept = utf8PrefixLength(text.view(), kMaxTextLength);
    if (report)
        KV_LOG(Logger_::I_WARNING, formatText("%s %s: a text of %zu bytes is cut to its first %zu.", kind,
                                              owner.toString(), text.size(), kept));
    text = String::copyFrom(text.toCString(), kept);
    return true;
}

}  // namespace render_detail
