#pragma once

// Sets a flag for the life of a scope and gives it back its previous value
// when the scope ends, however it ends (return, exception). The one guard
// for "this is running now" flags that refuse re-entry or change behaviour
// further down the stack.
class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag, bool value = true) noexcept : flag(flag), previous(flag) { flag = value; }
    ~ScopedFlag() { flag = previous; }

    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& flag;
    bool previous;
};
