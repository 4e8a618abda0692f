#pragma once

#include "ai/bt/BTTask.h"

// The random composites' order: a copy of `children` shuffled with the
// engine's 15-bit generator (position i from 1 up exchanged with a draw
// j = r mod (i + 1), draws widened 15 bits at a time for lists of 32,768
// entries or more).
namespace ai_detail {
void shuffleTasks(BTTask::TaskList& list);
}  // namespace ai_detail
