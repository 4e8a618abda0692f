/*
 * Writes a snapshot of the running game to a folder after each main-loop pass: a JSON line of the
 * level, player, doors, creatures, scene and prompts, a screenshot on listed frames, and the
 * frame's share of loopback sound in a WAV file. fromEnvironment makes the folder and builds the
 * probe; afterFrame counts the frame, finds the active level through the game-loop system and has
 * the write helpers append to one Line builder. Lookups go through existingSystem and
 * existingManager, so probing creates no system or manager. The WAV header is written with zero
 * sizes at construction and rewritten with the real count when the probe is destroyed.
 */
#include "program/StateProbe.h"

#include "ai/bt/BTComponent.h"
#include "audio/sound/SoundSystem.h"
#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/SimpleManager.h"
#include "core/level/TransformComponent.h"
#include "core/object/ObjectMap.h"
#include "core/system/GameLoopSystem.h"
#include "core/system/SystemSystem.h"
#include "core/time/TimeKeeper.h"
#include "game/events/TutorialComponent.h"
#include "game/player/PlayerComponent.h"
#include "physics/bodies/DoorPhysics.h"
#include "physics/bodies/PlayerPhysics.h"
#include "physics/bodies/SlidingDoorPhysics.h"
#include "physics/shapes/BoundingVolume.h"
#include "platform/audio/AudioLibrary.h"
#include "render/components/LightComponent.h"
#include "render/device/GraphicsSystem2.h"
#include "render/scene/GraphicsManager2.h"
#include "render/scene/SceneGraph.h"
#include "render/scene/ViewerComponent.h"
#include "render/text/TextComponent2.h"

#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Shared by the WAV header and the loopback render: 44100 stereo sample frames a second, each
// sample stored as 16 bits.
constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;

// A system that already exists; never creates one, as getSystem would.
template <class T>
T* existingSystem() {
    // No registry, as before start-up or after shutdown, means no system.
    SystemSystem* registry = SystemSystem::getInstance();
    if (!registry)
        return nullptr;
    for (const auto& [type, system] : registry->getSystems())
        if (type.get() == T::staticType)
            return checked_handle_cast<T>(system).lookup().get();
    return nullptr;
}

// A manager the level already has; getManager would make a missing one.
AbstractManager* existingManager(Coordinator& level, const char* key) {
    // A key that is absent resolves to null, so each caller treats a missing manager as an empty
    // list.
    return level.findManager(String::fromStaticCString(key)).lookup().get();
}

template <class T>
T* descendant(const Object& from, const char* path) {
    // Resolves a slash-separated path such as "camera/transform" under `from`; callers treat a
    // null result as absent.
    return checked_handle_cast<T>(from.getDescendantByPath(String::copyFrom(path))).lookup().get();
}

// JSON text of one line, built by appending.
class Line {
public:
    // Appends ready-made JSON, such as null, as one value with its separating comma.
    void raw(const char* text) {
        comma();
        out_ += text;
    }
    void key(const char* name) {
        comma();
        out_ += '"';
        out_ += name;
        out_ += "\":";
        // The value that follows a key takes no comma.
        first_ = true;
    }
    void open(char c) {
        comma();
        out_ += c;
        first_ = true;
    }
    void close(char c) {
        // No comma goes before a closing bracket; the sibling after it does get one.
        out_ += c;
        first_ = false;
    }
    void number(double value) {
        comma();
        // JSON has no NaN or infinity, so both become null.
        if (!std::isfinite(value)) {
            out_ += "null";
            return;
        }
        char text[32];
        // Five significant digits keep lines short: 1/60 prints as 0.016667.
        std::snprintf(text, sizeof(text), "%.5g", value);
        out_ += text;
    }
    void integer(long long value) {
        comma();
        out_ += std::to_string(value);
    }
    void boolean(bool value) {
        comma();
        out_ += value ? "true" : "false";
    }
    void text(std::string_view value) {
        comma();
        out_ += '"';
        for (char c : value) {
            if (c == '"' || c == '\\') {
                out_ += '\\';
                out_ += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
                out_ += escaped;
            } else {
                out_ += c;
            }
        }
        out_ += '"';
    }
    void vector(const Vec4& v) {
        // Only x, y and z are written; w is dropped.
        open('[');
        number(v.x);
        number(v.y);
        number(v.z);
        close(']');
    }
    const std::string& str() const { return out_; }

private:
    // first_ is set after an open or a key, so the next value takes no comma; for example
    // open('{'), key("a"), integer(1), key("b") yields {"a":1,"b":.
    void comma() {
        if (!first_)
            out_ += ',';
        first_ = false;
    }
    std::string out_;
    bool first_ = true;
};

void writePlayer(Line& line, Coordinator& level) {
    // No Player child, or no player component under it, writes "player":null in place of the whole
    // object.
    Entity* player = checked_handle_cast<Entity>(level.getChild("Player"_s)).lookup().get();
    PlayerComponent* component = player ? descendant<PlayerComponent>(*player, "player") : nullptr;
    if (!component) {
        line.key("player");
        line.raw("null");
        return;
    }
    line.key("player");
    line.open('{');
    if (TransformComponent* transform = descendant<TransformComponent>(*player, "transform")) {
        line.key("position");
        line.vector(transform->getPosition());
        line.key("facing");
        // The local +z axis turned by the orientation gives the direction the body faces.
        line.vector(transform->getOrientation().generateRotation() * Vec4(0.0f, 0.0f, 1.0f, 0.0f));
    }
    if (TransformComponent* eyes = descendant<TransformComponent>(*player, "camera/transform")) {
        line.key("eyes");
        line.vector(eyes->getPosition());
        // Where the eyes look, as the interaction ray and the view take it.
        line.key("look");
        line.vector(eyes->getOrientation().generateRotation() * Vec4(0.0f, 0.0f, 1.0f, 0.0f));
        // The roll about the facing direction, signed: a lean to the left
        // lifts the view's right side, which is positive. (The transform's
        // own angle runs 0 to 2 pi and cannot tell a small lean right from
        // a small lean left.)
        const auto rotation = eyes->getOrientation().generateRotation();
        const Vec4 right = rotation * Vec4(1.0f, 0.0f, 0.0f, 0.0f);
        const Vec4 up = rotation * Vec4(0.0f, 1.0f, 0.0f, 0.0f);
        line.key("roll");
        // With no roll, right is (1,0,0) and up is (0,1,0), so atan2(0, 1) = 0; with right.y = 1
        // and up.y = 0 the roll is pi/2. The result lies in (-pi, pi].
        line.number(std::atan2(right.y, up.y));
    }
    if (ViewerComponent* viewer = descendant<ViewerComponent>(*player, "camera/viewer")) {
        line.key("fov");
        line.number(viewer->getVerticalFieldOfViewAngle());
    }
    line.key("hasFlashlight");
    line.boolean(component->getHasFlashlight());
    line.key("flashlightOn");
    line.boolean(component->isFlashlightOn());
    line.key("charging");
    line.boolean(component->isCharging());
    line.key("batteries");
    line.integer(component->getBatteries());
    line.key("batteryLeft");
    line.number(component->getCurrBatteryTimeLeft());
    line.key("crouched");
    line.boolean(component->isCrouched());
    line.key("moving");
    line.boolean(component->isMoving());
    line.key("audioSanity");
    line.number(component->getAudioSanity());
    line.key("sanity");
    line.number(component->getSanity());
    line.key("blobColliding");
    line.boolean(component->getBlobColliding());
    if (PlayerPhysics* body = descendant<PlayerPhysics>(*player, "physics")) {
        // The key appears only when the physics child is a PlayerPhysics.
        line.key("won");
        line.boolean(body->getWon());
    }
    line.key("interactor");
    // A live interactor volume is named by its parent's name, which is empty when it has no
    // parent; no interactor writes null.
    if (BoundingVolume* volume = component->getInteractor().lookup().get()) {
        const Object* owner = volume->getParent().lookup().get();
        line.text(owner ? owner->getName().view() : std::string_view());
    } else {
        line.raw("null");
    }
    line.close('}');
}

void writeDoors(Line& line, Coordinator& level) {
    line.key("doors");
    line.open('[');
    // Without a physics manager the list stays empty, so doors is written as [].
    if (auto* physics = dynamic_cast<SimpleManager*>(existingManager(level, "physics"))) {
        for (const Handle<SimpleComponent>& body : physics->getComponents()) {
            DoorPhysics* hinged = checked_handle_cast<DoorPhysics>(body).lookup().get();
            SlidingDoorPhysics* sliding = checked_handle_cast<SlidingDoorPhysics>(body).lookup().get();
            // Bodies of any other kind are skipped.
            if (!hinged && !sliding)
                continue;
            // The static_cast gives both arms of the conditional one type, so either door kind
            // reaches getParent through Object.
            const Object* owner = (hinged ? static_cast<Object*>(hinged) : sliding)->getParent().lookup().get();
            line.open('{');
            line.key("name");
            line.text(owner ? owner->getName().view() : std::string_view());
            if (hinged) {
                line.key("angle");
                // Hinged doors report only an angle, and sliding doors an offset and an open flag,
                // so a reader must check which key is present.
                line.number(hinged->getPrevAngle());
            } else {
                line.key("offset");
                line.number(sliding->getCurrentOffset());
                line.key("open");
                line.boolean(sliding->getOpen());
            }
            line.close('}');
        }
    }
    line.close(']');
}

// Every entity that steers itself by behaviour trees (the HUD and the
// flashlight run trees too, but do not walk): where it stands and which
// behaviour it runs (a creature prowling or hunting).
void writeCreatures(Line& line, Coordinator& level) {
    line.key("creatures");
    line.open('[');
    if (auto* behaviors = dynamic_cast<SimpleManager*>(existingManager(level, "behaviors"))) {
        for (const Handle<SimpleComponent>& component : behaviors->getComponents()) {
            BTComponent* trees = checked_handle_cast<BTComponent>(component).lookup().get();
            const Object* owner = trees ? trees->getParent().lookup().get() : nullptr;
            // A "steering" child is what marks an owner as a walking creature; tree users without
            // one are left out.
            if (!owner || !owner->getChild("steering"_s).isValid())
                continue;
            line.open('{');
            line.key("name");
            line.text(owner->getName().view());
            if (TransformComponent* transform = descendant<TransformComponent>(*owner, "transform")) {
                line.key("position");
                line.vector(transform->getPosition());
            }
            line.key("behavior");
            line.text(trees->getActiveBehavior().view());
            line.close('}');
        }
    }
    line.close(']');
}

// The level's title line (null when it has none), its picture's dissolve and
// its lamps: each one's entity name, whether it shines and its colour now (a
// pulsing or flickering lamp changes it from frame to frame).
void writeScene(Line& line, Coordinator& level) {
    line.key("title");
    // The title is looked up under the level itself, by path, not through a manager.
    if (TextComponent2* title = descendant<TextComponent2>(level, "Title/graphics2"))
        line.text(title->getText().view());
    else
        line.raw("null");
    auto* graphics = dynamic_cast<GraphicsManager2*>(existingManager(level, "graphics2"));
    // How far the picture has dissolved into the fade's colour (0 clear, 1
    // all colour): the level's opening, a death, the end of the game.
    line.key("dissolve");
    // Without the graphics2 manager the dissolve is null rather than 0, so a reader can tell "no
    // picture" from "clear".
    if (graphics)
        line.number(graphics->getDissolveAmount());
    else
        line.raw("null");
    line.key("lights");
    line.open('[');
    // No manager or no scene graph writes an empty list of lights.
    if (SceneGraph* graph = graphics ? graphics->getSceneGraph().lookup().get() : nullptr) {
        for (const Handle<GraphicsComponent2>& component : graph->getLayerList(SceneGraph::LIGHT)) {
            // Layer entries that are not LightComponents resolve to null and are skipped, along
            // with lights that have no parent.
            LightComponent* light = checked_handle_cast<LightComponent>(component).lookup().get();
            const Object* owner = light ? light->getParent().lookup().get() : nullptr;
            if (!owner)
                continue;
            line.open('{');
            line.key("name");
            line.text(owner->getName().view());
            line.key("visible");
            line.boolean(light->getVisible());
            line.key("colour");
            line.vector(light->getDiffuseColor());
            line.close('}');
        }
    }
    line.close(']');
}

// The prompts on the screen: every entity with a "tutorial" component (it
// leaves by itself after its lifetime) and its text line, with the seconds
// it has left. A prompt that is dying this frame is gone already.
void writePrompts(Line& line, Coordinator& level) {
    line.key("prompts");
    line.open('[');
    if (auto* tutorial = dynamic_cast<SimpleManager*>(existingManager(level, "tutorial"))) {
        for (const Handle<SimpleComponent>& component : tutorial->getComponents()) {
            TutorialComponent* countdown = checked_handle_cast<TutorialComponent>(component).lookup().get();
            const Object* owner = countdown ? countdown->getParent().lookup().get() : nullptr;
            // Dying owners and countdowns are dropped, so a prompt leaves the line in the frame it
            // is removed.
            if (!owner || owner->isDying() || countdown->isDying())
                continue;
            line.open('{');
            line.key("name");
            line.text(owner->getName().view());
            line.key("text");
            if (TextComponent2* text = descendant<TextComponent2>(*owner, "graphics2"))
                line.text(text->getText().view());
            else
                line.raw("null");
            line.key("left");
            line.number(countdown->getLifetime());
            line.close('}');
        }
    }
    line.close(']');
}

// Reads KIVRA_PROBE_SHOTS: "10,20,abc,-3" gives {10, 20}. atoll takes each item's leading digits,
// so "12x" gives 12, and zero, negative or unreadable items are dropped. A null list gives no
// shots.
std::set<uint64_t> shotFrames(const char* list) {
    std::set<uint64_t> frames;
    if (!list)
        return frames;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        if (long long frame = std::atoll(item.c_str()); frame > 0)
            frames.insert(static_cast<uint64_t>(frame));
    return frames;
}

// Least significant byte first, as WAV wants: 0x0102 written as 2 bytes becomes 0x02 then 0x01.
void putLittle(std::FILE* file, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), file);
}

void writeWavHeader(std::FILE* file, uint32_t sampleFrames) {
    // Each sample frame is two 16-bit samples, or 4 bytes, so one second is 44100 frames or 176400
    // bytes.
    const uint32_t dataBytes = sampleFrames * kChannels * 2;
    std::fwrite("RIFF", 1, 4, file);
    // The RIFF size counts everything after this field: 36 bytes for WAVE, the fmt chunk and the
    // data chunk's header, plus the data.
    putLittle(file, 36 + dataBytes, 4);
    std::fwrite("WAVEfmt ", 1, 8, file);
    // Fmt chunk: 16 bytes long, format 1, 2 channels, 44100 Hz, byte rate 176400, block align 4,
    // then 16 bits per sample.
    putLittle(file, 16, 4);
    putLittle(file, 1, 2);  // PCM
    putLittle(file, kChannels, 2);
    putLittle(file, kSampleRate, 4);
    putLittle(file, kSampleRate * kChannels * 2, 4);
    putLittle(file, kChannels * 2, 2);
    putLittle(file, 16, 2);
    std::fwrite("data", 1, 4, file);
    putLittle(file, dataBytes, 4);
}

}  // namespace

std::unique_ptr<StateProbe> StateProbe::fromEnvironment() {
    const char* folder = std::getenv("KIVRA_PROBE");
    if (!folder || !*folder)
        return nullptr;
    // A folder that exists already is accepted. mkdir makes only the last part of the path, so its
    // parent must exist.
    KV_CHECK_LOG(::mkdir(folder, 0755) == 0 || errno == EEXIST, Logger_::I_ERROR, nullptr,
                 "StateProbe: the folder %s cannot be made: %s", folder, std::strerror(errno));
    auto probe = std::make_unique<StateProbe>(folder, shotFrames(std::getenv("KIVRA_PROBE_SHOTS")));
    // The state file is required; a sound file that cannot be opened only leaves sound.wav out.
    if (!probe->isOpen())
        return nullptr;
    KV_LOG(Logger_::I_INFO, formatText("StateProbe: writing the game's state to %s.", folder));
    return probe;
}

StateProbe::StateProbe(const std::string& folder, std::set<uint64_t> shots)
    : folder_(folder), shots_(std::move(shots)) {
    const std::string statePath = folder_ + "/state.jsonl";
    state_ = std::fopen(statePath.c_str(), "w");
    KV_CHECK_LOG(state_, Logger_::I_ERROR, , "StateProbe: %s cannot be written: %s", statePath, std::strerror(errno));
    const std::string soundPath = folder_ + "/sound.wav";
    sound_ = std::fopen(soundPath.c_str(), "wb");
    if (sound_)
        writeWavHeader(sound_, 0);  // sizes are filled in at the end
    else
        KV_LOG(Logger_::I_ERROR, formatText("StateProbe: %s cannot be written: %s", soundPath, std::strerror(errno)));
}

StateProbe::~StateProbe() {
    // Without this, sound.wav would keep the zero sizes written at construction.
    finishSound();
    if (state_)
        std::fclose(state_);
}

void StateProbe::afterFrame() {
    // The count goes up first, so the first pass is frame 1, the numbering that KIVRA_PROBE_SHOTS
    // uses.
    ++frame_;
    GameLoopSystem* loop = existingSystem<GameLoopSystem>();
    // The game-loop clock runs on while a level is paused, as sound does.
    TimeKeeper* clock = loop ? loop->getTime() : nullptr;
    // With no loop or clock, dt is 0, and no sound is recorded for that frame.
    const double frameSeconds = clock ? clock->getFrameTimeSeconds() : 0.0;

    Line line;
    line.open('{');
    line.key("frame");
    line.integer(static_cast<long long>(frame_));
    line.key("dt");
    line.number(frameSeconds);
    Coordinator* level = loop ? loop->getCurrentlyActiveCoordinator().lookup().get() : nullptr;
    line.key("level");
    if (level)
        line.text(level->getLevelName().view());
    else
        line.raw("null");
    // Without an active level the line holds only frame, dt, level:null, sound and any shot.
    if (level) {
        line.key("loop");
        line.integer(level->getLoopState());
        writePlayer(line, *level);
        writeDoors(line, *level);
        writeCreatures(line, *level);
        writeScene(line, *level);
        writePrompts(line, *level);
    }

    uint64_t first = 0;
    uint64_t count = 0;
    // Runs every frame, with or without a level, so each sound span starts where the previous one
    // ended.
    recordSound(frameSeconds, first, count);
    line.key("sound");
    line.open('[');
    line.integer(static_cast<long long>(first));
    line.integer(static_cast<long long>(count));
    line.close(']');

    // A listed frame gets a "shot" key: the path when the graphics system wrote the picture, else
    // null.
    if (shots_.count(frame_)) {
        const std::string path = std::string(formatText("%s/frame-%05d.png", folder_, frame_).view());
        GraphicsSystem2* graphics = existingSystem<GraphicsSystem2>();
        line.key("shot");
        if (graphics && graphics->writeScreenshot(path))
            line.text(path);
        else
            line.raw("null");
    }
    line.close('}');
    std::fputs(line.str().c_str(), state_);
    std::fputc('\n', state_);
    // Flushed every frame, so each completed line is on disk even if the process dies later.
    std::fflush(state_);
}

void StateProbe::recordSound(double frameSeconds, uint64_t& first, uint64_t& count) {
    // first is set before any early return, so a silent frame still reports a zero-length span at
    // the current position.
    first = soundFrames_;
    count = 0;
    // Written as a negation so that a NaN dt also returns here.
    if (!sound_ || !(frameSeconds > 0.0))
        return;
    soundSeconds_ += frameSeconds;
    // Rounding the running total rather than each frame keeps drift out: four frames of 1/144 s
    // give targets 306, 613, 919 and 1225, so the spans are 306, 307, 306 and 306 samples.
    const uint64_t target = static_cast<uint64_t>(std::llround(soundSeconds_ * kSampleRate));
    // A frame too short to add a whole sample writes nothing and leaves count at 0.
    if (target <= soundFrames_)
        return;
    count = target - soundFrames_;
    // Interleaved stereo needs count * 2 floats; the buffer is reused from frame to frame and
    // zeroed each time.
    mix_.assign(count * kChannels, 0.0f);
    // Without a loopback device (or before the sound system starts) the
    // frame's span is silence, so spans stay aligned with frames.
    if (snd::AudioLibrary* library = SoundSystem::library())
        library->renderLoopback(mix_.data(), static_cast<int>(count));
    pcm_.resize(mix_.size());
    for (size_t i = 0; i < mix_.size(); ++i)
        pcm_[i] = static_cast<int16_t>(std::lround(std::clamp(mix_[i], -1.0f, 1.0f) * 32767.0f));
    std::fwrite(pcm_.data(), sizeof(int16_t), pcm_.size(), sound_);
    // soundFrames_ only moves forward, by exactly the samples just written.
    soundFrames_ = target;
}

void StateProbe::finishSound() {
    if (!sound_)
        return;
    std::fflush(sound_);
    // The samples end where writing stopped; seeking back overwrites only the 44 header bytes.
    std::fseek(sound_, 0, SEEK_SET);
    // The count is narrowed to 32 bits, the width of the WAV size fields.
    writeWavHeader(sound_, static_cast<uint32_t>(soundFrames_));
    std::fclose(sound_);
    sound_ = nullptr;
}
