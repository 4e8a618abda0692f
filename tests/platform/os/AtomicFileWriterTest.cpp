// A file is replaced whole or not at all, in the file's own place.

#include "platform/os/AtomicFileWriter.h"
#include "platform/os/PlatformFailure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh directory under the system temporary directory, named by process id and
// removed with all its contents afterwards. Entry counts in it therefore show only what the test
// and the writer left behind.
class AtomicFileWriterTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override { fs::remove_all(folder); }

    std::string place(const char* name) const { return (folder / name).string(); }
    static std::string bytesOf(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    // The calls are chained with &&, so a failing step skips the rest. The writer is destroyed at
    // the end of the scope either way.
    static bool replace(const std::string& path, const std::string& text) {
        AtomicFileWriter out;
        return out.open(path) && out.write(text.data(), text.size()) && out.commit();
    }
    // Counts only the directory's own entries, not those of its subdirectories. The tests use it
    // to check that no temporary file is left over.
    size_t entries() const { return size_t(std::distance(fs::directory_iterator(folder), {})); }

    const fs::path folder = fs::temp_directory_path() / ("kivra-atomic-" + std::to_string(getpid()));
};

TEST_F(AtomicFileWriterTest, ReplacesTheFileKeepingItsPermissionsAndLinks) {
    const std::string file = place("file"), link = place("link");
    put(file, "old");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(file, link);
    // Writing through the link must change the target's contents while the link stays a link and
    // the target keeps its mode bits.
    ASSERT_TRUE(replace(link, "new")) << PlatformFailure::last();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(bytesOf(file), "new");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(replace(place("fresh"), "made")) << PlatformFailure::last();
    EXPECT_EQ(bytesOf(place("fresh")), "made");
    // The three entries are file, link and fresh, so no temporary outlived its commit.
    EXPECT_EQ(entries(), 3u);
}

TEST_F(AtomicFileWriterTest, WhatIsNotCommittedLeavesTheFileAsItWas) {
    const std::string file = place("file");
    put(file, "old");
    {
        AtomicFileWriter out;
        ASSERT_TRUE(out.open(file));
        ASSERT_TRUE(out.write("partial", 7));
        EXPECT_EQ(entries(), 2u);  // the temporary beside it
    }
    // Dropping the writer without commit removes its temporary and leaves the old contents in
    // place.
    EXPECT_EQ(bytesOf(file), "old");
    EXPECT_EQ(entries(), 1u);

    AtomicFileWriter refused;
    EXPECT_FALSE(refused.open(folder.string()));
    EXPECT_EQ(PlatformFailure::last(), "it is not a regular file");
    EXPECT_FALSE(refused.open(place("missing/file")));
    EXPECT_EQ(PlatformFailure::last(), "no new file can be made beside it (No such file or directory)");
    // After a refused open, write and commit fail too, and nothing is created.
    EXPECT_FALSE(refused.write("x", 1));
    EXPECT_FALSE(refused.commit());
    EXPECT_EQ(entries(), 1u);
}

}  // namespace
