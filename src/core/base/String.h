#pragma once

#include "core/base/IStringizable.h"

#include <sys/types.h>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Boost.Format's formatter, declared without its headers: the few sources
// that format with it include <boost/format.hpp> themselves (new code uses
// formatText, core/base/FormatText.h).
namespace boost {
template <class Ch, class Tr, class Alloc>
class basic_format;
typedef basic_format<char, std::char_traits<char>, std::allocator<char>> format;
}  // namespace boost

// The shared buffer behind String. Internal to the string code: only String
// creates, shares and releases these. It is declared here so that copying a
// String can stay inline (one atomic increment).
struct StringPrivate {
    std::atomic<uint32_t> refCount;  // Strings pointing here; 0 right after creation
    uint32_t length;                 // characters, excluding the terminating zero
    bool interned;                   // lives for the rest of the run: copies are not counted
    const char* bytes;               // the characters, always zero-terminated

    // Owning buffer of `length` characters (zero byte already written);
    // null for length 0. Throws std::length_error above 4 GiB - 1 and
    // std::bad_alloc when memory runs out.
    static StringPrivate* createNew(size_t length);
    // createNew, then copies `length` bytes from `start`; null for length 0.
    static StringPrivate* createAndCopy(const char* start, size_t length);
    // A record that points at `loc` without copying it; null for length 0.
    // `loc` must outlive every String sharing the buffer (literals only).
    static StringPrivate* createAndLinkOnly(const char* loc, size_t length);

    // An interned buffer is never released, so its copies skip the count
    // (and the atomic operations it costs).
    void addRef() noexcept {
        if (!interned)
            refCount.fetch_add(1, std::memory_order_relaxed);
    }
    void delRef() noexcept {
        if (!interned && refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            release();
    }

private:
    void release() noexcept;
};

// The engine's immutable, reference-counted text. Copies share one buffer;
// text made from a literal points at the literal itself; the empty string
// owns no buffer at all. The count is atomic, so copies may be taken and
// dropped on other threads, but buffers come from the engine's unlocked
// allocator: create strings, and drop the last copy, on the engine's thread.
class String : public IStringizable {
public:
    typedef const char* const_iterator;

    // Longest text a String can hold: the length is 32-bit and the buffer
    // (record, characters and terminator) must fit one allocation record.
    static constexpr size_t kMaxLength = 0xFFFFFFFFu - sizeof(StringPrivate) - 1;

    String() noexcept : data(nullptr) {}
    String(const String& rhs) noexcept : data(rhs.data) {
        if (data)
            data->addRef();
    }
    String(String&& rhs) noexcept : data(rhs.data) { rhs.data = nullptr; }
    String& operator=(const String& rhs) noexcept {
        // Raise the new count before dropping the old one: self-assignment safe.
        if (rhs.data)
            rhs.data->addRef();
        if (data)
            data->delRef();
        data = rhs.data;
        return *this;
    }
    String& operator=(String&& rhs) noexcept {
        if (this != &rhs) {
            if (data)
                data->delRef();
            data = rhs.data;
            rhs.data = nullptr;
        }
        return *this;
    }
    ~String() override {
        if (data)
            data->delRef();
    }

    // Factories. Every one of them treats a null pointer as the empty string.
    // Links to `src` without copying: use for literals and other static text only.
    static String fromStaticCString(const char* src);
    static String copyFrom(const char* src, size_t length);
    static String copyFromCString(const char* src, size_t length);
    static String copyFromCString(const char* src);
    static String copyFrom(const char* src);
    static String copyFrom(const std::string& src);
    static String copyFrom(const std::vector<char>& src);
    static String copyFromCharVector(const std::vector<char>& src);
    static String copyFrom(const boost::format& src);
    // A copy of `src` that is never freed and whose copies share it without
    // counting references: for the few texts copied in hot paths (profiler
    // names). Each call makes a new buffer; the caller keeps them few.
    static String copyInterned(const String& src);

    size_t size() const noexcept { return data ? data->length : 0; }
    bool empty() const noexcept { return data == nullptr; }
    const_iterator begin() const noexcept { return data ? data->bytes : nullptr; }
    const_iterator end() const noexcept { return data ? data->bytes + data->length : nullptr; }
    // Reading at size() yields the terminating zero; further out is reported
    // on stderr and yields zero as well.
    char operator[](size_t idx) const noexcept {
        if (idx < size())
            return data->bytes[idx];
        return outOfRange(idx);
    }
    // Never null: the empty string gives a static "".
    const char* toCString() const noexcept { return data ? data->bytes : ""; }
    // The bytes as a view, without copying; valid while this String lives.
    std::string_view view() const noexcept {
        return data ? std::string_view(data->bytes, data->length) : std::string_view();
    }
    std::vector<char> toCharVector() const;
    String toString() const override { return *this; }

    String operator+(const String& rhs) const;
    // Characters [first, last); negative indices count from the end.
    // Always a fresh copy.
    String slice(ssize_t first = 0, ssize_t last = SSIZE_MAX) const;
    // Negative: counted from the end and clamped at 0; above size(): size().
    ssize_t fixIndex(ssize_t idx) const noexcept;

    // Byte-wise comparisons; no locale, no case folding.
    bool operator==(const String& rhs) const noexcept;
    bool operator!=(const String& rhs) const noexcept { return !(*this == rhs); }
    // Unsigned byte order, a prefix before its extensions, the empty string first.
    bool operator<(const String& rhs) const noexcept;
    bool startsWith(const String& rhs) const noexcept;

    // Number of String values sharing this buffer; 0 for the empty string.
    // For diagnostics and tests.
    uint32_t refCount() const noexcept { return data ? data->refCount.load(std::memory_order_relaxed) : 0; }

private:
    // Takes a freshly created buffer (count 0) or null.
    explicit String(StringPrivate* adopt) noexcept : data(adopt) {
        if (data)
            data->addRef();
    }
    char outOfRange(size_t idx) const noexcept;

    StringPrivate* data;
};

// Static text: "name"_s links to the literal without copying, as
// String::fromStaticCString does.
inline String operator""_s(const char* text, size_t) {
    return String::fromStaticCString(text);
}

// Hash used by every hash container keyed by String (Boost and std alike):
// Boost's hash_range combination over the characters as signed bytes, in
// 32-bit arithmetic; the empty string hashes to 0.
size_t hash_value(const String& str) noexcept;

template <>
struct std::hash<String> {
    size_t operator()(const String& s) const noexcept { return hash_value(s); }
};
