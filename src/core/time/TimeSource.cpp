/*
 * Construction and destruction both bump the reading epoch, so cached reading functions get
 * dropped.
 */
#include "core/time/TimeSource.h"

TimeSource::TimeSource() {
    bumpReadingEpoch();
}

TimeSource::~TimeSource() {
    bumpReadingEpoch();
}
