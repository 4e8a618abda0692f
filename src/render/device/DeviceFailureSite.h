#pragma once

#include "core/base/ReportSite.h"

// Where a failure of the graphics device that ends the process is reported
// from: the graphics system and the parts it owns (the instance ring, the
// vertex layouts) report as the one site that logs and tests know.
inline constexpr ReportSite kDeviceFailureSite{"GraphicsSystem2", 0};
