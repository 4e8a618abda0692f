/*
 * Turns ErrorCode values and HRESULTs into text and builds ErrorCodes from raw call results. Code
 * names come from a table indexed by the Code value. HRESULT texts come from a fixed table and,
 * for codes in the OS-error range, from the C library's error descriptions. getErrorString picks
 * its detail text by code, toString puts the code name in front, and getLongErrorString and
 * operator<< build on toString.
 */
#include "core/base/ErrorCode.h"

#include "core/base/FormatText.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

namespace {
// Indexed by ErrorCode::Code, so the order must match the enum exactly; MAX_CODE has an entry too,
// hence the count of MAX_CODE + 1 checked below.
const char* const codeNames[] = {
    "SUCCESS",
    "MAX_SUCCESS",
    "ASSET_NOT_READY",
    "BAD_HANDLE",
    "BT_FAILURE",
    "BT_UNKNOWN_BEHAVIOR",
    "DX_ERROR",
    "LOST_ASSET",
    "MAP_DATA_ERROR",
    "NO_MEMORY",
    "CALL_FAILURE",
    "NO_SUCH_PROPERTY",
    "PROPERTY_NOT_READABLE",
    "PROPERTY_NOT_WRITABLE",
    "NOT_AN_ENUMERANT",
    "NOT_CALLABLE",
    "NOT_CONVERTIBLE",
    "NOT_LERPABLE",
    "OUT_OF_BOUNDS",
    "PYTHON_EXCEPTION",
    "UNKNOWN_KEY",
    "WIN32_ERROR",
    "NOT_INTERPOLATABLE",
    "NOT_IMPLEMENTED",
    "MAX_CODE",
};
// Stops the build when a code is added without a name; a reordering is not caught.
static_assert(sizeof codeNames / sizeof codeNames[0] == ErrorCode::MAX_CODE + 1, "one name per code");

// The kinds of refused call that CALL_FAILURE carries in its detail word.
const char* const callFailureNames[] = {
    "THIS_POINTER_ARG_NOT_A_HANDLE",
    "BAD_THIS_POINTER",
    "WRONG_ARGUMENT_TYPE",
    "WRONG_ARGUMENT_COUNT",
};

const char kInvalidEnumValue[] = "<invalid enum value>";

struct HResultText {
    HRESULT code;
    const char* name;
    const char* description;
};

const HResultText kHresultTexts[] = {
    {S_OK, "S_OK", "The operation completed successfully"},
    {S_FALSE, "S_FALSE", "The operation completed with a false or partial result"},
    {E_UNEXPECTED, "E_UNEXPECTED", "Catastrophic failure"},
    {E_NOTIMPL, "E_NOTIMPL", "Not implemented"},
    {E_NOINTERFACE, "E_NOINTERFACE", "No such interface supported"},
    {E_POINTER, "E_POINTER", "Invalid pointer"},
    {E_ABORT, "E_ABORT", "Operation aborted"},
    {E_FAIL, "E_FAIL", "Unspecified error"},
    {E_ACCESSDENIED, "E_ACCESSDENIED", "General access denied error"},
    {E_HANDLE, "E_HANDLE", "Invalid handle"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY", "Ran out of memory"},
    {E_INVALIDARG, "E_INVALIDARG", "One or more arguments are invalid"},
    {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY", "Out of video memory"},
    {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR", "Driver internal error"},
    {D3DERR_NOTFOUND, "D3DERR_NOTFOUND", "The requested item was not found"},
    {D3DERR_MOREDATA, "D3DERR_MOREDATA", "There is more data than fits in the buffer"},
    {D3DERR_DEVICELOST, "D3DERR_DEVICELOST", "The device has been lost"},
    {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET", "The device has not been reset"},
    {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE", "The requested feature is not available"},
    {D3DERR_INVALIDDEVICE, "D3DERR_INVALIDDEVICE", "Invalid device"},
    {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL", "Invalid call"},
    {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA", "The data is invalid"},
};

const HResultText* findHresult(HRESULT hr) {
    for (const HResultText& entry : kHresultTexts)
        if (entry.code == hr)
            return &entry;
    return nullptr;
}

// True when the top 16 bits are 0x8007, the pattern HRESULT_FROM_WIN32 builds; the low 16 bits
// then hold the OS error number.
bool isOsError(HRESULT hr) {
    return (static_cast<uint32_t>(hr) & 0xFFFF0000u) == 0x80070000u;
}

}

// The table is tried first, so a listed code in the OS range such as E_ACCESSDENIED keeps its
// symbolic name. Otherwise 0x80070002 gives "HRESULT_FROM_WIN32(2)" and 5 gives "0x00000005".
String hresultName(HRESULT hr) {
    if (const HResultText* entry = findHresult(hr))
        return String::fromStaticCString(entry->name);
    if (isOsError(hr))
        return formatText("HRESULT_FROM_WIN32(%d)", hr & 0xFFFF);
    return formatText("0x%08X", static_cast<uint32_t>(hr));
}

String hresultDescription(HRESULT hr) {
    if (const HResultText* entry = findHresult(hr))
        return String::fromStaticCString(entry->description);
    if (isOsError(hr)) {
        // strerrordesc_np returns null for a number with no message, which falls through to the
        // generic text.
        if (const char* text = strerrordesc_np(hr & 0xFFFF))
            return String::fromStaticCString(text);
    }
    return "Unknown error"_s;
}

// MAX_CODE itself passes the check and yields "MAX_CODE"; negative or larger values get the
// invalid-value text.
String ErrorCode::getCodeName(int32_t code) {
    if (code < 0 || code > MAX_CODE)
        return String::fromStaticCString(kInvalidEnumValue);
    return String::fromStaticCString(codeNames[code]);
}

String ErrorCode::getErrorString() const {
    switch (value) {
        case DX_ERROR:
            // For example, E_FAIL gives "[E_FAIL] Unspecified error".
            return "["_s + hresultName(hr) + "] "_s + hresultDescription(hr);

        case CALL_FAILURE:
            // hr is an index into callFailureNames: 2 gives "WRONG_ARGUMENT_TYPE", while a
            // negative value or anything from 4 up gets the invalid-value text.
            if (hr >= 0 && hr < static_cast<HRESULT>(sizeof callFailureNames / sizeof callFailureNames[0]))
                return String::fromStaticCString(callFailureNames[hr]);
            return String::fromStaticCString(kInvalidEnumValue);

        case WIN32_ERROR: {
            const int32_t n = hr & 0xFFFF;
            // The description alone, without a "Unknown error N" stand-in, so an
            // error number that has no message is told apart.
            if (const char* text = strerrordesc_np(n))
                return formatText("[%p] %s", n, text);
            const uint32_t lookupError = EINVAL;
            return formatText("[[Error #%u occurred while attempting to retrieve the message for error #%d.]]",
                              lookupError, n);
        }

        default:
            return "<No error description.>"_s;
    }
}

String ErrorCode::toString() const {
    return getCodeName(value) + ": "_s + getErrorString();
}

std::ostream& operator<<(std::ostream& os, const ErrorCode& code) {
    const String text = code.toString();
    if (!text.empty())
        os.write(text.begin(), static_cast<std::streamsize>(text.size()));
    return os;
}

String ErrorCode::getTraceback() const {
    return "Traceback not available."_s;
}

String ErrorCode::getLongErrorString() const {
    return toString() + ", at:\n"_s + getTraceback();
}

ErrorCode dxCall(HRESULT code) {
    // Only the sign decides: S_FALSE (1) counts as success, and the HRESULT is kept either way for
    // callers to inspect.
    return ErrorCode(code < 0 ? ErrorCode::DX_ERROR : ErrorCode::SUCCESS, code);
}

ErrorCode winError() {
    // errno is read once into a local before anything else runs, so later calls here cannot change
    // the value judged. For example, errno 13 gives WIN32_ERROR with hr 0x8007000D.
    const int e = errno;
    if (e == 0)
        return ErrorCode();
    return ErrorCode(ErrorCode::WIN32_ERROR, HRESULT_FROM_WIN32(e));
}
