#pragma once

// The compiler hints the engine's hot paths use, in one place and one spelling.
// They are GNU attributes (gcc and clang read them), written so that they fit
// before a declaration and after a lambda's parameter list alike. Branch
// weights use the standard [[likely]] / [[unlikely]].

// Inlined even where the compiler's size budget would say no: the small
// helpers of a hot path whose call would cost more than their body.
#define KV_ALWAYS_INLINE __attribute__((always_inline))
// Kept out of line: a rare branch's body stays out of its caller's frame.
#define KV_NOINLINE __attribute__((noinline))
// Out of line and laid out with the other cold code: reports and refusals.
#define KV_COLD __attribute__((noinline, cold))
// Every call inside the function inlined into it.
#define KV_FLATTEN __attribute__((flatten))
