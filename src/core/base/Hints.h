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
// On the functions that build engine objects. A class factory value-
// initialises its T: for a class without a default constructor of its own
// that clears the whole object first, and GCC's generic tuning clears
// anything above 80 bytes (every engine object) with `rep stos`, whose
// start-up cost was the largest single part of making a small object. Tuned
// as below, it clears with plain vector stores (and large objects through
// memset). Only the choice of instructions differs.
#if defined(__GNUC__) && !defined(__clang__)
#define KV_OBJECT_BUILDER __attribute__((target("tune=skylake")))
#else
#define KV_OBJECT_BUILDER
#endif
