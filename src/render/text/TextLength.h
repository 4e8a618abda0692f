#pragma once

#include "core/base/String.h"

#include <cstddef>
#include <string_view>

class IStringizable;

// How long a text the renderer lays out. Every character becomes a quad in a
// mesh, so a text beyond the limit is cut, with a warning, rather than taking
// memory without bound; the cut never splits a character.
namespace render_detail {

// The longest text laid out, in bytes.
constexpr size_t kMaxTextLength = 65536;

// The length of the longest start of `text` that holds at most `maxBytes`
// bytes and does not end inside a UTF-8 character. Bytes that are not UTF-8
// are cut where the limit falls.
size_t utf8PrefixLength(std::string_view text, size_t maxBytes);

// Cuts `text` to its first whole characters within kMaxTextLength bytes and,
// when `report` is set, logs a warning that names `owner` ("<kind> <owner>: a
// text of N bytes is cut to its first M."). False, with nothing changed, for
// a text within the limit.
bool cutLongText(String& text, const char* kind, const IStringizable& owner, bool report = true);

}  // namespace render_detail
