/*
 * Decides whether a message box can be shown, and either shows one through SDL or writes the title
 * and text to standard error. show turns null texts into empty ones, asks isHeadless, and maps the
 * icon to an SDL flag. It falls back to writeToStandardError both when headless and when SDL
 * refuses the box, so the text reaches the user either way.
 */
#include "platform/os/MessageBox.h"

#include "platform/os/Debugger.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// Only an exact, case-sensitive match counts: a value such as "yes" or "1 " is not "1".
bool envIs(const char* name, const char* value) {
    const char* set = std::getenv(name);
    return set && std::strcmp(set, value) == 0;
}

// An empty value counts as unset, so a variable set to nothing is treated like no display at all.
bool envSet(const char* name) {
    const char* set = std::getenv(name);
    return set && *set;
}

bool isNonDisplayDriver(const char* driver) {
    return driver && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
}
}

bool MessageBox::isHeadless() {
    if (envIs("KIVRA_HEADLESS", "1"))
        return true;
    if (!envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY"))
        return true;
    // The driver may be chosen by the environment, by a hint the game set, or
    // already be running.
    if (isNonDisplayDriver(std::getenv("SDL_VIDEODRIVER")) || isNonDisplayDriver(SDL_GetHint(SDL_HINT_VIDEODRIVER)))
        return true;
    // The current driver is asked for only once video runs.
    if (SDL_WasInit(SDL_INIT_VIDEO) && isNonDisplayDriver(SDL_GetCurrentVideoDriver()))
        return true;
    return false;
}

void MessageBox::writeToStandardError(const char* title, const char* text) {
    std::string out = title ? title : "";
    out += '\n';
    out += text ? text : "";
    out += '\n';
    Debugger::output(out.data(), out.size());
}

bool MessageBox::show(const char* title, const char* text, Icon icon) {
    if (!title)
        title = "";
    if (!text)
        text = "";

    if (!isHeadless()) {
        Uint32 flags = SDL_MESSAGEBOX_ERROR;
        if (icon == ICON_WARNING)
            flags = SDL_MESSAGEBOX_WARNING;
        else if (icon == ICON_INFORMATION)
            flags = SDL_MESSAGEBOX_INFORMATION;

        // SDL shows simple boxes even before SDL_Init; without an owner
        // window the box stands on its own.
        if (SDL_ShowSimpleMessageBox(flags, title, text, nullptr) == 0)
            return true;
    }

    // Reached both when headless and when SDL fails to show the box; false tells the caller that
    // nobody saw a box.
    writeToStandardError(title, text);
    return false;
}
