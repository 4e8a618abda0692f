#pragma once

#include "core/base/String.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

// One argument of formatText, held by value or by view for the duration of
// the call. Text arguments (String, C strings, std::string) are shown as C
// strings, up to their first zero byte.
class FormatArg {
public:
    enum class Kind : int32_t { Text, Signed, Unsigned, Character, Boolean, Real, Pointer };

    FormatArg(const String& s) noexcept : kind(Kind::Text), text(s.toCString()) {}
    FormatArg(const char* s) noexcept : kind(Kind::Text), text(s ? s : "") {}
    FormatArg(const std::string& s) noexcept : kind(Kind::Text), text(s.c_str()) {}
    FormatArg(char c) noexcept : kind(Kind::Character), character(c) {}
    FormatArg(bool b) noexcept : kind(Kind::Boolean), boolean(b) {}
    FormatArg(float d) noexcept : kind(Kind::Real), real(d) {}
    FormatArg(double d) noexcept : kind(Kind::Real), real(d) {}
    FormatArg(const void* p) noexcept : kind(Kind::Pointer), pointer(p) {}
    // Every other integer and enumeration, by its own width and signedness.
    template <class T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, int> = 0>
    FormatArg(T v) noexcept : kind(Kind::Signed), size(sizeof(T)) {
        if constexpr (std::is_enum_v<T>) {
            using U = std::underlying_type_t<T>;
            if constexpr (std::is_signed_v<U>)
                signedValue = static_cast<U>(v);
            else
                setUnsigned(static_cast<U>(v));
        } else if constexpr (std::is_signed_v<T>) {
            signedValue = v;
        } else {
            setUnsigned(v);
        }
    }

    Kind kind;
    const char* text = nullptr;
    int64_t signedValue = 0;
    uint64_t unsignedValue = 0;
    char character = 0;
    bool boolean = false;
    double real = 0;
    const void* pointer = nullptr;
    unsigned size = 0;  // bytes of the integer type given

private:
    void setUnsigned(uint64_t v) noexcept {
        kind = Kind::Unsigned;
        unsignedValue = v;
    }
};

// printf-like formatting into a String ("%s", "%u", "%i", "%zu", "%x", "%1%"
// and the other directives of Boost.Format, which does the work), so call
// sites need neither Boost.Format's header nor toCString():
//     KV_LOG(Logger_::I_ERROR, formatText("no manager \"%s\".", name));
// A format that does not match its arguments gives a text saying so instead
// of throwing.
String formatTextList(const char* format, std::initializer_list<FormatArg> args);

template <class... Args>
String formatText(const char* format, const Args&... args) {
    return formatTextList(format, {FormatArg(args)...});
}
