#pragma once

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

// A bounded sequence: at most capacity() elements, in a fixed block that is
// never reallocated after set_capacity. Adding to a full ring drops the
// element at the other end. Index 0 is the front.
template <class T>
class RingBuffer {
public:
    explicit RingBuffer(size_t capacity = 0) : slots(capacity), cap(capacity) {}
    RingBuffer(const RingBuffer&) = default;
    RingBuffer& operator=(const RingBuffer&) = default;
    // A ring moved from is empty, with capacity 0.
    RingBuffer(RingBuffer&& rhs) noexcept
        : slots(std::move(rhs.slots)),
          cap(std::exchange(rhs.cap, 0)),
          first(std::exchange(rhs.first, 0)),
          count(std::exchange(rhs.count, 0)) {}
    RingBuffer& operator=(RingBuffer&& rhs) noexcept {
        if (this != &rhs) {
            slots = std::move(rhs.slots);
            rhs.slots.clear();
            cap = std::exchange(rhs.cap, 0);
            first = std::exchange(rhs.first, 0);
            count = std::exchange(rhs.count, 0);
        }
        return *this;
    }

    size_t size() const noexcept { return count; }
    size_t capacity() const noexcept { return cap; }
    bool empty() const noexcept { return count == 0; }
    bool full() const noexcept { return count == cap; }

    // Drops every element and takes the new capacity.
    void set_capacity(size_t capacity) {
        std::vector<T>(capacity).swap(slots);
        cap = capacity;
        first = 0;
        count = 0;
    }
    void clear() {
        for (size_t i = 0; i < count; ++i)
            (*this)[i] = T();
        first = 0;
        count = 0;
    }

    T& operator[](size_t i) noexcept { return slots[wrapOnce(first + i)]; }
    const T& operator[](size_t i) const noexcept { return slots[wrapOnce(first + i)]; }
    T& front() noexcept { return (*this)[0]; }
    const T& front() const noexcept { return (*this)[0]; }
    T& back() noexcept { return (*this)[count - 1]; }
    const T& back() const noexcept { return (*this)[count - 1]; }

    // At the back; a full ring drops its front. Nothing happens at capacity 0.
    void push_back(T value) {
        if (cap == 0)
            return;
        if (full()) {
            slots[first] = std::move(value);
            first = wrapOnce(first + 1);
            return;
        }
        slots[wrapOnce(first + count)] = std::move(value);
        ++count;
    }
    // At the front; a full ring drops its back. Nothing happens at capacity 0.
    void push_front(T value) {
        if (cap == 0)
            return;
        first = before(first);
        slots[first] = std::move(value);
        if (count < cap)
            ++count;
    }
    // A full ring's back element moved to the front, to be overwritten in
    // place (no element is constructed or destroyed).
    T& recycle_back_to_front() noexcept {
        first = before(first);
        return slots[first];
    }

    // Asks the processor to fetch, for writing, the element `k` places from
    // the back: in a full ring, the one that the k-th next push_front or
    // recycle_back_to_front reuses. A ring larger than the caches would
    // otherwise wait for that memory on every reuse. Changes nothing.
    void prefetch_back(size_t k) const noexcept {
        if (k < count) {
            const char* p = reinterpret_cast<const char*>(&(*this)[count - 1 - k]);
            __builtin_prefetch(p, 1);
            __builtin_prefetch(p + sizeof(T) - 1, 1);
        }
    }

    template <class Ring, class Value>
    class basic_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        basic_iterator() = default;
        basic_iterator(Ring* ring, size_t index) : ring(ring), index(index) {}
        reference operator*() const { return (*ring)[index]; }
        pointer operator->() const { return &(*ring)[index]; }
        reference operator[](difference_type n) const { return (*ring)[index + n]; }
        basic_iterator& operator++() {
            ++index;
            return *this;
        }
        basic_iterator operator++(int) {
            basic_iterator old = *this;
            ++index;
            return old;
        }
        basic_iterator& operator--() {
            --index;
            return *this;
        }
        basic_iterator& operator+=(difference_type n) {
            index += n;
            return *this;
        }
        basic_iterator& operator-=(difference_type n) {
            index -= n;
            return *this;
        }
        friend basic_iterator operator+(basic_iterator it, difference_type n) { return it += n; }
        friend basic_iterator operator-(basic_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const basic_iterator& a, const basic_iterator& b) {
            return static_cast<difference_type>(a.index) - static_cast<difference_type>(b.index);
        }
        friend bool operator==(const basic_iterator& a, const basic_iterator& b) { return a.index == b.index; }
        friend bool operator!=(const basic_iterator& a, const basic_iterator& b) { return a.index != b.index; }
        friend bool operator<(const basic_iterator& a, const basic_iterator& b) { return a.index < b.index; }

    private:
        Ring* ring = nullptr;
        size_t index = 0;
    };
    using iterator = basic_iterator<RingBuffer, T>;
    using const_iterator = basic_iterator<const RingBuffer, const T>;

    iterator begin() noexcept { return iterator(this, 0); }
    iterator end() noexcept { return iterator(this, count); }
    const_iterator begin() const noexcept { return const_iterator(this, 0); }
    const_iterator end() const noexcept { return const_iterator(this, count); }

private:
    // A position below twice the capacity, brought into the block. Every
    // caller's position is `first` plus less than the capacity, so one
    // subtraction does (no division on the recording paths).
    size_t wrapOnce(size_t i) const noexcept { return i >= cap ? i - cap : i; }
    // The slot before `i`, wrapping from the first to the last.
    size_t before(size_t i) const noexcept { return i == 0 ? cap - 1 : i - 1; }

    std::vector<T> slots;
    // slots.size(), kept apart: the vector answers it by dividing its length
    // in bytes by the element's size, on every index computed.
    size_t cap = 0;
    size_t first = 0;
    size_t count = 0;
};
