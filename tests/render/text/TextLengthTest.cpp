// Where a long text is cut: never inside a UTF-8 character, and bytes that
// are not UTF-8 do not move the cut further than one character could.

#include "render/text/TextLength.h"

#include <gtest/gtest.h>

#include <string_view>

TEST(TextLengthTest, TheCutFallsOnACharacterBoundary) {
    using namespace std::literals;
    struct Case {
        std::string_view text;
        size_t maxBytes;
        size_t kept;
    };
    for (const Case& c : {
             Case{"abc"sv, 5, 3},                       // within the limit: all of it
             Case{"abc"sv, 3, 3},                       // exactly at it
             Case{"\xC3\xA9x"sv, 1, 0},                 // the first character straddles the limit
             Case{"a\xC3\xA9"sv, 2, 1},                 // two bytes, cut after the lead
             Case{"a\xE2\x82\xAC"sv, 3, 1},             // three bytes, cut after the second
             Case{"a\xF0\x9F\x98\x80"sv, 4, 1},         // four bytes, cut after the third
             Case{"a\xF0\x9F\x98\x80"sv, 1, 1},         // cut right before a lead byte
             Case{"\x80\x80\x80\x80\x80\x80"sv, 5, 5},  // stray continuation bytes: cut at the limit
             Case{"ab\xE9\xE9"sv, 3, 3},                // Latin-1 é continues nothing: cut at the limit
         }) {
        EXPECT_EQ(render_detail::utf8PrefixLength(c.text, c.maxBytes), c.kept)
            << testing::PrintToString(std::string(c.text)) << " within " << c.maxBytes;
    }
}
