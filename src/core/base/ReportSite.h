#pragma once

#include "core/base/Assertions.h"

#include <cstdint>

// Where a report says it comes from, when that is fixed rather than the
// source line that makes it: the file label and line of a report that logs,
// tests and players know by them, which must not move when the code does.
// A file that makes such reports names its sites in one table at its top:
//     constexpr ReportSite kLostSceneGraph{"GraphicsManager2", 100};
// and reports through KV_REPORT_AT.
struct ReportSite {
    const char* file;
    int32_t line;
};

// Reports `message` (any form prepareAssert takes) with the mode at a fixed
// site. An AM_CRITICAL_ASSERT report ends the process; code that the
// compiler must know does not go on follows it with Assertions::endProcess().
#define KV_REPORT_AT(mode, site, ...) \
    Assertions::prepareAssert((mode), AC_GENERAL, nullptr, (site).file, (site).line __VA_OPT__(, ) __VA_ARGS__)
