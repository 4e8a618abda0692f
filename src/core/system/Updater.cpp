/*
 * Sets the name, callable, priority and stop flag; frameTime starts at 0.
 */
#include "core/system/Updater.h"

#include <utility>

Updater::Updater(String updaterName_, ReflectorPtr fn_, int priority_, bool runOnStop_)
    : updaterName(std::move(updaterName_)),
      fn(std::move(fn_)),
      priority(priority_),
      runOnStop(runOnStop_),
      frameTime(0) {}
