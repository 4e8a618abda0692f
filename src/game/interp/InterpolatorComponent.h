#pragma once

#include "core/base/ErrorCode.h"
#include "core/base/String.h"
#include "core/level/SimpleComponent.h"
#include "core/object/Handle.h"
#include "core/time/TimeTypes.h"
#include "game/interp/Interpolant.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/Variant.h"

// Moves reflected properties of components and managers from an initial to
// a final value over a span of the level's "master" time (component key
// "interpolator"). Each frame every interpolation advances by the frame's
// ticks, its two values are blended (LerpVisitor) and the blend is written
// through the property's setter; the property is never read. A finished
// interpolation stays and writes its final value again every frame, so the
// property stays driven: of several on one property the one added last
// wins. An interpolation whose object has died is reported once and
// dropped; other failing writes are reported every frame and stay.
//
// Scripts reach it through interpolateProperty, which finds or makes the
// interpolator that serves an object (getInterpolatorForObject).
class InterpolatorComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(InterpolatorComponent)
public:
    // Steps every interpolation once, in the order they were added.
    void doFrame() override;

    // Adds an interpolation of `prop` of `obj` from initialValue to
    // finalValue over `duration` seconds of the level's "master" time. The
    // property's lookup error (NO_SUCH_PROPERTY), or NOT_LERPABLE for values
    // that cannot be blended; nothing is added then.
    virtual ErrorCode addInterpolator(const Handle<Object>& obj, const String& prop, const Variant& initialValue,
                                      const Variant& finalValue, Seconds duration);
    // Starting from the property's current value is not supported:
    // NOT_IMPLEMENTED, and nothing is added.
    virtual ErrorCode addInterpolator(const Handle<Object>& obj, const String& prop, const Variant& finalValue,
                                      Seconds duration);

    // Stored and reported only.
    bool getAllowManagers() const { return allowManagers; }
    void setAllowManagers(bool val) { allowManagers = val; }

    // For engine code and tests only; scripts do not see these.
    //! \cond
    // One step of one interpolation by `frameTime` ticks: the blend, written
    // through the setter. A duration of 0 ticks counts as finished at once.
    // PROPERTY_NOT_WRITABLE when the property has no setter.
    ErrorCode interpolate(Interpolant& i, TimerTicks frameTime) const;
    const InterpolantList& getInterpolants() const { return interpolants; }
    //! \endcond

protected:
    InterpolatorComponent();
    ~InterpolatorComponent() override;

private:
    bool allowManagers;
    InterpolantList interpolants;
};

// The interpolator that serves `obj`: for a component the "interpolator"
// component of its entity, for a manager the "interpolator" of the level's
// entity "managerInterpolator"; each is made on first use. BAD_HANDLE with
// an invalid handle for anything else (nothing is made).
ErrorReturn<Handle<InterpolatorComponent>> getInterpolatorForObject(const Handle<Object>& obj);
// Finds the interpolator of `obj` and adds the interpolation to it (see
// InterpolatorComponent::addInterpolator); its errors, or those of finding it.
ErrorCode interpolateProperty(const Handle<Object>& obj, const String& prop, const Variant& initialValue,
                              const Variant& finalValue, Seconds duration);
// Always NOT_IMPLEMENTED, after the interpolator has been found or made.
ErrorCode interpolateProperty(const Handle<Object>& obj, const String& prop, const Variant& finalValue,
                              Seconds duration);
