/*
 * Empty constructor and destructor of the abstract base for a file source.
 */
#include "core/io/FileSystemProvider.h"

FileSystemProvider::FileSystemProvider() = default;

FileSystemProvider::~FileSystemProvider() = default;
