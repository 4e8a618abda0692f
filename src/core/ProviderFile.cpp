/*
 * Defines ProviderFile's defaulted constructor and destructor out of line.
 */
#include "core/ProviderFile.h"

ProviderFile::ProviderFile() = default;

ProviderFile::~ProviderFile() = default;
