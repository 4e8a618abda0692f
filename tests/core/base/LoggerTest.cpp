/*
 * Checks the shared logger reached through Logger(): how writeLine passes each line to the
 * registered output providers, keeps a bounded history and counts lines, and how its built-in
 * provider formats what it prints to standard error. RecordingProvider snapshots the log count and
 * history size inside each call, which lets a test tell whether providers run before the line is
 * stored. Because every test uses the same logger, each test measures against counts taken before
 * it starts rather than against absolute values.
 */
#include "core/base/IConsoleOutputProvider.h"
#include "core/base/Logger.h"

#include <gtest/gtest.h>
#include <boost/format.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Records every line it is handed, and what the history looked like then.
class RecordingProvider : public IConsoleOutputProvider {
public:
    struct Seen {
        Logger_::Importance level;
        std::string message;
        std::string file;
        int32_t line;
        uint32_t logCountAtCall;
        std::size_t historySizeAtCall;
    };

    // order and id are optional. When order is given, each call appends id, so several providers
    // can show the sequence in which they were called.
    explicit RecordingProvider(std::vector<int>* order = nullptr, int id = 0) : order(order), id(id) {}

    void writeLine(Logger_::Importance level, const String& message, const String& file, int32_t line) override {
        // The count and history size are read during the provider call, so they show the logger's
        // state at the moment providers run, not after writeLine returns.
        seen.push_back({level, std::string(message.view()), std::string(file.view()), line, Logger().getLogCount(),
                        Logger().getHistory().size()});
        if (order)
            order->push_back(id);
    }

    std::vector<Seen> seen;

private:
    std::vector<int>* order;
    int id;
};

class LoggerTest : public ::testing::Test {
protected:
    // Registered for each test and removed afterwards, so the shared logger is not left holding
    // the address of a fixture member once the test ends.
    void SetUp() override { Logger().addOutputProvider(&recorder); }
    void TearDown() override { Logger().removeOutputProvider(&recorder); }

    RecordingProvider recorder;
};
}

TEST_F(LoggerTest, HistoryKeepsTheLastThousandLines) {
    const uint32_t countBefore = Logger().getLogCount();
    for (int i = 1; i <= 1001; ++i)
        Logger().writeLine(Logger_::I_DEBUG, boost::format("line %d") % i);

    const Logger_::LineBuffer& history = Logger().getHistory();
    ASSERT_EQ(history.size(), 1000u);
    EXPECT_EQ(history.front().message.view(), "line 2");
    EXPECT_EQ(history.back().message.view(), "line 1001");
    EXPECT_EQ(Logger().getLogCount() - countBefore, 1001u);
    EXPECT_EQ(recorder.seen.size(), 1001u);
}

TEST_F(LoggerTest, ProvidersSeeEachLineBeforeTheHistoryAndInOrder) {
    std::vector<int> order;
    RecordingProvider first(&order, 1), second(&order, 2);
    Logger().addOutputProvider(&first);
    Logger().addOutputProvider(&second);
    Logger().addOutputProvider(&first);  // a second add changes nothing

    const uint32_t countBefore = Logger().getLogCount();
    Logger().writeLine(Logger_::I_WARNING, "x"_s, "F"_s, 7);

    Logger().removeOutputProvider(&first);
    Logger().removeOutputProvider(&second);

    // Providers are called in the order they were added, and the repeated add left a single entry
    // for the first.
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    ASSERT_EQ(recorder.seen.size(), 1u);
    const RecordingProvider::Seen& seen = recorder.seen[0];
    EXPECT_EQ(seen.level, Logger_::I_WARNING);
    EXPECT_EQ(seen.message, "x");
    EXPECT_EQ(seen.file, "F");
    EXPECT_EQ(seen.line, 7);
    // This equals the count before the write, so providers run before the count is raised and
    // before the line is stored.
    EXPECT_EQ(seen.logCountAtCall, countBefore);

    const Logger_::HistoryEntry& kept = Logger().getHistory().back();
    EXPECT_EQ(kept.level, Logger_::I_WARNING);
    EXPECT_EQ(kept.message.view(), "x");
    EXPECT_EQ(kept.file.view(), "F");
    EXPECT_EQ(kept.line, 7);
    EXPECT_EQ(Logger().getLogCount(), countBefore + 1);
}

TEST_F(LoggerTest, MessageFormsAreCopied) {
    char buffer[] = "mutable text";
    Logger().writeLine(Logger_::I_INFO, buffer);
    std::strcpy(buffer, "changed");
    EXPECT_EQ(Logger().getHistory().back().message.view(), "mutable text");
    EXPECT_NE(Logger().getHistory().back().message.toCString(), buffer);

    // A null C string is stored as an empty message.
    Logger().writeLine(Logger_::I_INFO, static_cast<const char*>(nullptr));
    EXPECT_TRUE(Logger().getHistory().back().message.empty());

    Logger().writeLine(Logger_::I_INFO, boost::format("%s=%d") % "a" % 4);
    EXPECT_EQ(Logger().getHistory().back().message.view(), "a=4");

    // KV_LOG sits on the next line, so the expected line number is one past this one.
    const int line = __LINE__ + 1;
    KV_LOG(Logger_::I_DEBUG, "tagged");
    EXPECT_EQ(Logger().getHistory().back().file.view(), __FILE__);
    EXPECT_EQ(Logger().getHistory().back().line, line);
}

TEST(LoggerNames, ImportanceNames) {
    const char* expected[] = {"Critical", "Error", "Warning", "Information", "Debug", ""};
    for (int i = 0; i < Logger_::NUM_IMPORTANCES; ++i)
        EXPECT_EQ((Logger_::importanceNames[i]).view(), expected[i]) << i;
    EXPECT_TRUE(Logger_::importanceNames[Logger_::I_STACKTRACE].empty());
    EXPECT_TRUE(Logger_::getImportanceName(Logger_::NUM_IMPORTANCES).empty());
}

// The log's own provider prints to standard error, short form without a file.
TEST(LoggerOutput, DebuggerOutputFormat) {
    struct Case {
        Logger_::Importance level;
        const char* message;
        const char* file;
        int32_t line;
        const char* expected;
    };
    // The 'file(line): ' prefix appears only when the file is non-empty, whatever the line, even
    // -1. I_STACKTRACE has an empty name, which leaves just ': ' before the message.
    const Case cases[] = {
        {Logger_::I_WARNING, "x", "F", 7, "F(7): Warning: x\n"},
        {Logger_::I_WARNING, "x", "", 12, "Warning: x\n"},
        {Logger_::I_STACKTRACE, "frame", "Src.cpp", 3, "Src.cpp(3): : frame\n"},
        {Logger_::I_STACKTRACE, "frame", "", 0, ": frame\n"},
        {Logger_::I_CRITICAL, "c", "", 0, "Critical: c\n"},
        {Logger_::I_ERROR, "e", "", 0, "Error: e\n"},
        {Logger_::I_INFO, "i", "", 0, "Information: i\n"},
        {Logger_::I_DEBUG, "d", "a/b.cpp", -1, "a/b.cpp(-1): Debug: d\n"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        Logger().writeLine(c.level, String::fromStaticCString(c.message), String::fromStaticCString(c.file), c.line);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected);
    }
}
