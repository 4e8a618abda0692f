/*
 * Defines FileSystemProvider's defaulted constructor and destructor out of line.
 */
#include "core/FileSystemProvider.h"

FileSystemProvider::FileSystemProvider() = default;

FileSystemProvider::~FileSystemProvider() = default;
