/*
 * Checks what a StackTrace captures and reports: which frame comes first, the cap on captured
 * frames, frame look-up that is cached after the first read, the hash over return addresses and
 * the text form. The helpers in the anonymous namespace are kept out of line so that each one
 * really adds a frame.
 */
#include "core/base/StackTrace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// traceHere sets this to the line where its StackTrace is built, so the first frame's line can be
// checked exactly.
int traceLine = 0;

[[gnu::noinline]] StackTrace traceHere() {
    traceLine = __LINE__ + 1;
    StackTrace trace;
    asm volatile("");  // keep the call from becoming a tail call
    return trace;
}

// Recurses depth times before capturing. The empty asm after each call keeps the calls from
// becoming jumps, so 100 levels leave 100 real frames, well past the cap.
[[gnu::noinline]] unsigned countAtDepth(int depth) {
    if (depth > 0) {
        unsigned n = countAtDepth(depth - 1);
        asm volatile("");
        return n;
    }
    return StackTrace().getFrameCount();
}
}

TEST(StackTrace, FirstFrameIsTheCreator) {
    const StackTrace trace = traceHere();
    ASSERT_GE(trace.getFrameCount(), 2u);

    const ErrorReturn<StackTrace::Frame> first = trace.getFrame(0);
    ASSERT_TRUE(first.code.succeeded());
    EXPECT_NE(first.value.function.view().find("traceHere"), std::string::npos)
        << std::string(first.value.function.view());
    EXPECT_NE(first.value.file.view().find("StackTraceTest.cpp"), std::string::npos)
        << std::string(first.value.file.view());
    EXPECT_EQ(first.value.line, traceLine);
    EXPECT_NE(first.value.address, 0u);
    EXPECT_TRUE(first.value.dataRetrieved);

    // With an argument of 0, the constructor's own frame is kept first. The default starts at the
    // function that built the trace.
    const StackTrace self(0);
    EXPECT_NE(self.getFrame(0).value.function.view().find("StackTrace::StackTrace"), std::string::npos);
}

TEST(StackTrace, DeepStackIsCutAtSixtyOneFrames) {
    EXPECT_EQ(countAtDepth(100), StackTrace::kMaxCapturedFrames);
    EXPECT_EQ(StackTrace::kMaxCapturedFrames, 61u);
}

TEST(StackTrace, FramesResolveOnceAndOutOfRangeFails) {
    const StackTrace trace = traceHere();
    const StackTrace::Frame a = trace.getFrame(0).value;
    const StackTrace::Frame b = trace.getFrame(0).value;
    // The second read shares the first look-up's strings.
    EXPECT_EQ(a.function.toCString(), b.function.toCString());
    EXPECT_EQ(a.file.toCString(), b.file.toCString());

    const ErrorReturn<StackTrace::Frame> past = trace.getFrame(trace.getFrameCount());
    EXPECT_EQ(past.code.getCode(), ErrorCode::OUT_OF_BOUNDS);
    EXPECT_TRUE(past.value.function.empty());
    EXPECT_TRUE(past.value.file.empty());
}

TEST(StackTrace, HashFollowsTheAddresses) {
    uint32_t hashes[2];
    for (int i = 0; i < 2; ++i)
        hashes[i] = traceHere().getHash();
    EXPECT_EQ(hashes[0], hashes[1]);
    EXPECT_NE(traceHere().getHash(), StackTrace().getHash());

    const StackTrace original = traceHere();
    const StackTrace copy = original;
    EXPECT_EQ(copy.getHash(), original.getHash());
    EXPECT_EQ(copy.getFrameCount(), original.getFrameCount());
}

TEST(StackTrace, ToStringHasOneLinePerFrame) {
    const StackTrace trace = traceHere();
    const std::string all = std::string(trace.toString().view());
    const StackTrace::Frame first = trace.getFrame(0).value;
    const std::string firstLine = std::string(first.file.view()) + "(" + std::to_string(first.line) +
                                  "): " + std::string(first.function.view()) + "\n";
    EXPECT_EQ(all.compare(0, firstLine.size(), firstLine), 0) << all;
    std::size_t lines = 0;
    for (char c : all)
        lines += c == '\n';
    EXPECT_EQ(lines, trace.getFrameCount());
}
