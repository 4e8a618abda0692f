/*
 * Empty constructor and destructor of the abstract base for a source's file record.
 */
#include "core/io/ProviderFile.h"

ProviderFile::ProviderFile() = default;

ProviderFile::~ProviderFile() = default;
