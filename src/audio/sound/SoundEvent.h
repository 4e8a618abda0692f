#pragma once

#include "audio/sound/SoundParameter.h"
#include "core/base/String.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "platform/audio/AudioLibrary.h"

#include <unordered_map>

class Entity;
struct GlobalListener;

// What a sound component keeps for one named event: the library's instance
// (invalid until obtained, and for as long as the project has no event of
// that name), the component's own paused flag, the 3-D attributes last sent
// and the event's parameters by name. A copy shares the instance and its
// parameters.
struct SoundEvent {
    typedef std::unordered_map<String, SoundParameter> ParamCont;

    // What one frame's update needs to know about the event's entity; the
    // sound component gathers it once for all the events of its entity.
    struct EntityState {
        bool hasTransform = false;
        Vec4 position;
        const GlobalListener* listener = nullptr;  // null: the entity is in no level
        bool hasVelocity = false;
        Vec4 velocity;
    };

    // Fills `params` from the instance; a parameter named "volume" is set to
    // 1.0.
    void initializeParams();
    // Per-frame: 3-D attributes from the entity and the level's listener,
    // then the parameters.
    void updateEvent();
    // The same with the entity's state already gathered.
    void updateEvent(const EntityState& state);
    // Sets "distance" to the distance from the entity to the listener.
    void updateParams();
    void setVolume(float vol);
    void setEntity(Handle<Entity> entity) { hEntity = entity; }

    // The state of hEntity, looked up now.
    static EntityState gatherState(const Handle<Entity>& entity);

    snd::EventHandle pEvent_;
    bool paused_ = false;
    float volume = 0.0f;
    snd::Vec3 eventPosition;
    snd::Vec3 eventVelocity;
    snd::Vec3 eventOrientation{0.0f, 0.0f, 1.0f};
    ParamCont params;
    float distance_ = 0.0f;
    Handle<Entity> hEntity;

private:
    void updateParams(const EntityState& state);

    // "distance", found once by initializeParams.
    snd::ParamHandle distanceParam_;
};
