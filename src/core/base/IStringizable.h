#pragma once

#include <iosfwd>

class String;

// Anything that can describe itself as text. Logging, the console and the
// script layer all print values through this one operation.
class IStringizable {
public:
    virtual ~IStringizable() = default;

    virtual String toString() const = 0;
};

// Writes the text form of any stringizable value (String included) to a stream.
std::ostream& operator<<(std::ostream& os, const IStringizable& rhs);
