#include "core/time/TimeSource.h"

TimeSource::TimeSource() = default;

TimeSource::~TimeSource() = default;
