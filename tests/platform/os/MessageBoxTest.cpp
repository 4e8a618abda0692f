/*
 * Checks when a message box counts as headless, judged from the environment, and that a headless
 * box prints its title and text to standard error and returns false instead of waiting for anyone.
 * ScopedEnv saves and restores each variable it touches, so no test leaks its settings into
 * another.
 */
#include "platform/os/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {
// Sets an environment variable for one scope, restoring it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name(name) {
        // The old value is copied into a string because the pointer getenv returns may no longer
        // be valid after the setenv or unsetenv below.
        if (const char* old = std::getenv(name)) {
            hadValue = true;
            previous = old;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (hadValue)
            setenv(name, previous.c_str(), 1);
        else
            unsetenv(name);
    }

private:
    // The name is kept as a pointer, not copied, so the caller's string must outlive the object;
    // every use here passes a literal.
    const char* name;
    bool hadValue = false;
    std::string previous;
};
}

TEST(MessageBox, HeadlessWhenNoDisplayCanShowOne) {
    ScopedEnv headless("KIVRA_HEADLESS", nullptr);
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    {
        ScopedEnv display("DISPLAY", nullptr);
        EXPECT_TRUE(MessageBox::isHeadless());
    }
    // From here on DISPLAY is set and the other three variables are unset. Each inner scope flips
    // just one of them, and the last check expects a box that is not headless.
    ScopedEnv display("DISPLAY", ":99");
    {
        ScopedEnv flag("KIVRA_HEADLESS", "1");
        EXPECT_TRUE(MessageBox::isHeadless());
    }
    for (const char* name : {"offscreen", "dummy"}) {
        ScopedEnv offscreen("SDL_VIDEODRIVER", name);
        EXPECT_TRUE(MessageBox::isHeadless()) << name;
    }
    EXPECT_FALSE(MessageBox::isHeadless());
}

TEST(MessageBox, HeadlessBoxWritesToStandardErrorWithoutBlocking) {
    ScopedEnv headless("KIVRA_HEADLESS", "1");
    ::testing::internal::CaptureStderr();
    const bool shown = MessageBox::show("Assertion failed!", "text\n\nat file f, line 1.", MessageBox::ICON_WARNING);
    EXPECT_FALSE(shown);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Assertion failed!\ntext\n\nat file f, line 1.\n");
}
