/*
 * Checks String, a reference-counted byte string whose buffer is shared by copies and freed by its
 * last owner, through its factories, sharing, slicing, comparison, hashing and streaming.
 * StringCategoryWatch reads stringAllocationCategory's object and byte totals when it is built, so
 * a test can tell exactly how many buffers a step allocated and whether they were all released.
 * The empty string never owns a buffer, and most tests check both the resulting text and the
 * allocations behind it.
 */
#include "core/base/String.h"
#include "core/memory/Allocators.h"

#include <gtest/gtest.h>

#include <boost/format.hpp>
#include <boost/functional/hash.hpp>
#include <boost/unordered_map.hpp>

#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace {

// Shorthand for a copied, owning string.
String S(const char* text) {
    return String::copyFromCString(text);
}

// Watches the string category: how many buffers and bytes a step leaves behind.
struct StringCategoryWatch {
    // Totals are read when the watch is built. newObjects and newBytes report the change since
    // then, which returns to zero once everything built after it is freed.
    uint32_t objects = stringAllocationCategory.objectCount;
    uint64_t bytes = stringAllocationCategory.totalObjectSize;
    int64_t newObjects() const { return int64_t(stringAllocationCategory.objectCount) - objects; }
    int64_t newBytes() const { return int64_t(stringAllocationCategory.totalObjectSize) - int64_t(bytes); }
};

}  // namespace

TEST(StringTest, EveryEmptyFormIsTheBufferlessEmptyString) {
    StringCategoryWatch watch;
    // Empty input of any kind, including a null pointer with a non-zero length, allocates nothing.
    // The temporary built for slice(3) is released by the end of the declaration, so the net count
    // stays zero.
    const String forms[] = {
        String(),
        String::fromStaticCString(nullptr),
        ""_s,
        String::copyFrom("", 0),
        String::copyFrom("abc", 0),
        String::copyFrom(nullptr, 5),
        String::copyFromCString(nullptr),
        String::copyFromCString(nullptr, 3),
        String::copyFrom(static_cast<const char*>(nullptr)),
        String::copyFrom(""),
        String::copyFrom(std::string()),
        String::copyFrom(std::vector<char>()),
        String::copyFromCharVector({}),
        String::copyFrom(boost::format("")),
        S("abc").slice(3),
    };
    EXPECT_EQ(watch.newObjects(), 0);
    for (const String& s : forms) {
        EXPECT_TRUE(s.empty());
        EXPECT_EQ(s.size(), 0u);
        EXPECT_EQ(s.begin(), nullptr);
        EXPECT_EQ(s.end(), nullptr);
        ASSERT_NE(s.toCString(), nullptr);
        EXPECT_STREQ(s.toCString(), "");
        EXPECT_EQ(s.refCount(), 0u);
        EXPECT_EQ(s, String());
        EXPECT_FALSE(s < String());
        EXPECT_EQ(hash_value(s), 0u);
        EXPECT_TRUE(s.toCharVector().empty());
        // Index 0 of an empty string reads the terminator rather than failing.
        EXPECT_EQ(s[0], '\0');
    }
}

TEST(StringTest, LiteralIsLinkedNotCopied) {
    static const char literal[] = "a literal of some length";
    StringCategoryWatch watch;
    {
        String s = String::fromStaticCString(literal);
        // The static text is used in place: the string's pointer is the literal itself, and only
        // the record of sizeof(StringPrivate) bytes is allocated.
        EXPECT_EQ(s.toCString(), literal);
        EXPECT_EQ(s.size(), sizeof(literal) - 1);
        EXPECT_EQ(watch.newObjects(), 1);
        EXPECT_EQ(watch.newBytes(), int64_t(sizeof(StringPrivate)));  // the record alone
    }
    EXPECT_EQ(watch.newObjects(), 0);
    EXPECT_EQ(watch.newBytes(), 0);
}

TEST(StringTest, CopyingFactoriesOwnOneBufferWithTerminator) {
    const char source[] = "hello";
    std::vector<char> vec = {'v', 'e', 'c'};
    struct Case {
        String s;
        std::string expected;
    };
    StringCategoryWatch watch;
    const Case cases[] = {
        {String::copyFrom(source, 3), "hel"},
        {String::copyFromCString(source, 5), "hello"},
        {String::copyFromCString(source), "hello"},
        {String::copyFrom(source), "hello"},
        {String::copyFrom(std::string("std")), "std"},
        {String::copyFrom(vec), "vec"},
        {String::copyFromCharVector(vec), "vec"},
        {String::copyFrom(boost::format("%1%-%2%") % 7 % "x"), "7-x"},
        {String::copyFrom("a\0b", 3), std::string("a\0b", 3)},  // embedded zero kept
    };
    size_t bytes = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(c.s.begin(), c.s.end()), c.expected);
        EXPECT_EQ(c.s.size(), c.expected.size());
        EXPECT_EQ(c.s.toCString()[c.s.size()], '\0');
        EXPECT_NE(c.s.toCString(), source);
        EXPECT_EQ(c.s.refCount(), 1u);
        // Each copy is one allocation holding the record, the text and a terminator, so "hel"
        // costs sizeof(StringPrivate) + 4 bytes.
        bytes += sizeof(StringPrivate) + c.expected.size() + 1;
    }
    EXPECT_EQ(watch.newObjects(), int64_t(std::size(cases)));
    EXPECT_EQ(watch.newBytes(), int64_t(bytes));
    EXPECT_EQ(cases[0].s.toCharVector(), (std::vector<char>{'h', 'e', 'l'}));
}

TEST(StringTest, CopiesShareAndLastReleaseFrees) {
    StringCategoryWatch watch;
    {
        String a = S("shared text");
        // Copy construction and assignment both share the one buffer, raising its count to 3, and
        // nothing new is allocated.
        String b = a;
        String c;
        c = b;
        EXPECT_EQ(a.refCount(), 3u);
        EXPECT_EQ(b.toCString(), a.toCString());
        EXPECT_EQ(c.toString().toCString(), a.toCString());

        // A move hands over the reference without changing the count and leaves c empty.
        String moved = std::move(c);
        EXPECT_TRUE(c.empty());
        EXPECT_EQ(a.refCount(), 3u);

        // Self-assignment keeps the buffer alive with the same count.
        a = *&a;
        EXPECT_EQ(a.refCount(), 3u);
        EXPECT_EQ(a, S("shared text"));

        b = String();
        EXPECT_EQ(a.refCount(), 2u);
        EXPECT_EQ(watch.newObjects(), 1);
    }
    EXPECT_EQ(watch.newObjects(), 0);
}

TEST(StringTest, RefCountIsSafeAcrossThreads) {
    String s = S("threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&s] {
            for (int i = 0; i < 100000; ++i) {
                String copy = s;
                String other;
                other = copy;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(s.refCount(), 1u);
}

TEST(StringTest, ConcatenationSharesAnEmptySide) {
    String ab = S("ab");
    // Adding an empty string returns the other side's own buffer, with no allocation.
    EXPECT_EQ((ab + String()).toCString(), ab.toCString());
    EXPECT_EQ((String() + ab).toCString(), ab.toCString());
    EXPECT_TRUE((String() + String()).empty());

    StringCategoryWatch watch;
    String abcd = ab + S("cd");
    EXPECT_EQ(watch.newObjects(), 1);
    EXPECT_EQ(abcd, S("abcd"));
    EXPECT_STREQ(abcd.toCString(), "abcd");
    EXPECT_EQ("x"_s + String::copyFrom("\0y", 2), String::copyFrom("x\0y", 3));
}

TEST(StringTest, SliceAndFixIndex) {
    const String text = S("abcdef");
    struct Case {
        ssize_t first, last;
        const char* expected;
    };
    // Negative indices count from the end, and both ends are clamped to 0..size. The result is
    // empty when first is not below last. For "abcdef", -2 becomes 4 and SSIZE_MAX becomes 6,
    // giving "ef"; -3 and -1 become 3 and 5, giving "de".
    const Case cases[] = {
        {-2, SSIZE_MAX, "ef"}, {1, 3, "bc"}, {4, 2, ""},     {6, SSIZE_MAX, ""}, {0, 100, "abcdef"},
        {-100, 2, "ab"},       {2, 2, ""},   {-3, -1, "de"}, {0, -6, ""},        {5, 6, "f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        String s = text.slice(c.first, c.last);
        EXPECT_EQ(s, S(c.expected));
        if (!s.empty()) {
            EXPECT_NE(s.toCString(), text.toCString());  // a slice never shares
        }
    }
    EXPECT_EQ(text.slice(), text);
    // Even the whole-string slice is a fresh copy, not a shared buffer.
    EXPECT_NE(text.slice().toCString(), text.toCString());

    // fixIndex adds the size to a negative index and clamps to 0..size. So -1 gives 5, -7 gives -1
    // and then 0, and 9 gives 6.
    EXPECT_EQ(text.fixIndex(-1), 5);
    EXPECT_EQ(text.fixIndex(-7), 0);
    EXPECT_EQ(text.fixIndex(3), 3);
    EXPECT_EQ(text.fixIndex(9), 6);
    EXPECT_EQ(String().fixIndex(-1), 0);
}

TEST(StringTest, EqualityAndStartsWith) {
    EXPECT_EQ(S("abc"), S("abc"));  // distinct buffers, same bytes
    EXPECT_EQ("abc"_s, S("abc"));
    EXPECT_NE(S("abc"), S("abd"));
    EXPECT_NE(S("abc"), S("ab"));
    EXPECT_NE(S("a"), String());
    EXPECT_NE(String(), S("a"));
    EXPECT_NE(String::copyFrom("a\0b", 3), String::copyFrom("a\0c", 3));

    struct Case {
        const char* text;
        const char* prefix;
        bool expected;
    };
    const Case cases[] = {
        {"", "", true},       {"abc", "", true},    {"", "a", false},    {"abc", "ab", true},
        {"abc", "abc", true}, {"ab", "abc", false}, {"abc", "b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(c.text).startsWith(S(c.prefix)), c.expected) << c.text << " / " << c.prefix;
}

TEST(StringTest, OrderingIsUnsignedBytewiseWithEmptyFirst) {
    // Bytes compare as unsigned, so 0xE9 sorts after 'z'. A prefix sorts before its extensions,
    // and the empty string comes first.
    const std::vector<String> ascending = {String(), S("a"), S("ab"), S("abc"), S("abd"), S("z"), S("\xE9")};
    for (size_t i = 0; i < ascending.size(); ++i)
        for (size_t j = 0; j < ascending.size(); ++j)
            EXPECT_EQ(ascending[i] < ascending[j], i < j) << i << " vs " << j;

    std::map<String, int> byName;
    byName[S("\xE9")] = 3;
    byName[S("b")] = 2;
    byName[String()] = 0;
    byName[S("a")] = 1;
    // Equal text in another buffer finds the existing key, so 11 replaces 1 and the map keeps four
    // entries. value % 10 then reads 0, 1, 2, 3 in key order.
    byName["a"_s] = 11;  // same key, other buffer
    int expected = 0;
    for (const auto& [key, value] : byName)
        EXPECT_EQ(value % 10, expected++) << key;
    EXPECT_EQ(byName.size(), 4u);
}

TEST(StringTest, HashMatchesBoostCombinationInThirtyTwoBits) {
    EXPECT_EQ(hash_value(String()), 0u);
    // With seed 0, a single character gives its value plus the constant, here 97 + 0x9E3779B9.
    EXPECT_EQ(hash_value(S("a")), 97u + 0x9E3779B9u);

    // Characters count as signed bytes widened to 32 bits.
    uint32_t seed = 0;
    // 0xE9 as a signed char is -23, so it enters the sum as 0xFFFFFFE9, and all arithmetic wraps
    // in 32 bits.
    for (signed char c : {'a', static_cast<char>(0xE9), 'b'})
        seed ^= uint32_t(int32_t(c)) + 0x9E3779B9u + (seed << 6) + (seed >> 2);
    const String mixed =
        S("a\xE9"
          "b");
    EXPECT_EQ(hash_value(mixed), seed);
    EXPECT_EQ(boost::hash<String>()(mixed), seed);
    // boost::hash and std::hash agree with hash_value, which lets String key both kinds of
    // unordered map below.
    EXPECT_EQ(std::hash<String>()(mixed), seed);
    EXPECT_EQ(hash_value(String::fromStaticCString("a\xE9"
                                                   "b")),
              seed);

    boost::unordered_map<String, int> boostMap;
    std::unordered_map<String, int> stdMap;
    for (int i = 0; i < 100; ++i) {
        boostMap[String::copyFrom(std::to_string(i))] = i;
        stdMap[String::copyFrom(std::to_string(i))] = i;
    }
    EXPECT_EQ(boostMap.at(S("42")), 42);
    EXPECT_EQ(stdMap.at(S("99")), 99);
    EXPECT_EQ(boostMap.count(S("100")), 0u);
}

TEST(StringTest, StreamsThroughIStringizable) {
    std::ostringstream out;
    const IStringizable& asInterface = String::copyFrom("x\0y", 3);
    // Streaming writes all size() bytes, embedded zero included, also through an IStringizable
    // reference. An empty string writes nothing.
    out << S("abc") << '|' << String() << '|' << asInterface;
    EXPECT_EQ(out.str(), std::string("abc||x\0y", 8));
}

TEST(StringTest, OutOfRangeIndexReadsZero) {
    const String s = S("ab");
    EXPECT_EQ(s[0], 'a');
    EXPECT_EQ(s[1], 'b');
    // Index size() reads the terminator. An index far past it also reads zero, but logs a 'past
    // the end' message to standard error.
    EXPECT_EQ(s[2], '\0');
    testing::internal::CaptureStderr();
    EXPECT_EQ(s[1000], '\0');
    EXPECT_NE(testing::internal::GetCapturedStderr().find("past the end"), std::string::npos);
}

TEST(StringTest, LengthBeyond32BitsIsRefused) {
    const char dummy[] = "x";  // never read: the length is checked first
    EXPECT_THROW(String::copyFrom(dummy, String::kMaxLength + 1), std::length_error);
    EXPECT_THROW(String::copyFrom(dummy, size_t(1) << 33), std::length_error);
}
