#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace snd {

// What a parameter of an event drives.
enum class CurveTarget : uint8_t { Volume, Pitch };

// A piecewise-linear curve over a parameter's value: points in ascending x;
// below the first point the first y holds, above the last the last.
struct Curve {
    CurveTarget target = CurveTarget::Volume;
    std::vector<std::pair<float, float>> points;

    float evaluate(float x) const;
};

struct ParameterDesc {
    std::string name;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float initial = 0.0f;
    std::vector<Curve> curves;
};

// One sound file an event may play; `found` is false when the file was
// missing when the project was read (the event then stays silent).
struct SoundFileDesc {
    std::string file;  // as written in the project, relative to the media path
    float weight = 1.0f;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool found = false;
};

enum class SelectMode : uint8_t { Random, Sequential, Shuffle };

struct EventDesc {
    std::string name;
    bool positional = true;  // "3d"; "2d" plays at the listener
    bool loop = false;
    float volume = 1.0f;
    float pitch = 1.0f;
    float volumeJitter = 0.0f;  // fraction of the volume, up or down
    float pitchJitter = 0.0f;   // fraction of the pitch, up or down
    int priority = 128;         // 0 most important, 256 least
    float rolloff = 1.0f;       // scaled by the system's roll-off scale
    SelectMode select = SelectMode::Random;
    std::vector<SoundFileDesc> sounds;
    std::vector<ParameterDesc> parameters;
};

struct GroupDesc {
    std::string name;
    std::vector<EventDesc> events;
};

// The event project: named groups of named events, each with its sounds and
// its parameters. Stored as JSON text; see parse for the layout.
struct SoundProject {
    // How a problem found while reading is told: a warning keeps the
    // project (the offending key, file or curve is dropped), an error means
    // no project could be read.
    enum class Severity { Warning, Error };
    typedef std::function<void(Severity, const std::string&)> Report;

    std::string name;
    std::vector<GroupDesc> groups;

    const GroupDesc* findGroup(const std::string& name) const;

    // Reads a project from JSON text:
    //   { "project": "Kivra",
    //     "groups": { "sfx": { "EventName": { event }, ... }, "music": { ... } } }
    // an event:
    //   { "mode": "3d" | "2d", "loop": bool, "volume": number, "pitch": number,
    //     "volumeJitter": number, "pitchJitter": number, "priority": int,
    //     "rolloff": number, "select": "random" | "sequential" | "shuffle",
    //     "sounds": [ "file.wav" | { "file", "weight", "volume", "pitch" }, ... ],
    //     "parameters": { "name": { "min", "max", "initial",
    //                               "volume": [[x, y], ...], "pitch": [[x, y], ...] } } }
    // Unknown keys, values of the wrong type or range and bad curves are
    // reported and dropped; the rest of the project stands. `fileExists`
    // (when set) is asked for every sound file: a missing one is reported
    // and kept with `found` false, so the event still exists, silent.
    // False (with an error reported) when the text is not a JSON object.
    static bool parse(const std::string& text, SoundProject& out, const Report& report,
                      const std::function<bool(const std::string&)>& fileExists = {});
};

}  // namespace snd
