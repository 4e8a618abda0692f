#pragma once

#include "core/base/String.h"
#include "core/level/AbstractComponent.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "reflection/runtime/EnableReflector.h"

// Turns a physics event into a sound of its own entity: one event name and
// four trigger functions (play or stop, sound effect or music), each given
// the body that caused it. Level scripts attach it under the key "trigger"
// and bind its members to volumes. When positional, firing first moves the
// entity to a fixed position, so that a positional sound comes from there.
class SoundTrigger : public AbstractComponent {
    ENABLE_REFLECTOR_AND_DC(SoundTrigger)
public:
    void setSound(String s) { sound = s; }
    String getSound() const { return sound; }
    // Kept for scripts; the member that fires decides between sound effect
    // and music.
    void setSfx(bool effect) { sfx = effect; }
    void setPositional(bool p) { positional = p; }
    bool getPositional() const { return positional; }
    bool isPositional() const { return positional; }
    void setPosition(Vec4 pos) { position = pos; }
    Vec4 getPosition() const { return position; }

    // The entity's "sound" component plays (stops) `sound` as a sound effect
    // (as music). The body is the component of the entity that fired it;
    // when positional, playSound makes that entity the sound's listener.
    void playSound(Handle<AbstractComponent> phys);
    void playMusic(Handle<AbstractComponent> phys);
    void stopSound(Handle<AbstractComponent> phys);
    void stopMusic(Handle<AbstractComponent> phys);

protected:
    SoundTrigger();
    ~SoundTrigger() override;

private:
    enum class Action { PlaySound, PlayMusic, StopSound, StopMusic };
    void fire(Action action, const Handle<AbstractComponent>& phys);

    bool sfx;
    String sound;
    bool positional;
    Vec4 position;
};
