/*
 * Stores an error code and message; what() returns the message's characters.
 */
#include "core/base/OAException.h"

OAException::OAException(OA_EXCEPTION ErrCode, const std::string& Message) : error_code_(ErrCode), message_(Message) {}

OAException::~OAException() = default;

const char* OAException::what() const {
    return message_.c_str();
}
