// The event project: any bytes are read or refused; what is kept is
// consistent (curves ascending and finite, files plain names inside the
// media folder).
#include "platform/audio/SoundProject.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

// Any parse, accepted or refused, must leave a project that passes these checks. The first
// callback only counts reports. The second answers true only for names of even length, for example
// "ab.wav" (6) but not "a.wav" (5).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    snd::SoundProject project;
    size_t reports = 0;
    bool ok = snd::SoundProject::parse(
        text, project, [&](snd::SoundProject::Severity, const std::string&) { ++reports; },
        [](const std::string& file) { return file.size() % 2 == 0; });
    // A refused file must leave no groups behind.
    if (!ok && !project.groups.empty())
        __builtin_trap();
    for (const snd::GroupDesc& g : project.groups)
        for (const snd::EventDesc& e : g.events) {
            // Every kept sound file must be a non-empty relative name with no "..".
            for (const snd::SoundFileDesc& s : e.sounds)
                if (s.file.empty() || s.file[0] == '/' || s.file.find("..") != std::string::npos)
                    __builtin_trap();
            for (const snd::ParameterDesc& p : e.parameters) {
                // The negated form also traps on NaN, since any comparison with NaN is false.
                if (!(p.minimum <= p.initial && p.initial <= p.maximum))
                    __builtin_trap();
                for (const snd::Curve& c : p.curves) {
                    // Points must be finite and strictly ascending in x, so two points with the
                    // same x trap.
                    for (size_t i = 0; i < c.points.size(); ++i)
                        if (!std::isfinite(c.points[i].first) || !std::isfinite(c.points[i].second) ||
                            (i > 0 && c.points[i].first <= c.points[i - 1].first))
                            __builtin_trap();
                    // Evaluating at the parameter's initial value must give a finite result.
                    if (!std::isfinite(c.evaluate(p.initial)))
                        __builtin_trap();
                }
            }
        }
    return 0;
}
