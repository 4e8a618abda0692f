/*
 * Checks how assertion macros report, using fakes in place of the three hooks for the debugger
 * check, the break and the message box, which record into globals that SetUp resets. A
 * LineRecorder added to the Logger captures every logged line, so each test reads the stack trace
 * lines followed by the report line, which is always the last one logged. TearDown removes the
 * recorder and restores the hooks saved in SetUp. The death tests run in a child process and check
 * that critical or nested reports end it with exit code 1 and print the expected text.
 */
#include "core/base/Assertions.h"
#include "core/base/IConsoleOutputProvider.h"
#include "core/base/Logger.h"

#include <gtest/gtest.h>
#include <boost/format.hpp>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One captured Logger line, kept as std::string so that tests can compare it directly.
struct LoggedLine {
    Logger_::Importance level;
    std::string message;
    std::string file;
    int32_t line;
};

struct Box {
    std::string title;
    std::string text;
    MessageBox::Icon icon;
};

// Shared by the fake hooks, which are plain functions with no object to hold state, so SetUp
// clears them before each test.
std::vector<Box> boxes;
int breaks = 0;
bool debuggerAttached = false;

bool fakeDebuggerPresent() {
    return debuggerAttached;
}
void fakeBreak() {
    ++breaks;
}
void fakeBox(const char* title, const char* text, MessageBox::Icon icon) {
    boxes.push_back({title, text, icon});
}

class LineRecorder : public IConsoleOutputProvider {
public:
    // The Strings are turned into std::string so the recorded lines can be compared with
    // EXPECT_EQ.
    void writeLine(Logger_::Importance level, const String& message, const String& file, int32_t line) override {
        lines.push_back({level, std::string(message.view()), std::string(file.view()), line});
    }
    std::vector<LoggedLine> lines;
};

class AssertionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        boxes.clear();
        breaks = 0;
        debuggerAttached = false;
        // setHooks returns the hooks it replaces, which are kept so TearDown can restore them.
        previousHooks = Assertions::setHooks({&fakeDebuggerPresent, &fakeBreak, &fakeBox});
        Logger().addOutputProvider(&recorder);
    }
    void TearDown() override {
        Logger().removeOutputProvider(&recorder);
        Assertions::setHooks(previousHooks);
    }

    // The report line: the last line logged.
    const LoggedLine& reportLine() const { return recorder.lines.back(); }

    LineRecorder recorder;
    Assertions::Hooks previousHooks{};
};

bool endsWith(const std::string& s, const std::string& tail) {
    // The size check comes first so that s.size() - tail.size() cannot wrap around.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
}

TEST_F(AssertionsTest, WarningLogsTraceThenLineAndShowsNoBox) {
    // The macro is on the next line, and the report must name that line.
    const int line = __LINE__ + 1;
    KV_WARN("low on batteries");

    const std::vector<LoggedLine>& lines = recorder.lines;
    // At least four lines: begin, at least one frame, end, and the report.
    ASSERT_GE(lines.size(), 4u);  // begin, at least one frame, end, report
    EXPECT_EQ(lines[0].level, Logger_::I_STACKTRACE);
    EXPECT_EQ(lines[0].message, "-- Begin stack trace:");
    EXPECT_TRUE(endsWith(lines[0].file, "StackTrace.cpp")) << lines[0].file;
    // The trace's begin and end lines carry the file and line of StackTrace.cpp itself, not the
    // caller's.
    EXPECT_EQ(lines[0].line, 44);

    // The innermost frame is the reporting code itself.
    EXPECT_NE(lines[1].message.find("Assertions::doAssert"), std::string::npos) << lines[1].message;
    // i + 2 < size stops before the end line and the report line.
    for (std::size_t i = 1; i + 2 < lines.size(); ++i)
        EXPECT_EQ(lines[i].level, Logger_::I_STACKTRACE);

    const LoggedLine& end = lines[lines.size() - 2];
    EXPECT_EQ(end.level, Logger_::I_STACKTRACE);
    EXPECT_EQ(end.message, "-- End stack trace:");
    EXPECT_EQ(end.line, 50);

    EXPECT_EQ(reportLine().level, Logger_::I_WARNING);
    // The brackets hold the failing expression, which is empty for the unconditional macros.
    EXPECT_EQ(reportLine().message, "Minor assertion failed: [  ] low on batteries");
    EXPECT_EQ(reportLine().file, __FILE__);
    EXPECT_EQ(reportLine().line, line);

    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(breaks, 0);
}

TEST_F(AssertionsTest, ErrorLogsShowsBoxAndBreaksOnlyWhenDebugged) {
    const int line = __LINE__ + 1;
    KV_ERROR("Invalid movement type requested!");

    EXPECT_EQ(reportLine().level, Logger_::I_ERROR);
    EXPECT_EQ(reportLine().message, "Assertion failed: [  ] Invalid movement type requested!");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Assertion failed!");
    // The box text is the message, a blank line, then the file and line of the macro.
    EXPECT_EQ(boxes[0].text, "Invalid movement type requested!\n\nat file " + std::string(__FILE__) + ", line " +
                                 std::to_string(line) + ".");
    EXPECT_EQ(boxes[0].icon, MessageBox::ICON_WARNING);
    EXPECT_EQ(breaks, 0);

    // With a debugger present an error also breaks once, as well as showing its box.
    debuggerAttached = true;
    KV_ERROR("again");
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(breaks, 1);

    // The report is over: a later report is an ordinary one again.
    KV_WARN("after");
    EXPECT_EQ(reportLine().message, "Minor assertion failed: [  ] after");
}

TEST_F(AssertionsTest, EmptyMessageReadsNoMessage) {
    KV_ERROR();
    EXPECT_EQ(reportLine().message, "Assertion failed: [  ] <no message>");
    ASSERT_EQ(boxes.size(), 1u);
    // rfind(..., 0) == 0 checks that the text starts with the placeholder.
    EXPECT_EQ(boxes[0].text.rfind("<no message>\n\nat file ", 0), 0u) << boxes[0].text;

    KV_WARN("");
    EXPECT_EQ(reportLine().message, "Minor assertion failed: [  ] <no message>");
}

TEST_F(AssertionsTest, ExpressionAppearsInBothTexts) {
    // Called directly with an expression so it appears both between the brackets and in the box
    // text.
    Assertions::prepareAssert(AM_ASSERT, AC_GENERAL, "count > 0", "Game.cpp", 12, "no spawns");
    EXPECT_EQ(reportLine().message, "Assertion failed: [ count > 0 ] no spawns");
    EXPECT_EQ(reportLine().file, "Game.cpp");
    EXPECT_EQ(reportLine().line, 12);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "no spawns\n\nThe failing expression was:\n\tcount > 0\n\nat file Game.cpp, line 12.");

    // An empty expression leaves the "failing expression" part out of the box text.
    EXPECT_EQ((Assertions::getMessageBoxMessage(String(), "m"_s, "f"_s, 3)).view(), "m\n\nat file f, line 3.");
}

TEST_F(AssertionsTest, MessageForms) {
    // Text is taken as it stands, never as a format.
    KV_WARN("100% %s %d %n");
    EXPECT_EQ(reportLine().message, "Minor assertion failed: [  ] 100% %s %d %n");

    KV_WARN(boost::format("%d of %d") % 3 % 4);
    EXPECT_EQ(reportLine().message, "Minor assertion failed: [  ] 3 of 4");

    KV_WARN("a String"_s);
    EXPECT_EQ(reportLine().message, "Minor assertion failed: [  ] a String");
}

// True conditions log nothing and show no box; each condition is evaluated exactly once, whether
// it holds or fails.
TEST_F(AssertionsTest, ConditionalMacrosReportOnlyOnFalseAndEvaluateOnce) {
    int evaluations = 0;
    KV_ASSERT(++evaluations > 0, "never");
    KV_VERIFY(++evaluations > 0);
    KV_CRITICAL_ASSERT(++evaluations > 0, "never");
    EXPECT_EQ(evaluations, 3);
    EXPECT_TRUE(recorder.lines.empty());
    EXPECT_TRUE(boxes.empty());

    KV_ASSERT(++evaluations < 0, "assert");
    EXPECT_EQ(reportLine().message, "Assertion failed: [  ] assert");
    // A failing KV_VERIFY logs a warning and shows no box; the one box comes from KV_ASSERT.
    KV_VERIFY(++evaluations < 0, "verify");
    EXPECT_EQ(reportLine().level, Logger_::I_WARNING);
    EXPECT_EQ(evaluations, 5);
    EXPECT_EQ(boxes.size(), 1u);
}

using AssertionsDeathTest = AssertionsTest;

TEST_F(AssertionsDeathTest, CriticalReportsEndTheProcessWithCodeOne) {
    // The death-test pattern is matched against standard error, where the message carries a
    // "Critical: " prefix.
    EXPECT_EXIT(KV_FATAL("boom"), ::testing::ExitedWithCode(1), "Critical: Critical assertion failed: \\[  \\] boom");
    EXPECT_EXIT(KV_CRITICAL_ASSERT(1 + 1 == 3, "maths"), ::testing::ExitedWithCode(1),
                "Critical assertion failed: \\[  \\] maths");
}

// Headless with the default hooks, the critical box text is written to standard error together
// with the abort notice.
TEST_F(AssertionsDeathTest, CriticalBoxGoesToStandardErrorHeadless) {
    EXPECT_EXIT(
        {
            setenv("KIVRA_HEADLESS", "1", 1);
            Assertions::setHooks(Assertions::defaultHooks());
            KV_FATAL();
        },
        ::testing::ExitedWithCode(1),
        "Critical assertion failed!\n<no message>\n\nat file .*AssertionsTest.cpp, line [0-9]+\\. The game will "
        "now abort\\.\n");
}

// The atexit handler would exit with code 3; code 1 shows the process ends without running exit
// handlers, even with a debugger attached.
TEST_F(AssertionsDeathTest, CriticalEndsEvenWhenDebuggerContinuesAndSkipsExitHandlers) {
    // Were exit handlers run, the code would be 3.
    EXPECT_EXIT(
        {
            std::atexit([] { _Exit(3); });
            debuggerAttached = true;
            KV_FATAL("continued");
        },
        ::testing::ExitedWithCode(1), "continued");
}

// The fake box hook reports again while the outer report is running; the process must end with
// code 1 instead of recursing.
TEST_F(AssertionsDeathTest, ReportInsideAReportEndsTheProcess) {
    // A message box that itself reports: the nested report must not recurse.
    EXPECT_EXIT(
        {
            Assertions::setHooks({&fakeDebuggerPresent, &fakeBreak,
                                  [](const char*, const char*, MessageBox::Icon) { KV_WARN("nested"); }});
            KV_ERROR("outer");
        },
        ::testing::ExitedWithCode(1), "Assertion failed: \\[  \\] outer");
}
