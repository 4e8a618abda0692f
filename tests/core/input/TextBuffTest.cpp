// The text-entry buffer the console reads.

#include "core/input/TextBuffSystem.h"
#include "core/system/SystemSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test gets the TextBuffSystem from a freshly bootstrapped system registry and shuts the
// registry down afterwards, so every test starts with an empty buffer and the on/off flag at its
// starting value.
class TextBuffTest : public ::testing::Test {
protected:
    void SetUp() override {
        SystemSystem::bootstrap();
        text = getSystemDeref<TextBuffSystem>();
        ASSERT_NE(text, nullptr);
    }
    void TearDown() override { SystemSystem::shutdown(); }

    // What the console gets, one read per frame, until the buffer is empty.
    std::vector<std::string> readAll() {
        std::vector<std::string> pieces;
        // The loop stops at the first empty read, so a case that leaves nothing pending gives an
        // empty vector, and the buffer is always drained when readAll returns.
        for (String piece = text->getText(); !piece.empty(); piece = text->getText())
            pieces.push_back(piece.toCString());
        return pieces;
    }

    TextBuffSystem* text = nullptr;
};

TEST_F(TextBuffTest, EverythingTypedReachesTheConsoleOnePieceAFrame) {
    const struct {
        const char* what;
        std::vector<unsigned> keys;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a command and Enter", {'l', 's', 13}, {"ls", "\n"}},
        {"a token, then characters", {501, 'a'}, {"UP", "a"}},
        {"every token", {9, 8, 13, 501, 503}, {"TAB", "\b", "\n", "UP", "DOWN"}},
        {"characters around a token", {'c', 'd', 8, 'x'}, {"cd", "\b", "x"}},
        {"upper and lower case", {65, 97}, {"Aa"}},
        {"keys that type nothing", {500, 502, 127, 27, 0, 31, 1000, 'z'}, {"z"}},
        {"typed text that reads like a token", {'U', 'P', 13, 'T', 'A', 'B'}, {"U", "P", "\n", "T", "AB"}},
        {"typed text that contains a token's word", {'U', 'P', 'S'}, {"UPS"}},
        {"the printable range ends at 126", {32, 126, 127}, {" ~"}},
    };
    // All cases share one buffer with no clear between them; each case relies on readAll having
    // emptied the buffer after the case before it.
    for (const auto& c : cases) {
        for (unsigned key : c.keys)
            text->add(key);
        // The case's label is added to the failure message, so a failing row can be told apart
        // from the others.
        EXPECT_EQ(readAll(), c.pieces) << c.what;
    }
}

TEST_F(TextBuffTest, ReadingEmptiesAndClearForgets) {
    EXPECT_TRUE(text->getText().empty());
    text->add('h');
    text->add('i');
    EXPECT_STREQ(text->getText().toCString(), "hi");
    EXPECT_TRUE(text->getText().empty()) << "the second read finds nothing";

    text->add('x');
    text->add(13);
    text->add('y');
    // Three adds, one of them Enter, give a pending count of 3; clear then drops everything, so
    // the count is 0 and the next read is empty.
    EXPECT_EQ(text->getPendingCount(), 3u);
    text->clear();
    EXPECT_EQ(text->getPendingCount(), 0u);
    EXPECT_TRUE(text->getText().empty());
}

TEST_F(TextBuffTest, OnOffStartsTrueAndEachCallNegatesIt) {
    EXPECT_TRUE(text->getOnOff());
    text->setOnOff();
    EXPECT_FALSE(text->getOnOff());
    text->setOnOff();
    EXPECT_TRUE(text->getOnOff());
}

}  // namespace
