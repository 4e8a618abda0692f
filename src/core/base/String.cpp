/*
 * Builds, joins, slices and compares the reference-counted buffers behind String. Each buffer is
 * one allocator record: an owning record keeps its characters and terminator right after itself,
 * and a linking record only points at static text. Every factory ends in createNew, createAndCopy
 * or createAndLinkOnly, whose records start at count 0. The adopting String raises that count to
 * 1, and release frees the record alone.
 */
#include "core/base/String.h"

#include "core/memory/Allocators.h"

#include <boost/format.hpp>
#include <cstdio>
#include <cstring>
#include <new>
#include <ostream>
#include <stdexcept>

namespace {

StringPrivate* allocateRecord(size_t blockSize) {
    void* block = ballocate(DefaultAllocator(), stringAllocationCategory, blockSize, 1);
    // A null block from the allocator becomes std::bad_alloc, so a non-empty text never gets a
    // null record.
    if (!block)
        throw std::bad_alloc();
    return static_cast<StringPrivate*>(block);
}

void checkLength(size_t length) {
    if (length > String::kMaxLength)
        throw std::length_error("String: text longer than 4 GiB refused");
}

}  // namespace

// --- StringPrivate ---------------------------------------------------------

StringPrivate* StringPrivate::createNew(size_t length) {
    // Length 0 yields null, the empty string, before any size check or allocation.
    if (length == 0)
        return nullptr;
    checkLength(length);
    void* block = allocateRecord(sizeof(StringPrivate) + length + 1);
    StringPrivate* buffer = ::new (block) StringPrivate;
    // The String that adopts this record raises the count to 1.
    buffer->refCount.store(0, std::memory_order_relaxed);
    buffer->length = static_cast<uint32_t>(length);
    buffer->interned = false;
    // The characters sit right after the record in the same block, so one deallocation frees both.
    char* chars = reinterpret_cast<char*>(buffer + 1);
    chars[length] = '\0';
    buffer->bytes = chars;
    return buffer;
}

StringPrivate* StringPrivate::createAndCopy(const char* start, size_t length) {
    if (length == 0 || !start)
        return nullptr;
    StringPrivate* buffer = createNew(length);
    // The const on bytes is cast away only because this buffer was just created and no String
    // shares it yet.
    std::memcpy(const_cast<char*>(buffer->bytes), start, length);
    return buffer;
}

String String::copyInterned(const String& src) {
    StringPrivate* buffer = StringPrivate::createAndCopy(src.begin(), src.size());
    if (buffer) {
        // Set to 1 here because result.data is assigned without the adopting constructor; addRef
        // and delRef skip interned buffers, so the count stays 1 and the buffer is never released.
        buffer->refCount.store(1, std::memory_order_relaxed);
        buffer->interned = true;
    }
    String result;
    result.data = buffer;
    return result;
}

StringPrivate* StringPrivate::createAndLinkOnly(const char* loc, size_t length) {
    if (length == 0 || !loc)
        return nullptr;
    checkLength(length);
    // Only the record is allocated; bytes points at loc, which release never frees.
    StringPrivate* buffer = ::new (allocateRecord(sizeof(StringPrivate))) StringPrivate;
    buffer->refCount.store(0, std::memory_order_relaxed);
    buffer->length = static_cast<uint32_t>(length);
    buffer->interned = false;
    buffer->bytes = loc;
    return buffer;
}

void StringPrivate::release() noexcept {
    // Owning or linking, the record is the one block; linked text is never ours.
    this->~StringPrivate();
    deallocate(this);
}

// --- Factories -------------------------------------------------------------

String String::fromStaticCString(const char* src) {
    if (!src)
        return String();
    return String(StringPrivate::createAndLinkOnly(src, std::strlen(src)));
}

String String::copyFrom(const char* src, size_t length) {
    return String(StringPrivate::createAndCopy(src, length));
}

String String::copyFromCString(const char* src, size_t length) {
    return copyFrom(src, length);
}

String String::copyFromCString(const char* src) {
    if (!src)
        return String();
    return copyFrom(src, std::strlen(src));
}

String String::copyFrom(const char* src) {
    return copyFromCString(src);
}

String String::copyFrom(const std::string& src) {
    return copyFrom(src.data(), src.size());
}

String String::copyFrom(const std::vector<char>& src) {
    return copyFrom(src.data(), src.size());
}

String String::copyFromCharVector(const std::vector<char>& src) {
    return copyFrom(src);
}

String String::copyFrom(const boost::format& src) {
    return copyFrom(src.str());
}

// --- Reading ---------------------------------------------------------------

std::vector<char> String::toCharVector() const {
    return std::vector<char>(begin(), end());
}

char String::outOfRange(size_t idx) const noexcept {
    // Index size() is the terminator's position and returns zero silently; only reads further out
    // are reported.
    if (idx != size())
        std::fprintf(stderr, "String: index %zu read past the end of a %zu-character text\n", idx, size());
    return '\0';
}

// --- Building --------------------------------------------------------------

String String::operator+(const String& rhs) const {
    // An empty side returns the other operand, sharing its buffer rather than copying it. For
    // example, "ab" + "cde" allocates length 5 and copies 2 then 3 bytes.
    if (!data)
        return rhs;
    if (!rhs.data)
        return *this;
    const size_t leftLength = data->length;
    const size_t rightLength = rhs.data->length;
    StringPrivate* buffer = StringPrivate::createNew(leftLength + rightLength);
    char* out = const_cast<char*>(buffer->bytes);
    std::memcpy(out, data->bytes, leftLength);
    std::memcpy(out + leftLength, rhs.data->bytes, rightLength);
    return String(buffer);
}

ssize_t String::fixIndex(ssize_t idx) const noexcept {
    const ssize_t length = static_cast<ssize_t>(size());
    if (idx < 0) {
        // For a 5-character text: -2 becomes 3, -9 clamps to 0, and 7 clamps to 5.
        idx += length;
        if (idx < 0)
            idx = 0;
    } else if (idx > length) {
        idx = length;
    }
    return idx;
}

String String::slice(ssize_t first, ssize_t last) const {
    first = fixIndex(first);
    last = fixIndex(last);
    // The test first == size() also catches the empty string (size 0), so data is non-null below.
    // For example, slice(1, -1) of "hello" gives first 1, last 4, "ell".
    if (static_cast<size_t>(first) == size() || last <= first)
        return String();
    return String(StringPrivate::createAndCopy(data->bytes + first, static_cast<size_t>(last - first)));
}

// --- Comparing -------------------------------------------------------------

bool String::operator==(const String& rhs) const noexcept {
    // The same buffer, or two empty strings, is equal without reading any bytes.
    if (data == rhs.data)
        return true;
    if (!data || !rhs.data)
        return false;
    if (data->length != rhs.data->length)
        return false;
    return std::memcmp(data->bytes, rhs.data->bytes, data->length) == 0;
}

bool String::operator<(const String& rhs) const noexcept {
    // Nothing sorts before the empty string, and it sorts before any non-empty one.
    if (data == rhs.data || !rhs.data)
        return false;
    if (!data)
        return true;
    const uint32_t common = std::min(data->length, rhs.data->length);
    const int order = std::memcmp(data->bytes, rhs.data->bytes, common);  // unsigned bytes
    if (order != 0)
        return order < 0;
    // When the common bytes are equal, the shorter text comes first, so "ab" < "abc".
    return data->length < rhs.data->length;
}

bool String::startsWith(const String& rhs) const noexcept {
    if (!rhs.data)
        return true;
    if (!data || rhs.data->length > data->length)
        return false;
    return std::memcmp(data->bytes, rhs.data->bytes, rhs.data->length) == 0;
}

// --- Free functions --------------------------------------------------------

size_t hash_value(const String& str) noexcept {
    uint32_t seed = 0;
    for (char c : str) {
        // Each char is sign-extended, so byte 0xE9 contributes 0xFFFFFFE9 before Boost's
        // hash_combine step mixes it in.
        const uint32_t value = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
        seed ^= value + 0x9E3779B9u + (seed << 6) + (seed >> 2);
    }
    return seed;
}

std::ostream& operator<<(std::ostream& os, const IStringizable& rhs) {
    const String text = rhs.toString();
    // Empty text has a null begin(), so nothing is written for it.
    if (!text.empty())
        os.write(text.begin(), static_cast<std::streamsize>(text.size()));
    return os;
}
