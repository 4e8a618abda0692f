#pragma once

// A square grid of heights for the height-map tests: the height field a
// height map reads from its "grid" sibling, over a plain list of cell values.

#include "core/level/AbstractComponent.h"
#include "core/level/IHeightField.h"
#include "core/math/Vector.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>
#include <limits>
#include <vector>

class HeightGridTestComponent : public AbstractComponent, public IHeightField {
    ENABLE_REFLECTOR_AND_DC(HeightGridTestComponent)
public:
    HeightGridTestComponent() = default;
    int getGridRows() const override { return rows; }
    int getGridCols() const override { return cols; }
    float getCellSize() const override { return cellSize; }
    Vec4 getCellValue(int x, int z) const override {
        if (x < 0 || z < 0 || x >= cols || z >= rows)
            return Vec4(std::numeric_limits<float>::quiet_NaN(), 0, 0, 0);
        return Vec4(heights[size_t(cols) * size_t(z) + size_t(x)], 0, 0, 0);
    }

    int rows = 0;
    int cols = 0;
    float cellSize = 1.0f;
    std::vector<float> heights;
};
