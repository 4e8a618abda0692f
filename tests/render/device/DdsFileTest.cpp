/*
 * Checks DdsFile::parse on files that the test support builds in memory. A three-level BGRA file
 * and a one-level DXT1 file must parse with the right format, level sizes and byte offsets. A
 * table of single-word edits and truncations of one valid 4x4 file must each be refused with a
 * non-empty reason.
 */
#include "render/device/DdsFile.h"

#include "support/DdsTestSupport.h"

#include <gtest/gtest.h>

TEST(DdsFileTest, ReadsUncompressedAndCompressedLevels) {
    const std::vector<uint8_t> bgra = ddstest::bgraFile(
        4, 2, {ddstest::solid(4, 2, 1, 2, 3, 4), ddstest::solid(2, 1, 5, 6, 7, 8), ddstest::solid(1, 1, 9, 9, 9, 9)});
    // The same object parses both files below, so the DXT1 checks only pass if the second parse
    // sets the format and first level from the new bytes.
    DdsFile dds;
    ASSERT_TRUE(dds.parse(bgra.data(), bgra.size()));
    EXPECT_EQ(dds.format, gfx::Format::BGRA8);
    ASSERT_EQ(dds.levels.size(), 3u);
    EXPECT_EQ(dds.levels[1].width, 2u);
    EXPECT_EQ(dds.levels[1].height, 1u);
    // A level's offset indexes the file buffer itself: level 1 was filled with first byte 5, so
    // the byte at its offset must be 5.
    EXPECT_EQ(bgra[dds.levels[1].offset], 5);

    const std::vector<uint8_t> dxt = ddstest::dxt1File(8, 8, std::vector<uint8_t>(32, 0));
    ASSERT_TRUE(dds.parse(dxt.data(), dxt.size()));
    EXPECT_EQ(dds.format, gfx::Format::DXT1);
    // DXT1 stores 8 bytes per 4x4 block, so 8x8 texels is 2x2 blocks, which is 32 bytes.
    EXPECT_EQ(dds.levels[0].size, 32u);
}

TEST(DdsFileTest, BrokenFilesAreRefused) {
    const std::vector<uint8_t> good = ddstest::bgraFile(4, 4, {ddstest::solid(4, 4, 1, 2, 3, 4)});
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
        size_t cutTo;
    };
    const Case cases[] = {
        {"wrong magic", 0, 0x12345678u, 0},
        {"wrong header size", 4, 100, 0},
        {"zero width", 4 + 12, 0, 0},
        {"huge width", 4 + 12, 1u << 30, 0},
        {"cube map", 4 + 108, 0x200, 0},
        {"unknown four-cc", 4 + 76, 0x4, 0},
        {"more mips than the size allows", 4 + 24, 9, 0},
        {"mips beyond the data", 4 + 24, 3, 0},
        {"data cut short", 0, 0, 100},
        {"header cut short", 0, 0, 60},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of the good file, so no edit carries over into the
        // next case.
        std::vector<uint8_t> bytes = good;
        // A zero cutTo marks an edit case; a non-zero one truncates the file to that many bytes
        // instead.
        if (c.cutTo) {
            bytes.resize(c.cutTo);
        } else {
            ddstest::putWord(bytes, c.offset, c.value);
            if (c.offset == 4 + 24)
                ddstest::putWord(bytes, 8, ddstest::readWord(bytes, 8) | 0x20000u);
        }
        DdsFile dds;
        std::string why;
        EXPECT_FALSE(dds.parse(bytes.data(), bytes.size(), &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}
