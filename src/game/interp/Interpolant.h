#pragma once

#include "core/base/StackTrace.h"
#include "core/object/Handle.h"
#include "core/object/Object.h"
#include "core/time/TimeTypes.h"
#include "reflection/runtime/PropertyDesc.h"
#include "reflection/runtime/Variant.h"

#include <vector>

// One running interpolation of a reflected property: the object, the
// property (looked up once, when the interpolation is added), the values at
// the start and at the end, the length and the ticks advanced so far
// (never more than the length). It remembers where it was made, for
// diagnosis; the trace holds return addresses only until someone prints it.
struct Interpolant {
    Interpolant(const Handle<Object>& obj, const PropertyDesc& prop, const Variant& initialValue,
                const Variant& finalValue, TimerTicks duration);

    Handle<Object> obj;
    PropertyDesc prop;
    Variant initialValue;
    Variant finalValue;
    TimerTicks duration;
    TimerTicks elapsed;
    StackTrace instantiationLoc;
};

typedef std::vector<Interpolant> InterpolantList;
