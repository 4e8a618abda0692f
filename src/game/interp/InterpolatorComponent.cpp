/*
 * Adding an interpolation checks the object, the property and a trial blend, then appends an
 * Interpolant whose duration is converted to ticks. doFrame walks the list with the master timer's
 * frame ticks; interpolate advances, clamps, blends and writes through the setter. Failures are
 * logged, and an entry whose object no longer resolves is erased. getInterpolatorForObject picks
 * the entity that hosts the interpolator and makes the entity or the component when missing. Both
 * interpolateProperty functions reach it through interpolatorOf.
 */
#include "game/interp/InterpolatorComponent.h"

#include "core/base/Assertions.h"
#include "core/base/FormatText.h"
#include "core/level/AbstractManager.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/system/SystemSystem.h"
#include "core/time/TimeKeeper.h"
#include "core/time/TimeSystem.h"
#include "game/interp/LerpVisitor.h"
#include "reflection/runtime/IReflectedThing.h"

InterpolatorComponent::InterpolatorComponent() : allowManagers(false) {}

InterpolatorComponent::~InterpolatorComponent() = default;

ErrorCode InterpolatorComponent::addInterpolator(const Handle<Object>& obj, const String& prop,
                                                 const Variant& initialValue, const Variant& finalValue,
                                                 Seconds duration) {
    Object* target = obj.lookup().get();
    // An object that no longer resolves gives BAD_HANDLE, and nothing is added.
    if (!target)
        return ErrorCode::BAD_HANDLE;
    ErrorReturn<PropertyDesc> property = target->getType()->getProperty(prop);
    if (!property.code.succeeded())
        return property.code;
    // A trial blend at 0.5 rejects pairs LerpVisitor cannot blend before anything is stored.
    // Examples are two different alternatives, such as an integer and a double. So doFrame never
    // meets NOT_LERPABLE for a stored entry.
    ErrorReturn<Variant> trial = LerpVisitor(0.5).blend(initialValue, finalValue);
    if (!trial.code.succeeded())
        return trial.code;
    TimeSystem* time = getSystemDeref<TimeSystem>();
    // Without a time system the duration becomes 0 ticks. interpolate treats that as finished, so
    // the first frame writes finalValue.
    const TimerTicks ticks = time ? time->toTicks(duration) : 0;
    // The looked-up PropertyDesc is stored; the property name is not resolved again on later
    // frames.
    interpolants.emplace_back(obj, property.value, initialValue, finalValue, ticks);
    return ErrorCode::SUCCESS;
}

// Every argument is ignored.
ErrorCode InterpolatorComponent::addInterpolator(const Handle<Object>&, const String&, const Variant&, Seconds) {
    return ErrorCode::NOT_IMPLEMENTED;
}

ErrorCode InterpolatorComponent::interpolate(Interpolant& i, TimerTicks frameTime) const {
    i.elapsed += frameTime;
    // The clamp keeps t within 0..1 and lets a finished entry keep writing finalValue. Example: a
    // duration of 100 ticks and frames of 30 ticks give elapsed 30, 60, 90, 100 and t 0.3, 0.6,
    // 0.9, 1.0.
    if (i.elapsed > i.duration)
        i.elapsed = i.duration;
    // Nothing left to run through (0 / 0 would blend with NaN): finished.
    const double t = i.duration == 0 ? 1.0 : static_cast<double>(i.elapsed) / static_cast<double>(i.duration);
    ErrorReturn<Variant> value = LerpVisitor(t).blend(i.initialValue, i.finalValue);
    if (!value.code.succeeded())
        return value.code;
    // The setter is checked on every step, not when the entry is added. A property without a
    // setter is accepted, then reported each frame, and kept.
    ReflectorPtr setter = i.prop.getSetter();
    if (!setter)
        return ErrorCode::PROPERTY_NOT_WRITABLE;
    // Only the setter's error code matters; the value it returns is dropped.
    ErrorReturn<Variant> written = setter->call(i.obj, value.value);
    if (!written.code.succeeded())
        return written.code;
    return ErrorCode::SUCCESS;
}

void InterpolatorComponent::doFrame() {
    TimeKeeper* master = levelMasterTimer(*this);
    // Without a master timer nothing advances, but each entry still writes its current blend every
    // frame.
    const TimerTicks frameTime = master ? master->getFrameTime() : 0;
    // By index: a setter may add interpolations while the list is walked.
    for (size_t n = 0; n < interpolants.size();) {
        Interpolant& i = interpolants[n];
        ErrorCode result = interpolate(i, frameTime);
        if (result.succeeded()) {
            ++n;
            continue;
        }
        // The object is resolved again after a failure, to tell a dead object from any other
        // error.
        Object* target = i.obj.lookup().get();
        KV_WARN(formatText("Error while interpolating property `%s' of object `%s': %s", i.prop.getName(),
                           target ? target->toString() : i.obj.toString(), result.getLongErrorString()));
        // An object that has died is never written again: drop its entry
        // rather than report it every frame.
        if (!target)
            interpolants.erase(interpolants.begin() + static_cast<std::ptrdiff_t>(n));
        else
            ++n;
    }
}

// Chooses the host entity by the object's class, then finds or adds its "interpolator" component.
ErrorReturn<Handle<InterpolatorComponent>> getInterpolatorForObject(const Handle<Object>& obj) {
    typedef ErrorReturn<Handle<InterpolatorComponent>> Result;
    Object* target = obj.lookup().get();
    if (!target)
        return Result(Handle<InterpolatorComponent>(), ErrorCode::BAD_HANDLE);
    ReflectorPtr type = target->getType();
    Handle<Entity> entity;
    // A component's interpolations live on its own parent entity.
    if (type->isSubclassOf(ReflectorPtr(AbstractComponent::staticType))) {
        entity = checked_handle_cast<Entity>(target->getParent());
    } else if (type->isSubclassOf(ReflectorPtr(AbstractManager::staticType))) {
        Handle<Coordinator> hLevel = checked_handle_cast<Coordinator>(target->getParent());
        Coordinator* level = hLevel.lookup().get();
        if (!level)
            return Result(Handle<InterpolatorComponent>(), ErrorCode::BAD_HANDLE);
        entity = checked_handle_cast<Entity>(level->getChild("managerInterpolator"_s));
        // Made on first use and found again by name afterwards, so a level gets one such entity.
        if (!entity.lookup()) {
            entity = construct<Entity>(defaultAllocationCategory);
            if (Entity* made = entity.lookup().get()) {
                made->setParent(unchecked_handle_cast<Object>(hLevel));
                made->setName("managerInterpolator"_s);
            }
        }
    }
    // An object that is neither a component nor a manager leaves entity empty and ends here with
    // BAD_HANDLE.
    Entity* owner = entity.lookup().get();
    if (!owner)
        return Result(Handle<InterpolatorComponent>(), ErrorCode::BAD_HANDLE);
    // An existing component is reused, so all interpolations aimed at one entity's components
    // share one list and one order.
    Handle<InterpolatorComponent> found = owner->getComponentAs<InterpolatorComponent>("interpolator"_s);
    if (!found.lookup())
        found = owner->addComponent<InterpolatorComponent>("interpolator"_s);
    if (!found.lookup())
        return Result(Handle<InterpolatorComponent>(), ErrorCode::BAD_HANDLE);
    return Result(found, ErrorCode::SUCCESS);
}

namespace {
// The interpolator of obj, resolved, or the error of finding it.
ErrorReturn<InterpolatorComponent*> interpolatorOf(const Handle<Object>& obj) {
    ErrorReturn<Handle<InterpolatorComponent>> found = getInterpolatorForObject(obj);
    if (!found.code.succeeded())
        return ErrorReturn<InterpolatorComponent*>(nullptr, found.code);
    // The handle may still fail to resolve after a successful lookup; that case becomes BAD_HANDLE
    // too.
    InterpolatorComponent* interpolator = found.value.lookup().get();
    if (!interpolator)
        return ErrorReturn<InterpolatorComponent*>(nullptr, ErrorCode::BAD_HANDLE);
    return ErrorReturn<InterpolatorComponent*>(interpolator, ErrorCode::SUCCESS);
}
}  // namespace

ErrorCode interpolateProperty(const Handle<Object>& obj, const String& prop, const Variant& initialValue,
                              const Variant& finalValue, Seconds duration) {
    ErrorReturn<InterpolatorComponent*> interpolator = interpolatorOf(obj);
    if (!interpolator.code.succeeded())
        return interpolator.code;
    return interpolator.value->addInterpolator(obj, prop, initialValue, finalValue, duration);
}

ErrorCode interpolateProperty(const Handle<Object>& obj, const String& prop, const Variant& finalValue,
                              Seconds duration) {
    ErrorReturn<InterpolatorComponent*> interpolator = interpolatorOf(obj);
    if (!interpolator.code.succeeded())
        return interpolator.code;
    return interpolator.value->addInterpolator(obj, prop, finalValue, duration);
}
