/*
 * Defines FileData's defaulted protected constructor and destructor out of line.
 */
#include "core/FileData.h"

FileData::FileData() = default;

FileData::~FileData() = default;
