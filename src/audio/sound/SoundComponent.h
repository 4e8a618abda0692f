#pragma once

#include "audio/sound/SoundEvent.h"
#include "core/base/String.h"
#include "core/level/SimpleComponent.h"
#include "core/object/Handle.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/PythonObject.h"

#include <unordered_map>

class Entity;
class SoundManager;

// The sound effects and music of one entity, under the key "sound". Names
// are registered first (one by one or as lists from level scripts), which
// obtains an event of that name from the project's sound-effect or music
// group; afterwards the entity plays, stops, pauses and parameterises its
// events by name, and every frame the events follow the entity in 3-D.
// Names that were never registered are ignored; a name the project does not
// know is registered all the same and stays silent.
class SoundComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(SoundComponent)
public:
    typedef std::unordered_map<String, SoundEvent> SoundMap;
    typedef SoundMap::iterator SoundMapIt;

    void addSoundEffect(String sound);
    void playSoundEffect(String sound);
    void stopSoundEffect(String sound);
    void stopAllSoundEffects();
    void pauseSoundEffect(String sound);
    void unpauseSoundEffect(String sound);
    void pauseAllSoundEffects();
    void unpauseAllSoundEffects();

    void addMusic(String music);
    void playMusic(String music);
    void stopMusic(String sound);
    void stopAllMusic();
    void pauseMusic(String music);
    void unpauseMusic(String music);
    void pauseAllMusic();
    void unpauseAllMusic();

    // Sound effects first, then music.
    void stopAllSound();
    void pauseAllSound();
    void unpauseAllSound();

    // The volume of every music (sound-effect) event; not stored.
    void setMusicVolume(float vol);
    void setSoundVolume(float vol);
    void setListener(Handle<Entity> listener) { hListener = listener; }
    Handle<Entity> getListener() const { return hListener; }
    // The level's direct child "Player" (invalid when there is none).
    void setPlayerAsListener();
    // One parameter of a sound effect; music names do nothing.
    void setParam(String sound, String paramName, float value);
    // The volume of one sound effect; music names do nothing.
    void setEventVolume(String eventName, float vol);
    // addSoundEffect (addMusic) for each item of a Python sequence. A Python
    // error (no sequence, an item that is not a string) is raised back to
    // the calling script; the names before it stay added.
    void setSoundList(PythonObject sounds);
    void setMusicList(PythonObject music);

    // Stops every event and gives its instance back to the sound library.
    void onMurder() override;
    // Applies the sound system's master volumes.
    void onLoadComplete() override;
    void doFrame() override;

    // Obtain an instance of the named event for a record.
    void setSoundEventPtr(SoundEvent& rEvent, const String& sound);
    void setMusicEventPtr(SoundEvent& rEvent, const String& music);

    const SoundMap& getSoundEffects() const { return sounds_; }
    const SoundMap& getMusic() const { return music_; }

protected:
    SoundComponent();
    ~SoundComponent() override;

private:
    void obtain(SoundEvent& rEvent, const String& name, bool music);
    void play(SoundMap& map, const String& name, bool music);
    void stopOne(SoundMap& map, const String& name);
    void pauseOne(SoundMap& map, const String& name, bool pause);
    void stopAll(SoundMap& map);
    void pauseAll(SoundMap& map, bool pause);
    static void setVolumeAll(SoundMap& map, float vol);
    // The level's sound manager; null when the component is in no level.
    SoundManager* levelSoundManager() const;
    // Gives every instance back to the library (which stops it); the
    // records stay, without instances.
    void releaseEvents();

    SoundMap sounds_;
    SoundMap music_;
    Handle<Entity> hListener;
};
