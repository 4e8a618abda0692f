#pragma once

#include <cstdint>

// How one axis of a window position is measured.
enum WindowCoordinateSystem : int32_t {
    WCS_PIXEL = 0,              // pixels of the client area
    WCS_NORMALIZED = 1,         // normalized units; a negative value counts back from the far edge
    WCS_NORMALIZED_NOWRAP = 2,  // normalized units, taken as they are
    WCS_PERCENT = 3,            // a fraction of the axis length, 1 being the whole axis
    WCS_MAX = 4,
};

enum CoordinateAxis : int32_t {
    AXIS_X = 0,
    AXIS_Y = 1,
    AXIS_MAX = 2,
};

// A 2-D position in the game window whose axes each carry their own kind of
// measure.
//
// Normalized units are pixels divided by the window's normalization factor,
// the larger of its client width and height: along the longer axis the client
// area spans 0 to 1, along the shorter one 0 to height/width (or the
// reverse). Screen-space layout uses them so that it keeps its proportions
// at every window size.
class WindowCoordinate {
public:
    WindowCoordinate(float x = 0.0f, float y = 0.0f, WindowCoordinateSystem wcsX = WCS_NORMALIZED,
                     WindowCoordinateSystem wcsY = WCS_NORMALIZED);

    // One axis of length `axisLength` pixels: `in`, measured as `source`,
    // measured as `target`. Every conversion goes through normalized units and
    // each target is the exact inverse of the same source kind, so converting
    // there and back gives the value again:
    //   - equal kinds: `in` unchanged (a negative WCS_NORMALIZED value stays
    //     negative);
    //   - a negative WCS_NORMALIZED value is first wrapped to
    //     axisLength / normalizationFactor + in (counted from the far edge);
    //   - pixels are value / normalizationFactor normalized units, a percentage
    //     value * axisLength / normalizationFactor.
    // A zero (or negative) axis length or factor cannot be divided by: those
    // conversions give 0. A kind outside the enumeration leaves the value
    // unchanged.
    float convertSingleWindowCoordinate(float in, WindowCoordinateSystem source, WindowCoordinateSystem target,
                                        float axisLength, float normalizationFactor) const;

    // Both axes, each from its own kind; the result carries the target kinds.
    WindowCoordinate convert(WindowCoordinateSystem xTarget, WindowCoordinateSystem yTarget, float xlength,
                             float ylength, float normalizationFactor) const;

    float x;
    float y;
    WindowCoordinateSystem wcsX;
    WindowCoordinateSystem wcsY;
};
