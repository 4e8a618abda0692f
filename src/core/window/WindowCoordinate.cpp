/*
 * Converts a window position between pixels, normalized units and percentages, axis by axis. Each
 * conversion first turns the value into normalized units and then into the target kind. The caller
 * supplies the axis length and normalization factor, and no window state is read.
 */
#include "core/window/WindowCoordinate.h"

namespace {
// Accepts WCS_PIXEL through WCS_PERCENT; WCS_MAX and anything beyond it are not kinds.
bool knownKind(WindowCoordinateSystem kind) {
    return kind >= WCS_PIXEL && kind < WCS_MAX;
}
}

WindowCoordinate::WindowCoordinate(float x_, float y_, WindowCoordinateSystem wcsX_, WindowCoordinateSystem wcsY_)
    : x(x_), y(y_), wcsX(wcsX_), wcsY(wcsY_) {}

float WindowCoordinate::convertSingleWindowCoordinate(float in, WindowCoordinateSystem source,
                                                      WindowCoordinateSystem target, float axisLength,
                                                      float normalizationFactor) const {
    if (source == target || !knownKind(source) || !knownKind(target))
        return in;

    const bool haveFactor = normalizationFactor > 0.0f;
    const bool haveAxis = axisLength > 0.0f;

    // To normalized units.
    float normalized = 0.0f;
    switch (source) {
        case WCS_NORMALIZED:
            normalized = in;
            if (in < 0.0f)
                normalized = haveFactor ? in + axisLength / normalizationFactor : 0.0f;
            break;
        case WCS_NORMALIZED_NOWRAP:
            normalized = in;
            break;
        case WCS_PIXEL:
            normalized = haveFactor ? in / normalizationFactor : 0.0f;
            break;
        case WCS_PERCENT:
            // Example: y = 0.5 percent on the 1080 axis gives 0.5 * 1080 / 1920 = 0.28125
            // normalized, which is 540 pixels.
            normalized = haveFactor ? in * axisLength / normalizationFactor : 0.0f;
            break;
        default:
            break;
    }

    // From normalized units to the target.
    switch (target) {
        case WCS_PIXEL:
            // This only multiplies, so it needs no guard; a zero factor simply gives 0.
            return normalized * normalizationFactor;
        case WCS_PERCENT:
            return haveAxis ? normalized * normalizationFactor / axisLength : 0.0f;
        default:
            // The normalized targets are returned as they are: a negative value coming from
            // another kind is not wrapped.
            return normalized;
    }
}

WindowCoordinate WindowCoordinate::convert(WindowCoordinateSystem xTarget, WindowCoordinateSystem yTarget,
                                           float xlength, float ylength, float normalizationFactor) const {
    // The x axis is converted with xlength and the y axis with ylength, but both share one factor,
    // so one normalized unit is the same number of pixels on either axis.
    return WindowCoordinate(convertSingleWindowCoordinate(x, wcsX, xTarget, xlength, normalizationFactor),
                            convertSingleWindowCoordinate(y, wcsY, yTarget, ylength, normalizationFactor), xTarget,
                            yTarget);
}
