#pragma once

#include "core/base/Hints.h"
#include "core/base/String.h"

#include <cstddef>
#include <cstdint>

// The names of profiled scopes, interned: a scope and its two records share
// one interned copy of each text without counting references, where plain
// copies would cost an atomic operation per copy and per release. A name is
// found by the address and length of its characters; the table keeps the
// String it was found under, so those characters cannot be freed and their
// address reused for another text. Scopes name a fixed set of functions and
// keys; should a program make names without end, the table stops growing at
// its limit and intern() answers null for further names.
//
// One table for the whole run, never destroyed: scopes may still close
// during exit, and the interned copies must outlive every record.
class ProfilerNames {
public:
    // The last name found, per caller: a scope's key is mostly the one the
    // previous scope had.
    struct Memo {
        const char* chars = nullptr;
        size_t length = SIZE_MAX;  // matches no text, the empty one included
        const String* interned = nullptr;
    };

    static ProfilerNames& instance() {
        if (!theNames) [[unlikely]]
            return create();
        return *theNames;
    }

    // The interned copy of `name` (a copy that lives for the rest of the run);
    // null once the table is full.
    KV_ALWAYS_INLINE const String* intern(const String& name) {
        // Characters are immutable and the table keeps them alive (see
        // `source`), so their address and length name the text for the rest
        // of the run.
        const char* chars = name.begin();
        size_t length = name.size();
        if (!chars)
            return &empty;
        size_t i = (reinterpret_cast<uintptr_t>(chars) * 0x9E3779B97F4A7C15ull) >> (64 - kBits);
        for (;;) {
            Entry& e = entries[i];
            if (e.chars == chars && e.length == length) [[likely]]
                return &e.interned;
            if (!e.chars)
                break;
            i = (i + 1) & (kCapacity - 1);
        }
        return add(entries[i], name);
    }
    // The same, first asking `memo`, which it then remembers the answer in.
    KV_ALWAYS_INLINE const String* intern(const String& name, Memo& memo) {
        const char* chars = name.begin();
        size_t length = name.size();
        if (chars == memo.chars && length == memo.length) [[likely]]
            return memo.interned;
        const String* found = intern(name);
        if (found)
            memo = Memo{chars, length, found};
        return found;
    }

    // Names held (the empty one not counted), and the most the table takes.
    size_t size() const noexcept { return used; }
    static constexpr size_t kMaxNames = (size_t(1) << 12) / 2;

    // A scope's key is mostly the previous scope's; its function name mostly
    // not, so only keys go through this memo.
    Memo keyMemo;

private:
    ProfilerNames() = default;
    static ProfilerNames& create();

    static constexpr unsigned kBits = 12;
    static constexpr size_t kCapacity = size_t(1) << kBits;
    struct Entry {
        const char* chars = nullptr;
        size_t length = 0;
        String source;
        String interned;
    };
    const String* add(Entry& e, const String& name);

    static inline ProfilerNames* theNames = nullptr;
    Entry entries[kCapacity];
    size_t used = 0;
    const String empty;
};
