/*
 * Drives one sound event instance through the active audio library. initializeParams indexes the
 * instance's parameters by name once. Each frame, updateEvent sends the entity's 3-D attributes
 * and then the "distance" parameter. gatherState reads the entity's transform, the level's
 * listener and a velocity from its "physics" component, so a caller can gather once and pass the
 * same state to several events. Every library call goes through SoundSystem::library() and is
 * skipped when that is null.
 */
#include "audio/sound/SoundEvent.h"

#include "audio/sound/GlobalListener.h"
#include "audio/sound/IVelocitySource.h"
#include "audio/sound/SoundManager.h"
#include "audio/sound/SoundSystem.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "core/object/ObjectMap.h"

#include <cmath>
#include <string>

void SoundEvent::initializeParams() {
    snd::AudioLibrary* lib = SoundSystem::library();
    if (!lib)
        return;
    // Parameters are visited by index, so the order of `params` insertion follows the library's
    // order.
    int n = lib->getParameterCount(pEvent_);
    for (int i = 0; i < n; ++i) {
        snd::ParamHandle p = lib->getParameter(pEvent_, i);
        String name = String::copyFrom(lib->getParameterName(p));
        // The member is set along with the library value, so both read 1.0 after initialisation.
        if (name == "volume"_s) {
            lib->setParameterValue(p, 1.0f);
            volume = 1.0f;
        }
        // The validity check keeps the first "distance" parameter when several share the name, the
        // same one `params` keeps.
        if (name == "distance"_s && !distanceParam_.isValid())
            distanceParam_ = p;
        params.emplace(name, SoundParameter(p));  // the first of a name stays
    }
}

SoundEvent::EntityState SoundEvent::gatherState(const Handle<Entity>& entity) {
    EntityState state;
    Entity* e = entity.lookup().get();
    if (!e)
        return state;
    if (TransformComponent* t = e->getComponentAs<TransformComponent>("transform"_s).lookup().get()) {
        state.hasTransform = true;
        state.position = t->getPosition();
    }
    // The listener is borrowed from the level's sound manager. An entity under no level leaves it
    // null, which later skips the orientation and the distance.
    if (Coordinator* level = e->getAncestorOfType<Coordinator>().lookup().get())
        if (SoundManager* m = checked_handle_cast<SoundManager>(level->getManager("sound"_s)).lookup().get())
            state.listener = &m->getGlobalListener();
    // Velocity comes only from a "physics" component that implements IVelocitySource; otherwise
    // the last sent velocity is sent again.
    if (Object* body = e->getComponent("physics"_s).lookup().get())
        if (const IVelocitySource* v = dynamic_cast<const IVelocitySource*>(body)) {
            state.hasVelocity = true;
            state.velocity = v->getVelocity();
        }
    return state;
}

void SoundEvent::updateEvent() {
    updateEvent(gatherState(hEntity));
}

void SoundEvent::updateEvent(const EntityState& state) {
    // Without a transform, no 3-D attributes are sent, and updateParams returns early for the same
    // reason.
    if (state.hasTransform) {
        eventPosition = snd::Vec3{state.position.x, state.position.y, state.position.z};
        if (state.listener)
            eventOrientation = state.listener->directionVector;
        if (state.hasVelocity)
            eventVelocity = snd::Vec3{state.velocity.x, state.velocity.y, state.velocity.z};
        if (snd::AudioLibrary* lib = SoundSystem::library())
            lib->set3DAttributes(pEvent_, eventPosition, eventVelocity, eventOrientation);
    }
    updateParams(state);
}

void SoundEvent::updateParams() {
    updateParams(gatherState(hEntity));
}

void SoundEvent::updateParams(const EntityState& state) {
    if (!distanceParam_.isValid() || !state.hasTransform || !state.listener)
        return;
    // The four-component distance: an ordinary point (w = 1) is never
    // closer than 1, and the project's curves are drawn for that.
    const snd::Vec3& l = state.listener->position;
    float dx = state.position.x - l.x, dy = state.position.y - l.y, dz = state.position.z - l.z;
    // With w = 1 and the entity exactly at the listener, d = sqrt(0 + 0 + 0 + 1) = 1; three units
    // away on x gives sqrt(9 + 1) ≈ 3.16.
    float dw = state.position.w;
    float d = std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw);
    if (snd::AudioLibrary* lib = SoundSystem::library())
        lib->setParameterValue(distanceParam_, d);
}

// Only the library is told. The `volume` member is not changed here.
void SoundEvent::setVolume(float vol) {
    if (snd::AudioLibrary* lib = SoundSystem::library())
        lib->setVolume(pEvent_, vol);
}
