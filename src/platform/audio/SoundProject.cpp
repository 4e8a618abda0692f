/*
 * Reads a sound project from JSON text into groups of event descriptions, each with its sounds and
 * its parameters, whose curves later shape gain and pitch. parse resets its output and fails with
 * an error only when the text is not JSON, or when the project name or the groups object is
 * missing. Otherwise it carries on. A Reader helper checks each value, warns through the report
 * callback with a location prefix, and falls back to a default or drops the item. Curve::evaluate
 * interpolates linearly between points and holds the end values outside them.
 */
#include "platform/audio/SoundProject.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <set>

namespace snd {

using nlohmann::json;

float Curve::evaluate(float x) const {
    // An empty curve acts as a factor of 1, leaving gain or pitch unchanged.
    if (points.empty())
        return 1.0f;
    // Outside the points, the nearest end value holds: with points (0, 0.5) and (10, 1), x = -3
    // gives 0.5 and x = 20 gives 1.
    if (x <= points.front().first)
        return points.front().second;
    if (x >= points.back().first)
        return points.back().second;
    for (size_t i = 1; i < points.size(); ++i) {
        const auto& a = points[i - 1];
        const auto& b = points[i];
        if (x <= b.first) {
            float span = b.first - a.first;
            // parse requires strictly ascending x, and this guard still prevents a division by
            // zero for curves built by other means.
            if (span <= 0.0f)
                return b.second;
            // Between (0, 0.5) and (10, 1), x = 4 gives 0.5 + 0.5 × 4 / 10 = 0.7.
            return a.second + (b.second - a.second) * (x - a.first) / span;
        }
    }
    return points.back().second;
}

const GroupDesc* SoundProject::findGroup(const std::string& groupName) const {
    // Linear search for an exact name match; the first match is returned, or null when none
    // matches.
    for (const GroupDesc& g : groups)
        if (g.name == groupName)
            return &g;
    return nullptr;
}

namespace {

// Reading context: where we are, for the messages.
struct Reader {
    // An empty report callback drops every warning and error.
    const SoundProject::Report& report;
    // An empty fileExists callback makes every sound count as found.
    const std::function<bool(const std::string&)>& fileExists;

    void warn(const std::string& where, const std::string& what) const {
        if (report)
            report(SoundProject::Severity::Warning, where + ": " + what);
    }

    // A finite number within [lo, hi] under `key`, or the default (with a
    // warning when the key is there but unusable).
    float number(const json& obj, const char* key, float def, float lo, float hi, const std::string& where) const {
        auto it = obj.find(key);
        if (it == obj.end())
            return def;
        if (!it->is_number()) {
            warn(where, std::string("'") + key + "' is not a number");
            return def;
        }
        double v = it->get<double>();
        // NaN, infinities and out-of-range values fall back to the default: a volume of 20 against
        // the range 0 to 16 warns and yields 1.
        if (!std::isfinite(v) || v < lo || v > hi) {
            warn(where, std::string("'") + key + "' is out of range");
            return def;
        }
        return static_cast<float>(v);
    }

    bool boolean(const json& obj, const char* key, bool def, const std::string& where) const {
        auto it = obj.find(key);
        if (it == obj.end())
            return def;
        if (!it->is_boolean()) {
            warn(where, std::string("'") + key + "' is not true or false");
            return def;
        }
        return it->get<bool>();
    }

    // Unknown keys only produce a warning, so a misspelt key such as 'volme' leaves the default in
    // place without failing the item.
    void unknownKeys(const json& obj, std::initializer_list<const char*> known, const std::string& where) const {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            bool ok = false;
            for (const char* k : known)
                if (it.key() == k)
                    ok = true;
            if (!ok)
                warn(where, "unknown key '" + it.key() + "'");
        }
    }

    // [[x, y], ...] with finite numbers and strictly ascending x.
    bool curve(const json& value, CurveTarget target, Curve& out, const std::string& where) const {
        if (!value.is_array() || value.empty()) {
            warn(where, "a curve must be a non-empty list of [x, y] points");
            return false;
        }
        // The target is set before the points are checked, but on failure the caller discards the
        // whole curve.
        out.target = target;
        for (const json& p : value) {
            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) {
                warn(where, "a curve point must be [x, y] with two numbers");
                // One bad point rejects the entire curve, while the parameter itself is still
                // kept.
                return false;
            }
            double x = p[0].get<double>(), y = p[1].get<double>();
            // x is limited to ±1e6, the same range as parameter bounds, and y to 0 through 16.
            if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6 || y < 0.0 || y > 16.0) {
                warn(where, "a curve point is out of range");
                return false;
            }
            // Equal x is rejected too, which keeps every span seen by evaluate positive.
            if (!out.points.empty() && x <= out.points.back().first) {
                warn(where, "curve points must have ascending x");
                return false;
            }
            out.points.emplace_back(static_cast<float>(x), static_cast<float>(y));
        }
        return true;
    }

    void parameter(const std::string& name, const json& value, EventDesc& ev, const std::string& where) const {
        std::string here = where + " parameter '" + name + "'";
        if (!value.is_object()) {
            warn(here, "is not an object; dropped");
            return;
        }
        for (const ParameterDesc& p : ev.parameters)
            if (p.name == name)
                return;  // JSON objects cannot repeat keys; kept for safety
        unknownKeys(value, {"min", "max", "initial", "volume", "pitch"}, here);
        ParameterDesc p;
        p.name = name;
        p.minimum = number(value, "min", 0.0f, -1e6f, 1e6f, here);
        p.maximum = number(value, "max", 1.0f, -1e6f, 1e6f, here);
        // A max below min collapses the range onto min: min 5 and max 2 give a range of 5 to 5.
        if (p.maximum < p.minimum) {
            warn(here, "'max' is below 'min'");
            p.maximum = p.minimum;
        }
        // initial defaults to min and is clamped into the range: with min 0 and max 1, an initial
        // of 3 becomes 1.
        p.initial = std::clamp(number(value, "initial", p.minimum, -1e6f, 1e6f, here), p.minimum, p.maximum);
        static const std::pair<const char*, CurveTarget> targets[] = {{"volume", CurveTarget::Volume},
                                                                      {"pitch", CurveTarget::Pitch}};
        // Each parameter gets at most one volume curve and one pitch curve, taken from the keys of
        // the same names.
        for (const auto& [key, target] : targets) {
            auto it = value.find(key);
            if (it == value.end())
                continue;
            Curve c;
            if (curve(*it, target, c, here + " curve '" + key + "'"))
                p.curves.push_back(std::move(c));
        }
        ev.parameters.push_back(std::move(p));
    }

    void sound(const json& value, EventDesc& ev, const std::string& where) const {
        SoundFileDesc s;
        // A bare string is taken as the file name, with weight, volume and pitch left at their
        // defaults.
        if (value.is_string()) {
            s.file = value.get<std::string>();
        } else if (value.is_object()) {
            unknownKeys(value, {"file", "weight", "volume", "pitch"}, where);
            auto f = value.find("file");
            if (f == value.end() || !f->is_string()) {
                warn(where, "a sound needs a 'file' name; dropped");
                return;
            }
            s.file = f->get<std::string>();
            // A weight of 0 is allowed; in random selection such a sound is chosen only as the
            // fallback last entry.
            s.weight = number(value, "weight", 1.0f, 0.0f, 1e6f, where);
            s.volume = number(value, "volume", 1.0f, 0.0f, 16.0f, where);
            s.pitch = number(value, "pitch", 1.0f, 0.01f, 16.0f, where);
        } else {
            warn(where, "a sound must be a file name or an object; dropped");
            return;
        }
        // A plain name within the media folder: no absolute paths, no way up.
        if (s.file.empty() || s.file.front() == '/' || s.file.find("..") != std::string::npos ||
            s.file.find('\\') != std::string::npos || s.file.find('\0') != std::string::npos) {
            warn(where, "sound file name '" + s.file + "' is not a plain name inside the media folder; dropped");
            return;
        }
        // A missing file is still added to the list, with found set to false.
        s.found = !fileExists || fileExists(s.file);
        if (!s.found)
            warn(where, "sound file '" + s.file + "' is missing; the event stays silent");
        ev.sounds.push_back(std::move(s));
    }

    void event(const std::string& name, const json& value, GroupDesc& group) const {
        std::string where = "event '" + group.name + "/" + name + "'";
        if (!value.is_object()) {
            warn(where, "is not an object; dropped");
            return;
        }
        unknownKeys(value,
                    {"mode", "loop", "volume", "pitch", "volumeJitter", "pitchJitter", "priority", "rolloff", "select",
                     "sounds", "parameters"},
                    where);
        EventDesc ev;
        ev.name = name;
        if (auto it = value.find("mode"); it != value.end()) {
            // Only "2d" changes positional. "3d" keeps the default, and any other value warns and
            // also keeps it.
            if (it->is_string() && it->get<std::string>() == "2d")
                ev.positional = false;
            else if (!(it->is_string() && it->get<std::string>() == "3d"))
                warn(where, "'mode' must be \"2d\" or \"3d\"");
        }
        ev.loop = boolean(value, "loop", false, where);
        ev.volume = number(value, "volume", 1.0f, 0.0f, 16.0f, where);
        ev.pitch = number(value, "pitch", 1.0f, 0.01f, 16.0f, where);
        ev.volumeJitter = number(value, "volumeJitter", 0.0f, 0.0f, 1.0f, where);
        ev.pitchJitter = number(value, "pitchJitter", 0.0f, 0.0f, 0.9f, where);
        // Priority is read as a float from 0 to 256 and truncated, so 100.7 becomes 100.
        ev.priority = static_cast<int>(number(value, "priority", 128.0f, 0.0f, 256.0f, where));
        ev.rolloff = number(value, "rolloff", 1.0f, 0.0f, 1e3f, where);
        if (auto it = value.find("select"); it != value.end()) {
            // A select value that is not a string becomes empty and therefore falls through to the
            // warning.
            std::string s = it->is_string() ? it->get<std::string>() : std::string();
            if (s == "random")
                ev.select = SelectMode::Random;
            else if (s == "sequential")
                ev.select = SelectMode::Sequential;
            else if (s == "shuffle")
                ev.select = SelectMode::Shuffle;
            else
                warn(where, "'select' must be \"random\", \"sequential\" or \"shuffle\"");
        }
        if (auto it = value.find("sounds"); it != value.end()) {
            if (it->is_array()) {
                for (const json& s : *it)
                    sound(s, ev, where);
            } else {
                warn(where, "'sounds' is not a list");
            }
        }
        // This warning also fires when sounds were listed but every one of them was dropped.
        if (ev.sounds.empty())
            warn(where, "has no sound; it stays silent");
        if (auto it = value.find("parameters"); it != value.end()) {
            if (it->is_object()) {
                for (auto p = it->begin(); p != it->end(); ++p)
                    parameter(p.key(), p.value(), ev, where);
            } else {
                warn(where, "'parameters' is not an object");
            }
        }
        // The event is kept despite field warnings or a lack of sounds; only a value that is not
        // an object is dropped.
        group.events.push_back(std::move(ev));
    }
};

}  // namespace

bool SoundProject::parse(const std::string& text, SoundProject& out, const Report& report,
                         const std::function<bool(const std::string&)>& fileExists) {
    // Resetting first discards whatever out held before the call.
    out = SoundProject();
    auto error = [&](const std::string& what) {
        if (report)
            report(Severity::Error, what);
        return false;
    };
    // With exceptions turned off, malformed text yields a discarded value instead of throwing.
    json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded())
        return error("the project is not valid JSON");
    if (!root.is_object())
        return error("the project is not a JSON object");

    Reader r{report, fileExists};
    try {
        // Unknown top-level keys only produce a warning.
        r.unknownKeys(root, {"project", "groups"}, "project");
        auto name = root.find("project");
        if (name == root.end() || !name->is_string() || name->get<std::string>().empty())
            return error("the project has no 'project' name");
        out.name = name->get<std::string>();
        auto groups = root.find("groups");
        if (groups == root.end() || !groups->is_object())
            return error("the project has no 'groups' object");
        // Groups and events keep the iteration order of nlohmann::json, which for the default
        // object type is sorted by key.
        for (auto g = groups->begin(); g != groups->end(); ++g) {
            if (!g.value().is_object()) {
                r.warn("group '" + g.key() + "'", "is not an object; dropped");
                continue;
            }
            GroupDesc group;
            group.name = g.key();
            for (auto e = g.value().begin(); e != g.value().end(); ++e)
                r.event(e.key(), e.value(), group);
            out.groups.push_back(std::move(group));
        }
    } catch (const std::exception& e) {
        // The checks above leave nothing to throw; a broken file must still
        // never get past here.
        out = SoundProject();
        // Resetting again here discards any groups that were read before the exception.
        return error(std::string("the project could not be read: ") + e.what());
    }
    return true;
}

}  // namespace snd
