// The scripted-input file: any bytes are read or refused line by line, the
// report stays short, and playing what was read keeps the pointer within its
// range (the sanitizers catch any overflow on the way).
#include "platform/input/InputScript.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool events = SDL_Init(SDL_INIT_EVENTS) == 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    InputScript script;
    std::vector<std::string> errors;
    const size_t refused = script.parse(text, "fuzz", errors);
    if (errors.size() != std::min(refused, InputScript::kMaxReportedErrors))
        __builtin_trap();
    const std::vector<InputScript::Step>& steps = script.steps();
    for (size_t i = 0; i < steps.size(); ++i) {
        const InputScript::Step& s = steps[i];
        if (s.round < 1 || (i > 0 && s.round < steps[i - 1].round))
            __builtin_trap();
        if (s.x < -InputScript::kMaxPixels || s.x > InputScript::kMaxPixels || s.y < -InputScript::kMaxPixels ||
            s.y > InputScript::kMaxPixels)
            __builtin_trap();
    }
    if (!events)
        return 0;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (const InputScript::Step& s : steps) {
        script.push(s.round);
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_MOUSEMOTION &&
                (event.motion.x < -InputScript::kMaxPixels || event.motion.x > InputScript::kMaxPixels ||
                 event.motion.y < -InputScript::kMaxPixels || event.motion.y > InputScript::kMaxPixels))
                __builtin_trap();
    }
    if (!script.finished())
        __builtin_trap();
    return 0;
}
