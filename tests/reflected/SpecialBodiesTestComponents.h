#pragma once

// Stand-ins, for the physics tests, of the partners that the bodies and
// volumes reach by member name in layers above physics (the HUD, screen
// quads, graphics components, follow-the-player behaviours, counters,
// parent followers) and a recorder of the sounds a door asks its "sound"
// component to play. Their records are generated from this header.

#include "core/base/String.h"
#include "core/level/AbstractComponent.h"
#include "core/level/SimpleComponent.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Answers to playSoundEffect like the sound component and writes
// "<entity name>:<sound>" into a shared log.
class SoundRecorder : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(SoundRecorder)
public:
    SoundRecorder() = default;
    void doFrame() override {}
    void playSoundEffect(String sound) {
        Object* entity = getParent().lookup().get();
        played().push_back(std::string(entity ? entity->getName().toCString() : "?") + ":" + sound.toCString());
    }
    static std::vector<std::string>& played() {
        static std::vector<std::string> log;
        return log;
    }
};

// Something with a visible flag (the HUD, a graphics component).
class VisibleProbe : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(VisibleProbe)
public:
    VisibleProbe() = default;
    void doFrame() override {}
    bool getVisible() const { return visible; }
    void setVisible(bool val) { visible = val; }

    bool visible = true;
};

// A screen quad: remembers its texture.
class QuadProbe : public AbstractComponent {
    ENABLE_REFLECTOR_AND_DC(QuadProbe)
public:
    QuadProbe() = default;
    void setTexture(String name) { texture = std::string(name.toCString()); }

    std::string texture;
};

// A follow-the-player behaviour: counts its calls.
class FollowProbe : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(FollowProbe)
public:
    FollowProbe() = default;
    void doFrame() override {}
    void followPlayer() { ++follows; }

    int32_t follows = 0;
};

// An interaction counter.
class CounterProbe : public AbstractComponent {
    ENABLE_REFLECTOR_AND_DC(CounterProbe)
public:
    CounterProbe() = default;
    int32_t getCount() const { return count; }
    void setCount(int32_t c) { count = c; }

    int32_t count = 0;
};

// A parent follower: holds a position offset.
class OffsetProbe : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(OffsetProbe)
public:
    OffsetProbe() = default;
    void doFrame() override {}
    Vec4 getPositionOffset() const { return positionOffset; }
    void setPositionOffset(Vec4 v) { positionOffset = v; }

    Vec4 positionOffset;
};

// An event or interaction function: records (entity id, name) per call and
// can be told to throw, as a failing script would.
class EventProbe : public AbstractComponent {
    ENABLE_REFLECTOR_AND_DC(EventProbe)
public:
    EventProbe() = default;
    void record(Handle<Object> entity, String name) {
        calls.push_back(std::to_string(entity.getId()) + ":" + name.toCString());
        if (failing)
            throw std::runtime_error("event script failed");
    }
    void interact(Handle<Object> who, Handle<Object> entity) {
        calls.push_back(std::to_string(who.getId()) + ":" + std::to_string(entity.getId()));
        if (failing)
            throw std::runtime_error("interaction script failed");
    }

    std::vector<std::string> calls;
    bool failing = false;
};
