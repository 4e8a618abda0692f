/*
 * Splits definition text into key/value pairs in one left-to-right scan. Each pass skips blanks,
 * reads a key that ends at '=' or a blank, and then reads a quoted or unquoted value. Pairs are
 * appended in the order they appear, and a repeated key is kept each time.
 */
#include "platform/devbar/BarDefinitionText.h"

#include <cctype>

bool BarDefinitionText::split(const std::string& text, Pairs& out, std::string& why) {
    size_t i = 0;
    const size_t n = text.size();
    while (true) {
        while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i >= n)
            return true;
        std::string key;
        // Spaces may sit on either side of '=': "min = 3" still gives key min and value 3.
        while (i < n && text[i] != '=' && !std::isspace(static_cast<unsigned char>(text[i])))
            key += text[i++];
        while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (key.empty()) {
            why = "a definition has no key";
            return false;
        }
        if (i >= n || text[i] != '=') {
            // A bare key switches a flag on ("readonly").
            out.emplace_back(key, "true");
            continue;
        }
        ++i;
        while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        std::string value;
        // A quoted value runs to the next matching quote and has no escape, so it can hold the
        // other two quote kinds but never its own.
        if (i < n && (text[i] == '\'' || text[i] == '"' || text[i] == '`')) {
            const char quote = text[i++];
            const size_t end = text.find(quote, i);
            if (end == std::string::npos) {
                why = "the value of " + key + " has no closing quote";
                return false;
            }
            value = text.substr(i, end - i);
            // Scanning resumes right after the closing quote, so in 'a'b the b starts the next
            // key, here a bare flag.
            i = end + 1;
        } else {
            // An unquoted value stops only at a blank, so it may hold '=': "a=b=c" gives key a and
            // value b=c.
            while (i < n && !std::isspace(static_cast<unsigned char>(text[i])))
                value += text[i++];
        }
        out.emplace_back(key, value);
    }
}
