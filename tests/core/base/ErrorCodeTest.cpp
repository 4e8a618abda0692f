/*
 * Pins down how ErrorCode decides success, names and describes itself and carries an HRESULT, and
 * how dxCall, winError and winErrZ build a code from a graphics result, from errno or from a
 * returned value. Each test builds codes directly or through these helpers, then checks getCode,
 * getHRESULT, succeeded and the text forms. The ErrorReturn tests fix how a value travels with its
 * code, including the value given when only a code is known.
 */
#include "core/base/ErrorCode.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <type_traits>

namespace {}

// succeeded() holds only for codes that compare below MAX_SUCCESS. MAX_SUCCESS itself and each
// code from ASSET_NOT_READY through MAX_CODE fail.
TEST(ErrorCode, OnlyCodesBelowMaxSuccessSucceed) {
    EXPECT_TRUE(ErrorCode().succeeded());
    EXPECT_EQ(ErrorCode().getCode(), ErrorCode::SUCCESS);
    EXPECT_EQ(ErrorCode().getHRESULT(), S_OK);
    EXPECT_FALSE(ErrorCode(ErrorCode::MAX_SUCCESS).succeeded());
    for (int32_t c = ErrorCode::ASSET_NOT_READY; c <= ErrorCode::MAX_CODE; ++c)
        EXPECT_FALSE(ErrorCode(static_cast<ErrorCode::Code>(c)).succeeded()) << c;
    // The comparison is signed: a negative value counts as a success.
    EXPECT_TRUE(ErrorCode(static_cast<ErrorCode::Code>(-1)).succeeded());
}

TEST(ErrorCode, TextsByCode) {
    struct Case {
        ErrorCode code;
        const char* expected;
    };
    // toString joins the code's name and a description with ': '. CALL_FAILURE uses its second
    // argument as an index into a list of sub-names, so 4 and -1 fall outside it. Codes outside
    // the enum, such as 30 or -2, are named '<invalid enum value>'. DX_ERROR shows the HRESULT's
    // name in brackets when it has one, and its hex form otherwise.
    const Case cases[] = {
        {ErrorCode(ErrorCode::NOT_CALLABLE), "NOT_CALLABLE: <No error description.>"},
        {ErrorCode(ErrorCode::SUCCESS), "SUCCESS: <No error description.>"},
        {ErrorCode(ErrorCode::MAX_CODE), "MAX_CODE: <No error description.>"},
        {ErrorCode(ErrorCode::CALL_FAILURE, 0), "CALL_FAILURE: THIS_POINTER_ARG_NOT_A_HANDLE"},
        {ErrorCode(ErrorCode::CALL_FAILURE, 1), "CALL_FAILURE: BAD_THIS_POINTER"},
        {ErrorCode(ErrorCode::CALL_FAILURE, 2), "CALL_FAILURE: WRONG_ARGUMENT_TYPE"},
        {ErrorCode(ErrorCode::CALL_FAILURE, 3), "CALL_FAILURE: WRONG_ARGUMENT_COUNT"},
        {ErrorCode(ErrorCode::CALL_FAILURE, 4), "CALL_FAILURE: <invalid enum value>"},
        {ErrorCode(ErrorCode::CALL_FAILURE, -1), "CALL_FAILURE: <invalid enum value>"},
        {ErrorCode(static_cast<ErrorCode::Code>(30)), "<invalid enum value>: <No error description.>"},
        {ErrorCode(static_cast<ErrorCode::Code>(-2)), "<invalid enum value>: <No error description.>"},
        {ErrorCode(ErrorCode::DX_ERROR, E_POINTER), "DX_ERROR: [E_POINTER] Invalid pointer"},
        {ErrorCode(ErrorCode::DX_ERROR, static_cast<HRESULT>(0x80001234u)), "DX_ERROR: [0x80001234] Unknown error"},
        // OS errors carried by a graphics-layer failure are described by the OS.
        {ErrorCode(ErrorCode::DX_ERROR, HRESULT_FROM_WIN32(ENOENT)),
         "DX_ERROR: [HRESULT_FROM_WIN32(2)] No such file or directory"},
        {ErrorCode(ErrorCode::WIN32_ERROR, HRESULT_FROM_WIN32(EACCES)), "WIN32_ERROR: [d] Permission denied"},
        {ErrorCode(ErrorCode::WIN32_ERROR, HRESULT_FROM_WIN32(4000)),
         "WIN32_ERROR: [[Error #22 occurred while attempting to retrieve the message for error #4000.]]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code.toString().view(), c.expected);
}

TEST(ErrorCode, LongTextEndsInFixedTraceback) {
    // getLongErrorString is toString, then ', at:' and a new line, then getTraceback.
    // getErrorString is the description alone.
    const ErrorCode code(ErrorCode::NOT_CALLABLE);
    EXPECT_EQ(code.getTraceback().view(), "Traceback not available.");
    EXPECT_EQ(code.getLongErrorString().view(), "NOT_CALLABLE: <No error description.>, at:\nTraceback not available.");
    EXPECT_EQ(code.getErrorString().view(), "<No error description.>");
}

TEST(ErrorCode, DxCallKeepsTheHresult) {
    // S_FALSE is a success HRESULT, so dxCall keeps it as the code's HRESULT instead of turning it
    // into S_OK. A failing HRESULT becomes DX_ERROR carrying the same value.
    const ErrorCode ok = dxCall(S_FALSE);
    EXPECT_TRUE(ok.succeeded());
    EXPECT_EQ(ok.getHRESULT(), S_FALSE);

    const ErrorCode failed = dxCall(E_FAIL);
    EXPECT_EQ(failed.getCode(), ErrorCode::DX_ERROR);
    EXPECT_EQ(failed.getHRESULT(), E_FAIL);
}

TEST(ErrorCode, HresultFromOsError) {
    // Zero and negative values pass through unchanged. A positive value keeps only its low 16 bits
    // under 0x80070000, so 0x12345 becomes 0x80072345.
    EXPECT_EQ(HRESULT_FROM_WIN32(0), 0);
    EXPECT_EQ(HRESULT_FROM_WIN32(-3), -3);
    EXPECT_EQ(HRESULT_FROM_WIN32(5), static_cast<HRESULT>(0x80070005u));
    EXPECT_EQ(HRESULT_FROM_WIN32(0x12345), static_cast<HRESULT>(0x80072345u));
}

TEST(ErrorCode, WinErrorReadsErrno) {
    // winError builds its code from errno. 0 gives a success with HRESULT 0. 5 gives WIN32_ERROR
    // with HRESULT_FROM_WIN32(5) and the system's description prefixed by the number in brackets.
    errno = 0;
    const ErrorCode none = winError();
    EXPECT_TRUE(none.succeeded());
    EXPECT_EQ(none.getHRESULT(), 0);

    errno = 5;
    const ErrorCode io = winError();
    EXPECT_EQ(io.getCode(), ErrorCode::WIN32_ERROR);
    EXPECT_EQ(io.getHRESULT(), static_cast<HRESULT>(0x80070005u));
    EXPECT_EQ(io.getErrorString().view(), std::string("[5] ") + strerrordesc_np(5));
}

TEST(ErrorCode, WinErrZJudgesTheResultNotErrno) {
    int object = 0;

    // A non-zero integer or non-null pointer succeeds whatever errno holds. Only a zero or null
    // result takes its code from errno, which is why zero with errno cleared still succeeds.
    errno = EACCES;
    EXPECT_TRUE(winErrZ(1).succeeded());
    EXPECT_TRUE(winErrZ(&object).succeeded());

    errno = 0;
    EXPECT_TRUE(winErrZ(0).succeeded());

    errno = EACCES;
    const ErrorCode failed = winErrZ(static_cast<void*>(nullptr));
    EXPECT_EQ(failed.getCode(), ErrorCode::WIN32_ERROR);
    EXPECT_EQ(failed.getHRESULT(), HRESULT_FROM_WIN32(EACCES));

    errno = EACCES;
    // winErrZReturn applies the same test and hands the value back unchanged either way.
    const ErrorReturn<int*> good = winErrZReturn(&object);
    EXPECT_TRUE(good.code.succeeded());
    EXPECT_EQ(good.value, &object);

    errno = ENOENT;
    const ErrorReturn<long> bad = winErrZReturn(0L);
    EXPECT_EQ(bad.code.getCode(), ErrorCode::WIN32_ERROR);
    EXPECT_EQ(bad.code.getHRESULT(), HRESULT_FROM_WIN32(ENOENT));
    EXPECT_EQ(bad.value, 0L);
}

TEST(ErrorReturn, ValueAndCode) {
    static_assert(std::is_same_v<ErrorReturn<float>::ReturnType, float>);

    const ErrorReturn<int> plain(7);
    EXPECT_TRUE(plain.code.succeeded());
    EXPECT_EQ(plain.value, 7);

    // The code's second argument becomes its HRESULT, here 2.
    const ErrorReturn<int> withDetail(3, ErrorCode(ErrorCode::CALL_FAILURE, 2));
    EXPECT_EQ(withDetail.code.getCode(), ErrorCode::CALL_FAILURE);
    EXPECT_EQ(withDetail.code.getHRESULT(), 2);
    EXPECT_EQ(withDetail.value, 3);

    // Built from a code alone, the value is value-initialised, never garbage.
    const ErrorReturn<int> fromCode(ErrorCode::OUT_OF_BOUNDS);
    EXPECT_EQ(fromCode.code.getCode(), ErrorCode::OUT_OF_BOUNDS);
    EXPECT_EQ(fromCode.value, 0);
    const ErrorReturn<double*> fromErrorCode(ErrorCode(ErrorCode::DX_ERROR, E_FAIL));
    EXPECT_EQ(fromErrorCode.code.getHRESULT(), E_FAIL);
    EXPECT_EQ(fromErrorCode.value, nullptr);
    const ErrorReturn<String> emptyText(ErrorCode::UNKNOWN_KEY);
    EXPECT_TRUE(emptyText.value.empty());

    // ErrorReturn<void> carries only a code, which is a success when default-built.
    const ErrorReturn<void> nothing;
    EXPECT_TRUE(nothing.code.succeeded());
    EXPECT_EQ(ErrorReturn<void>(ErrorCode::BAD_HANDLE).code.getCode(), ErrorCode::BAD_HANDLE);
}
