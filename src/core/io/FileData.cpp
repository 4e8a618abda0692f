/*
 * Empty constructor and destructor of the abstract base for a file's loaded contents.
 */
#include "core/io/FileData.h"

FileData::FileData() = default;

FileData::~FileData() = default;
