#pragma once

// Root interface of the objects the reflection layer can reach. It carries no
// operations of its own beyond a virtual destructor, so that any reflected
// object can be destroyed through it and identified at run time.
class IReflectableObject {
public:
    virtual ~IReflectableObject() = default;
};
