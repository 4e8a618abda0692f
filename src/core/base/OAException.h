#pragma once

#include <cstdint>
#include <string>

// Thrown by value by PoolAllocator when it cannot obtain a page.
class OAException {
public:
    enum OA_EXCEPTION : int32_t {
        E_NO_MEMORY,  // the system heap refused a page
        E_NO_PAGES,   // the pool reached its page limit
        E_BAD_ADDRESS,
        E_BAD_BOUNDARY,
        E_MULTIPLE_FREE,
        E_CORRUPTED_BLOCK
    };

    OAException(OA_EXCEPTION ErrCode, const std::string& Message);
    virtual ~OAException();
    virtual const char* what() const;

    OA_EXCEPTION code() const { return error_code_; }

private:
    OA_EXCEPTION error_code_;
    std::string message_;
};
