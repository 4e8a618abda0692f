#pragma once

#include "core/base/IStringizable.h"
#include "core/base/String.h"

#include <cstdint>
#include <iosfwd>
#include <utility>

// Result word of a platform or graphics call: negative means failure. Our own
// table (hresultName, hresultDescription) gives the texts of the codes we use.
typedef int32_t HRESULT;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// Graphics-layer failures, under the names the renderer reports them by.
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = static_cast<HRESULT>(0x88760827u);
constexpr HRESULT D3DERR_NOTFOUND = static_cast<HRESULT>(0x88760866u);
constexpr HRESULT D3DERR_MOREDATA = static_cast<HRESULT>(0x88760867u);
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
constexpr HRESULT D3DERR_INVALIDDEVICE = static_cast<HRESULT>(0x8876086Bu);
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59u);

constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}

// An OS error number (errno here) as a failure HRESULT: 0 and negative
// numbers pass unchanged, others become (e & 0xFFFF) | 0x80070000.
constexpr HRESULT HRESULT_FROM_WIN32(int32_t e) {
    return e <= 0 ? e : static_cast<HRESULT>((static_cast<uint32_t>(e) & 0xFFFFu) | 0x80070000u);
}

// Symbolic name and description of an HRESULT. Every value gets a text:
// OS errors carried in an HRESULT are described by the OS, anything else
// unknown by its number.
String hresultName(HRESULT hr);
String hresultDescription(HRESULT hr);

// The result of a fallible engine operation: a code and one detail word.
// Copied by value everywhere, and returned by every reflected call, so it is
// a plain pair of words: nothing virtual, nothing to destroy. Its text is
// toString() (streamed by operator<< below).
class ErrorCode {
public:
    enum Code : int32_t {
        SUCCESS,
        MAX_SUCCESS,  // every value below this one is a success
        ASSET_NOT_READY,
        BAD_HANDLE,
        BT_FAILURE,
        BT_UNKNOWN_BEHAVIOR,
        DX_ERROR,  // hr holds the failing HRESULT
        LOST_ASSET,
        MAP_DATA_ERROR,
        NO_MEMORY,
        CALL_FAILURE,  // hr holds the call-failure kind
        NO_SUCH_PROPERTY,
        PROPERTY_NOT_READABLE,
        PROPERTY_NOT_WRITABLE,
        NOT_AN_ENUMERANT,
        NOT_CALLABLE,
        NOT_CONVERTIBLE,
        NOT_LERPABLE,
        OUT_OF_BOUNDS,
        PYTHON_EXCEPTION,
        UNKNOWN_KEY,
        WIN32_ERROR,  // hr holds the OS error as an HRESULT
        NOT_INTERPOLATABLE,
        NOT_IMPLEMENTED,
        MAX_CODE,  // one past the last code
    };

    ErrorCode() : value(SUCCESS), hr(S_OK) {}
    ErrorCode(Code c, HRESULT detail = S_OK) : value(c), hr(detail) {}

    Code getCode() const { return value; }
    Code getCodeForSwitch() const { return value; }
    HRESULT getHRESULT() const { return hr; }
    bool succeeded() const { return static_cast<int32_t>(value) < static_cast<int32_t>(MAX_SUCCESS); }

    // The description alone: the HRESULT's texts, the call-failure kind or
    // the OS message, or "<No error description.>".
    String getErrorString() const;
    // The code's name, ": ", the description.
    String toString() const;
    // An error code carries no traceback: always "Traceback not available.".
    String getTraceback() const;
    // toString(), ", at:\n", getTraceback().
    String getLongErrorString() const;

    // The name of a code, "<invalid enum value>" outside the list.
    static String getCodeName(int32_t code);

private:
    Code value;
    HRESULT hr;
};

// Writes toString().
std::ostream& operator<<(std::ostream& os, const ErrorCode& code);

// A result value paired with its ErrorCode. Read value only after checking
// code: a value built from a code alone is value-initialised (0, null, empty).
template <typename T>
struct ErrorReturn {
    typedef T ReturnType;

    ErrorReturn(const T& v, ErrorCode::Code c = ErrorCode::SUCCESS) : code(c), value(v) {}
    ErrorReturn(const T& v, ErrorCode c) : code(c), value(v) {}
    ErrorReturn(ErrorCode::Code c) : code(c), value() {}
    ErrorReturn(const ErrorCode& c) : code(c), value() {}
    // The value formed in place from `args`.
    template <class... A>
    ErrorReturn(std::in_place_t, ErrorCode c, A&&... args) : code(c), value(std::forward<A>(args)...) {}

    ErrorCode code;
    T value;
};

template <>
struct ErrorReturn<void> {
    typedef void ReturnType;

    ErrorReturn(ErrorCode::Code c = ErrorCode::SUCCESS) : code(c) {}

    ErrorCode code;
};

// SUCCESS for a non-negative HRESULT, DX_ERROR otherwise; hr always kept.
ErrorCode dxCall(HRESULT code);

// The calling thread's last OS error (errno): SUCCESS when it is 0, else
// WIN32_ERROR with HRESULT_FROM_WIN32 of it. Call it right after the call it
// judges, with nothing in between that could touch errno.
ErrorCode winError();

// For calls that signal failure by returning zero (or null): SUCCESS for a
// non-zero result, winError() for zero.
template <typename T>
ErrorCode winErrZ(T result) {
    if (result)
        return ErrorCode();
    return winError();
}

template <typename T>
ErrorReturn<T> winErrZReturn(T result) {
    if (result)
        return ErrorReturn<T>(result, ErrorCode::SUCCESS);
    return ErrorReturn<T>(T(), winError());
}
