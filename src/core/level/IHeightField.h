#pragma once

#include "core/math/Vector.h"

// A square grid of values whose x is a height: the renderer's height map
// draws it, the AI's square grid implements it. Both live above this layer
// and beside each other, so the interface sits here.
class IHeightField {
public:
    virtual int getGridRows() const = 0;
    virtual int getGridCols() const = 0;
    virtual float getCellSize() const = 0;
    // Cell (x, z); outside the grid the grid's own invalid value.
    virtual Vec4 getCellValue(int x, int z) const = 0;

protected:
    ~IHeightField() = default;
};
