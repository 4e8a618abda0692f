#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Input played from a text file instead of a person, for scripted runs of the
// real program. Each event is pushed into SDL's own queue at the start of the
// round of polling it names, so everything above the event pump sees it
// exactly as it sees a person's input: it goes through translation, the
// overlay hook, the key tables and the messages.
//
// A round is one pass of the main loop over the event queue, counted from 1.
// One event a line; '#' starts a comment; blank lines are skipped:
//
//   <round> keydown <key name>       SDL's key names: W, Escape, Left Ctrl, Space
//   <round> keyup <key name>
//   <round> motion <dx> <dy>         relative pointer movement in pixels
//   <round> moveto <x> <y>           the pointer to a place in the window
//   <round> buttondown <button>      left, middle or right, where the pointer is
//   <round> buttonup <button>
//
// Events of one round are pushed in the order of their lines. A line that
// cannot be read is reported (file and line) and left out; the rest plays.
// Only the first kMaxReportedErrors such lines are reported in full, then
// one line gives the count of the others.
//
// Numbers of pixels lie within +-kMaxPixels, and so does the pointer's place:
// motions that would take it further move it to the edge of that range,
// though each motion event still carries its whole movement.
//
// A file larger than kMaxFileBytes (8 MiB, hours of scripted input), a
// file that cannot be read and anything that is not a regular file (a
// folder, a named pipe, a device) is refused whole: it is reported and no
// input plays. Refusing never waits: a named pipe without a writer is not
// opened.
//
// Events that SDL's queue cannot take are left out: the first
// kMaxReportedErrors of the script's are reported in full, then one line
// per round of polling counts the others.
class InputScript {
public:
    enum class Kind : uint8_t { KeyDown, KeyUp, Motion, MoveTo, ButtonDown, ButtonUp };

    static constexpr size_t kMaxFileBytes = size_t(8) << 20;
    static constexpr size_t kMaxReportedErrors = 20;
    static constexpr int32_t kMaxPixels = 1000000;

    struct Step {
        uint64_t round = 0;
        Kind kind = Kind::KeyDown;
        int32_t keycode = 0;   // SDL keycode
        int32_t scancode = 0;  // SDL scancode
        int32_t x = 0;         // motion: dx, dy; moveto: the place
        int32_t y = 0;
        uint8_t button = 0;  // SDL's button number
    };

    // Reads the script text and answers the number of lines that cannot be
    // read. The first kMaxReportedErrors of them add one text each
    // ("<name>:<line>: <what is wrong>", the line quoted, shortened when it
    // is long) to `errors`. `name` names the script in those texts.
    size_t parse(const std::string& text, const std::string& name, std::vector<std::string>& errors);

    // Reads and parses the script file at `path`. False, with the reason as
    // the one text of `messages`, when it is refused whole (see above);
    // otherwise true, with the errors of parse and, when more lines were left
    // out, one text with their count.
    bool load(const std::string& path, std::vector<std::string>& messages);

    // Pushes the events of `round` into SDL's queue; those it cannot take
    // are reported on standard error (see above).
    void push(uint64_t round);

    const std::vector<Step>& steps() const { return steps_; }
    // True once every event has been pushed.
    bool finished() const { return next_ >= steps_.size(); }

    // The script named by the environment variable KIVRA_INPUT_SCRIPT, read
    // on first use and played by every event pump of the process; null when
    // the variable is unset. Errors go to standard error, the platform
    // layer's only log.
    static InputScript* fromEnvironment();

private:
    std::vector<Step> steps_;
    size_t next_ = 0;
    int32_t pointerX_ = 0;
    int32_t pointerY_ = 0;
    uint32_t heldButtons_ = 0;  // SDL's button mask, for motion events
    size_t unqueued_ = 0;       // events SDL's queue could not take
};
