#pragma once

#include <string>
#include <utility>
#include <vector>

// The text form of a bar's, a variable's or a struct member's parameters:
// "key=value" pairs apart by spaces, a value in single, double or back
// quotes when it holds spaces, and a bare key for a flag switched on
// ("readonly" is "readonly=true").
class BarDefinitionText {
public:
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    // Appends the (key, value) pairs of text to out, in their order; false,
    // with the reason in why, on an unterminated quote or an empty key.
    static bool split(const std::string& text, Pairs& out, std::string& why);
};
