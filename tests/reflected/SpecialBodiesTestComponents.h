#pragma once

// For the physics tests: a recorder of the sounds a door asks its "sound"
// component to play, and a script function to bind to event and interaction
// volumes. Their records are generated from this header.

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
