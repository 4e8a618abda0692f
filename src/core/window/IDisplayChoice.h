#pragma once

#include <cstdint>

// Which display the graphics adapter system chose: the window asks it for
// the display modes it offers. The renderer's adapter system implements it;
// the window reaches that system by its class name.
class IDisplayChoice {
public:
    virtual uint32_t getAdapterID() const = 0;

protected:
    ~IDisplayChoice() = default;
};
