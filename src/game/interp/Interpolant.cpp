/*
 * Stores the arguments. elapsed starts at 0 ticks, and each frame adds to it before blending.
 */
#include "game/interp/Interpolant.h"

Interpolant::Interpolant(const Handle<Object>& obj_, const PropertyDesc& prop_, const Variant& initialValue_,
                         const Variant& finalValue_, TimerTicks duration_)
    : obj(obj_), prop(prop_), initialValue(initialValue_), finalValue(finalValue_), duration(duration_), elapsed(0) {}
