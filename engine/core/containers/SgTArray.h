#pragma once
// The engine's growable array of values or pointers whose slots may be empty ("null").
//
// It keeps a capacity, a grow-by step, the used size (one past the highest index ever filled and
// not cut back) and the count of non-null entries. Slots at and beyond the used size are always
// null. An element is null when it converts to false (null pointers, SgPointer holding nothing,
// zero numbers) or, for types without that conversion, when it equals a default-made value.
// Elements with counted references (SgPointer) add and release their references themselves.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

template <class T>
class SgTArray {
public:
    // Result of the index-returning operations when nothing was stored.
    static constexpr std::uint32_t NO_INDEX = 0xFFFFFFFFu;

    // An array with room for `capacity` elements that grows by `growBy` (never below 1, so growth
    // always makes room for the index asked for).
    explicit SgTArray(std::uint32_t capacity = 1, std::uint32_t growBy = 1)
        : storage_(std::make_unique<T[]>(capacity)), capacity_(capacity), growBy_(std::max<std::uint32_t>(growBy, 1)) {}
    SgTArray(const SgTArray&) = delete;
    SgTArray& operator=(const SgTArray&) = delete;
    SgTArray(SgTArray&& other) noexcept { Swap(other); }
    SgTArray& operator=(SgTArray&& other) noexcept {
        SgTArray moved(std::move(other));
        Swap(moved);
        return *this;
    }

    std::uint32_t GetCapacity() const { return capacity_; }
    // One past the highest index ever filled and not cut back.
    std::uint32_t GetSize() const { return size_; }
    // Number of non-null elements.
    std::uint32_t GetEffectiveSize() const { return nonNull_; }
    std::uint32_t GetGrowBy() const { return growBy_; }
    // Sets the grow-by step; 0 is taken as 1.
    void SetGrowBy(std::uint32_t growBy) { growBy_ = std::max<std::uint32_t>(growBy, 1); }

    // The element at the index; a null element for an index not below the used size.
    const T& GetAt(std::uint32_t index) const { return index < size_ ? storage_[index] : Null(); }
    // The used slots [0, size), empty ones included.
    std::span<const T> GetElements() const { return {storage_.get(), size_}; }

    // Stores the element at an index below the capacity, keeping size and count; an index at or
    // beyond the capacity changes nothing (the element is dropped). Storing beyond the used size
    // makes the used size index + 1, even for a null element.
    void SetElement(std::uint32_t index, T element) {
        if (index >= capacity_) {
            return;
        }
        const bool wasNull = IsNull(storage_[index]);
        const bool isNull = IsNull(element);
        if (index >= size_) {
            size_ = index + 1;
        }
        if (wasNull && !isNull) {
            ++nonNull_;
        } else if (!wasNull && isNull) {
            --nonNull_;
        }
        storage_[index] = std::move(element);
    }

    // Stores the element at any index, first growing the capacity to index + grow-by when the index
    // is at or beyond it; returns the element that was there (null beyond the used size). An index
    // whose growth would pass the largest 32-bit size changes nothing and returns null.
    T SetAt(std::uint32_t index, T element) {
        if (index >= capacity_ && !Grow(std::uint64_t{index} + growBy_)) {
            return T{};
        }
        T previous = index < size_ ? std::exchange(storage_[index], T{}) : T{};
        if (!IsNull(previous)) {
            --nonNull_;  // the slot is null for the moment
        }
        SetElement(index, std::move(element));
        return previous;
    }

    // Appends at the used size, growing the capacity by the grow-by step when full; returns the
    // index, or NO_INDEX when the array cannot grow any further.
    std::uint32_t Add(T element) {
        if (size_ >= capacity_ && !Grow(std::uint64_t{size_} + growBy_)) {
            return NO_INDEX;
        }
        const std::uint32_t index = size_;
        SetElement(index, std::move(element));
        return index;
    }

    // Puts a non-null element in the first null slot below the used size, else appends it; returns
    // its index. A null element is stored nowhere and gives NO_INDEX.
    std::uint32_t InsertAtFirstFree(T element) {
        if (IsNull(element)) {
            return NO_INDEX;
        }
        for (std::uint32_t i = 0; i < size_; ++i) {
            if (IsNull(storage_[i])) {
                SetElement(i, std::move(element));
                return i;
            }
        }
        return Add(std::move(element));
    }

    // Takes the element out of its slot and returns it, leaving the slot null. The non-null count
    // drops when the element was non-null; the used size drops by one only when the index was the
    // last used one. An index at or beyond the used size returns null and changes nothing.
    T RemoveAt(std::uint32_t index) {
        if (index >= size_) {
            return T{};
        }
        T element = std::exchange(storage_[index], T{});
        if (!IsNull(element)) {
            --nonNull_;
        }
        if (index + 1 == size_) {
            --size_;
        }
        return element;
    }

    // Empties every slot; the used size and the count become 0, the capacity stays.
    void RemoveAll() {
        for (std::uint32_t i = 0; i < size_; ++i) {
            storage_[i] = T{};
        }
        size_ = 0;
        nonNull_ = 0;
    }

    // Changes the capacity (nothing when unchanged). Shrinking below the used size empties the
    // slots from the new capacity up and cuts the used size to it.
    void SetCapacity(std::uint32_t capacity) {
        if (capacity == capacity_) {
            return;
        }
        while (size_ > capacity) {
            RemoveAt(size_ - 1);
        }
        auto storage = std::make_unique<T[]>(capacity);
        for (std::uint32_t i = 0; i < size_; ++i) {
            storage[i] = std::move(storage_[i]);
        }
        storage_ = std::move(storage);
        capacity_ = capacity;
    }

private:
    static bool IsNull(const T& element) {
        if constexpr (requires { static_cast<bool>(element); }) {
            return !static_cast<bool>(element);
        } else {
            return element == T{};
        }
    }

    static const T& Null() {
        static const T null{};
        return null;
    }

    bool Grow(std::uint64_t capacity) {
        if (capacity > 0xFFFFFFFFu) {
            return false;
        }
        SetCapacity(static_cast<std::uint32_t>(capacity));
        return true;
    }

    void Swap(SgTArray& other) noexcept {
        std::swap(storage_, other.storage_);
        std::swap(capacity_, other.capacity_);
        std::swap(size_, other.size_);
        std::swap(nonNull_, other.nonNull_);
        std::swap(growBy_, other.growBy_);
    }

    std::unique_ptr<T[]> storage_;
    std::uint32_t capacity_ = 0;
    std::uint32_t size_ = 0;
    std::uint32_t nonNull_ = 0;
    std::uint32_t growBy_ = 1;
};
