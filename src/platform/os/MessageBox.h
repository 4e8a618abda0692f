#pragma once

// A simple modal message box with an OK button, over SDL. Where no display
// can show one (headless runs, CI, tests) the text goes to standard error
// instead and nothing blocks.
class MessageBox {
public:
    enum Icon {
        ICON_ERROR,
        ICON_WARNING,
        ICON_INFORMATION,
    };

    // Shows the box and waits for OK, or writes title and text to standard
    // error when no box can be shown. Null texts count as empty. Returns true
    // when a real box was shown.
    static bool show(const char* title, const char* text, Icon icon);

    // True when boxes must not be shown: KIVRA_HEADLESS=1, no DISPLAY and no
    // WAYLAND_DISPLAY, or SDL's video driver is "offscreen" or "dummy".
    static bool isHeadless();

    // The standard-error form of a box: the title on one line, then the text,
    // then a line break. Exposed so the headless output can be checked.
    static void writeToStandardError(const char* title, const char* text);
};
