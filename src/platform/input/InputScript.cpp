#include "platform/input/InputScript.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace {

bool readInt(std::istringstream& in, int32_t& out) {
    long long value = 0;
    if (!(in >> value) || value < -InputScript::kMaxPixels || value > InputScript::kMaxPixels)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

// The pointer's place after moving `by` from `from`, kept within the range.
int32_t inputScriptMovedPointer(int32_t from, int32_t by) {
    const int64_t to = int64_t(from) + by;
    return static_cast<int32_t>(std::clamp<int64_t>(to, -InputScript::kMaxPixels, InputScript::kMaxPixels));
}

// Text of the script as an error quotes it: whole when short, else its
// start and its length.
std::string inputScriptQuoted(const std::string& text) {
    constexpr size_t shown = 60;
    if (text.size() <= shown)
        return "\"" + text + "\"";
    return "\"" + text.substr(0, shown) + "...\" (" + std::to_string(text.size()) + " characters)";
}

// Closes the script's file however reading it ends.
struct InputScriptFile {
    explicit InputScriptFile(int fd) : fd(fd) {}
    int fd;
    InputScriptFile(const InputScriptFile&) = delete;
    InputScriptFile& operator=(const InputScriptFile&) = delete;
    ~InputScriptFile() { ::close(fd); }
};

// Why a path that is not a regular file is refused.
std::string inputScriptNotAFile(mode_t mode) {
    if (S_ISDIR(mode))
        return "is a folder, not a file";
    if (S_ISFIFO(mode))
        return "is a named pipe, not a regular file";
    if (S_ISSOCK(mode))
        return "is a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device, not a regular file";
    return "is not a regular file";
}

uint8_t buttonFromName(const std::string& name) {
    if (name == "left")
        return SDL_BUTTON_LEFT;
    if (name == "middle")
        return SDL_BUTTON_MIDDLE;
    if (name == "right")
        return SDL_BUTTON_RIGHT;
    return 0;
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The window events belong to: the one with focus, else the first one SDL
// made; 0 when there is none, which the engine accepts as well.
Uint32 targetWindowId() {
    if (SDL_Window* focus = SDL_GetKeyboardFocus())
        return SDL_GetWindowID(focus);
    if (SDL_Window* mouse = SDL_GetMouseFocus())
        return SDL_GetWindowID(mouse);
    for (Uint32 id = 1; id < 16; ++id)
        if (SDL_GetWindowFromID(id))
            return id;
    return 0;
}

}  // namespace

size_t InputScript::parse(const std::string& text, const std::string& name, std::vector<std::string>& errors) {
    std::istringstream lines(text);
    std::string line;
    size_t lineNumber = 0;
    size_t refused = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        const size_t comment = line.find('#');
        if (comment != std::string::npos)
            line.erase(comment);
        line = trimmed(line);
        if (line.empty())
            continue;

        // A file of bad lines must not turn into as many texts: past the
        // first few, a refused line is only counted.
        auto refuse = [&](const std::string& why) {
            if (refused++ < kMaxReportedErrors)
                errors.push_back(name + ":" + std::to_string(lineNumber) + ": " + why + " (" + inputScriptQuoted(line) +
                                 ")");
        };

        std::istringstream in(line);
        long long round = 0;
        std::string verb;
        if (!(in >> round) || round < 1) {
            refuse("a line starts with its round, a whole number from 1");
            continue;
        }
        if (!(in >> verb)) {
            refuse("no event after the round");
            continue;
        }

        Step step;
        step.round = static_cast<uint64_t>(round);
        if (verb == "keydown" || verb == "keyup") {
            step.kind = verb == "keydown" ? Kind::KeyDown : Kind::KeyUp;
            std::string keyName;
            std::getline(in, keyName);
            keyName = trimmed(keyName);
            const SDL_Keycode key = keyName.empty() ? SDLK_UNKNOWN : SDL_GetKeyFromName(keyName.c_str());
            if (key == SDLK_UNKNOWN) {
                refuse("unknown key " + inputScriptQuoted(keyName));
                continue;
            }
            step.keycode = key;
            step.scancode = SDL_GetScancodeFromKey(key);
        } else if (verb == "motion" || verb == "moveto") {
            step.kind = verb == "motion" ? Kind::Motion : Kind::MoveTo;
            if (!readInt(in, step.x) || !readInt(in, step.y)) {
                refuse(verb + " takes two whole numbers of pixels");
                continue;
            }
        } else if (verb == "buttondown" || verb == "buttonup") {
            step.kind = verb == "buttondown" ? Kind::ButtonDown : Kind::ButtonUp;
            std::string button;
            in >> button;
            step.button = buttonFromName(button);
            if (step.button == 0) {
                refuse("unknown mouse button " + inputScriptQuoted(button) + " (left, middle or right)");
                continue;
            }
        } else {
            refuse("unknown event " + inputScriptQuoted(verb));
            continue;
        }
        std::string extra;
        if (step.kind != Kind::KeyDown && step.kind != Kind::KeyUp && (in >> extra)) {
            refuse("unexpected " + inputScriptQuoted(extra) + " after the event");
            continue;
        }
        steps_.push_back(step);
    }
    // Lines may come in any order of rounds; within a round they keep theirs.
    std::stable_sort(steps_.begin(), steps_.end(), [](const Step& a, const Step& b) { return a.round < b.round; });
    next_ = 0;
    return refused;
}

bool InputScript::load(const std::string& path, std::vector<std::string>& messages) {
    auto refuse = [&](const std::string& why) {
        messages.push_back("the input script \"" + path + "\" " + why);
        return false;
    };
    // Only a regular file is read, and anything else is refused before it is
    // opened: opening a named pipe waits for a writer that may never come, and
    // a device may never end.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return refuse("cannot be read");
    if (!S_ISREG(info.st_mode))
        return refuse(inputScriptNotAFile(info.st_mode));
    // Something else may take the path's place between the look and the open:
    // O_NONBLOCK keeps a pipe from blocking the open, and what was opened is
    // looked at again.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return refuse("cannot be read");
    const InputScriptFile file(fd);
    if (::fstat(fd, &info) != 0)
        return refuse("cannot be read");
    if (!S_ISREG(info.st_mode))
        return refuse(inputScriptNotAFile(info.st_mode));
    // Read in slices up to the limit, so that a huge file (or one that grows
    // while it is read) is refused without being read whole.
    std::string text;
    std::vector<char> slice(size_t(1) << 16);
    for (;;) {
        const ssize_t got = ::read(fd, slice.data(), slice.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return refuse("cannot be read");
        if (got == 0)
            break;
        text.append(slice.data(), size_t(got));
        if (text.size() > kMaxFileBytes)
            return refuse("is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB (" +
                          std::to_string(kMaxFileBytes) + " bytes)");
    }
    std::vector<std::string> errors;
    const size_t refused = parse(text, path, errors);
    for (const std::string& e : errors)
        messages.push_back(e + "; the line is left out");
    if (refused > errors.size())
        messages.push_back(std::to_string(refused - errors.size()) + " more lines of \"" + path +
                           "\" cannot be read and are left out (" + std::to_string(refused) + " in all)");
    return true;
}

void InputScript::push(uint64_t round) {
    // Rounds that were never polled (none are skipped by the main loop, but a
    // program may start polling late) still play, in order.
    size_t unreported = 0;
    while (next_ < steps_.size() && steps_[next_].round <= round) {
        const Step& step = steps_[next_++];
        SDL_Event event{};
        const Uint32 window = targetWindowId();
        switch (step.kind) {
            case Kind::KeyDown:
            case Kind::KeyUp:
                event.type = step.kind == Kind::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
                event.key.windowID = window;
                event.key.state = step.kind == Kind::KeyDown ? SDL_PRESSED : SDL_RELEASED;
                event.key.keysym.sym = step.keycode;
                event.key.keysym.scancode = static_cast<SDL_Scancode>(step.scancode);
                break;
            case Kind::Motion:
            case Kind::MoveTo: {
                // Both places lie within +-kMaxPixels, so no difference here
                // can overflow.
                const bool relative = step.kind == Kind::Motion;
                const int32_t x = relative ? inputScriptMovedPointer(pointerX_, step.x) : step.x;
                const int32_t y = relative ? inputScriptMovedPointer(pointerY_, step.y) : step.y;
                event.type = SDL_MOUSEMOTION;
                event.motion.windowID = window;
                event.motion.state = heldButtons_;
                event.motion.x = x;
                event.motion.y = y;
                event.motion.xrel = relative ? step.x : x - pointerX_;
                event.motion.yrel = relative ? step.y : y - pointerY_;
                pointerX_ = x;
                pointerY_ = y;
                break;
            }
            case Kind::ButtonDown:
            case Kind::ButtonUp:
                event.type = step.kind == Kind::ButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                event.button.windowID = window;
                event.button.button = step.button;
                event.button.state = step.kind == Kind::ButtonDown ? SDL_PRESSED : SDL_RELEASED;
                event.button.clicks = 1;
                event.button.x = pointerX_;
                event.button.y = pointerY_;
                if (step.kind == Kind::ButtonDown)
                    heldButtons_ |= SDL_BUTTON(step.button);
                else
                    heldButtons_ &= ~SDL_BUTTON(step.button);
                break;
        }
        event.common.timestamp = SDL_GetTicks();
        if (SDL_PushEvent(&event) == 1)
            continue;
        // SDL's queue holds some 65000 events: a script that asks for more in
        // one round must not write a line for each one that does not fit.
        if (unqueued_++ < kMaxReportedErrors)
            std::fprintf(stderr, "InputScript: an event of round %llu could not be queued: %s\n",
                         static_cast<unsigned long long>(step.round), SDL_GetError());
        else
            ++unreported;
    }
    if (unreported > 0)
        std::fprintf(stderr, "InputScript: %zu more events up to round %llu could not be queued (%zu in all so far).\n",
                     unreported, static_cast<unsigned long long>(round), unqueued_);
}

InputScript* InputScript::fromEnvironment() {
    static std::unique_ptr<InputScript> script = []() -> std::unique_ptr<InputScript> {
        const char* path = std::getenv("KIVRA_INPUT_SCRIPT");
        if (!path || !*path)
            return nullptr;
        auto loaded = std::make_unique<InputScript>();
        std::vector<std::string> messages;
        const bool ok = loaded->load(path, messages);
        for (const std::string& message : messages)
            std::fprintf(stderr, "InputScript: %s%s.\n", message.c_str(), ok ? "" : "; no input is played");
        if (ok)
            std::fprintf(stderr, "InputScript: playing %zu events from \"%s\".\n", loaded->steps().size(), path);
        return loaded;
    }();
    return script.get();
}
