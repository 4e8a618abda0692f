/*
 * Defines TimeSource's defaulted constructor and destructor out of line.
 */
#include "core/TimeSource.h"

TimeSource::TimeSource() = default;

TimeSource::~TimeSource() = default;
