#pragma once

#include <string>

// Why the last platform call that failed on this thread failed.
//
// The platform layer sits below the engine's log, so it does not report to
// it: a call that fails records its reason here, through `fail`, and returns
// false (or an empty result). The caller, which knows what it was doing,
// reports the reason with its own context ("Could not set the new window
// size" + reason). Every platform call reports this one way; none takes an
// error out-parameter.
class PlatformFailure {
public:
    // Records `reason` as the last failure; returns false, so that a failing
    // call can end with `return PlatformFailure::fail(...)`.
    static bool fail(std::string reason);
    // The reason of the last failure on this thread ("" before the first).
    static const std::string& last();
    // Forgets the last failure, so that last() tells whether what follows fails.
    static void clear();
};
