#pragma once

#include <cstdint>

// The count of interactions that a light switch keeps on its entity (the
// child "interactCounter"); the gameplay component implements it.
class IInteractCounter {
public:
    virtual int32_t getCount() const = 0;
    virtual void increment() = 0;

protected:
    ~IInteractCounter() = default;
};
