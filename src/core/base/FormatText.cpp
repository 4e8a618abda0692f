/*
 * Feeds a list of tagged arguments into Boost.Format one at a time, choosing the C++ type from
 * each argument's kind, and returns the result as a String. Integers are narrowed back to the
 * width they were given with before they are fed.
 */
#include "core/base/FormatText.h"

#include <boost/format.hpp>

#include <exception>

namespace {

// Restores the caller's width so width-sensitive directives see it: an int16_t -1 under %x prints
// ffff, not sixteen f's. Any size other than 1, 2 or 4 is fed as 64 bits.
void feedSigned(boost::format& f, int64_t v, unsigned size) {
    switch (size) {
        case 1:
            f % static_cast<signed char>(v);
            break;
        case 2:
            f % static_cast<int16_t>(v);
            break;
        case 4:
            f % static_cast<int32_t>(v);
            break;
        default:
            f % v;
            break;
    }
}

void feedUnsigned(boost::format& f, uint64_t v, unsigned size) {
    switch (size) {
        case 1:
            f % static_cast<unsigned char>(v);
            break;
        case 2:
            f % static_cast<uint16_t>(v);
            break;
        case 4:
            f % static_cast<uint32_t>(v);
            break;
        default:
            f % v;
            break;
    }
}

}  // namespace

String formatTextList(const char* format, std::initializer_list<FormatArg> args) {
    try {
        boost::format f(format ? format : "");
        for (const FormatArg& a : args) {
            switch (a.kind) {
                case FormatArg::Kind::Text:
                    f % a.text;
                    break;
                case FormatArg::Kind::Signed:
                    feedSigned(f, a.signedValue, a.size);
                    break;
                case FormatArg::Kind::Unsigned:
                    feedUnsigned(f, a.unsignedValue, a.size);
                    break;
                case FormatArg::Kind::Character:
                    f % a.character;
                    break;
                case FormatArg::Kind::Boolean:
                    f % a.boolean;
                    break;
                case FormatArg::Kind::Real:
                    f % a.real;
                    break;
                case FormatArg::Kind::Pointer:
                    f % a.pointer;
                    break;
            }
        }
        return String::copyFrom(f.str());
    } catch (const std::exception& e) {
        return String::copyFrom(std::string("(could not format \"") + (format ? format : "") + "\": " + e.what() + ")");
    }
}
