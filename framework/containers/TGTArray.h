#pragma once
// TGTArray: sparse growable array of small values (pointers, integers, floats); 0 marks an empty slot.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

// Slots hold values of T; a slot equal to T{} (null, 0, 0.0) is empty. The array counts its
// non-empty slots and keeps the lowest empty slot, so holes may come and go anywhere.
template <typename T>
class TGTArray {
public:
    // Storage of capacity empty slots (none for 0); SetAtExtend grows by index + growStep.
    explicit TGTArray(std::uint32_t capacity = 0, std::uint16_t growStep = 8);
    ~TGTArray();
    TGTArray(const TGTArray&) = delete;
    TGTArray& operator=(const TGTArray&) = delete;

    // The value at index; empty when the index is not below the capacity.
    T GetAt(std::uint32_t index) const { return index < capacity_ ? storage_[index] : T{}; }
    // Address of a slot for in-place use, null when the index is not below the capacity. A value
    // written through it bypasses the counts, so only replace a value with a non-empty one.
    T* GetSlot(std::uint32_t index) { return index < capacity_ ? &storage_[index] : nullptr; }

    // Stores value at index; false when the index is not below the capacity. Storing an empty
    // value empties the slot.
    bool SetAt(std::uint32_t index, T value);
    // As SetAt, first growing the capacity to index + grow step when the index does not fit;
    // false when that growth fails or would pass the largest 32-bit capacity.
    bool SetAtExtend(std::uint32_t index, T value);
    // Appends value after the highest non-empty slot (never over a stored value, holes or not).
    bool Add(T value);
    // New storage of capacity slots keeping the first min(old, new) values; 0 frees everything.
    // False (array unchanged) when memory runs out.
    bool Resize(std::uint32_t capacity);

    // Empties a slot and returns what it held (empty when the index is out of range).
    T RemoveAt(std::uint32_t index);
    // Empties the highest non-empty slot and returns its value; empty when there is none.
    T RemoveLast();
    // Moves the values down in their order to fill every hole, then shrinks the capacity to the
    // number of values (the capacity stays when the smaller storage cannot be had).
    void Compact();
    // Empties every slot; the capacity stays.
    void RemoveAll();

    std::uint32_t GetCapacity() const { return capacity_; }
    // Number of non-empty slots.
    std::uint32_t GetCount() const { return used_; }
    // Lowest empty slot; the capacity when every slot is used.
    std::uint32_t GetLowestEmpty() const { return lowestEmpty_; }
    // One past the highest non-empty slot: walk [0, GetEnd()) to see every value.
    std::uint32_t GetEnd() const { return end_; }
    std::uint16_t GetGrowStep() const { return growStep_; }

private:
    static bool IsEmpty(const T& value) { return value == T{}; }
    std::uint32_t FindEmptyFrom(std::uint32_t index) const;
    std::uint32_t FindEndBelow(std::uint32_t end) const;
    void Recount();

    T* storage_ = nullptr;
    std::uint32_t capacity_ = 0;
    std::uint32_t lowestEmpty_ = 0;
    std::uint32_t used_ = 0;
    std::uint32_t end_ = 0;
    std::uint16_t growStep_ = 8;
};

template <typename T>
TGTArray<T>::TGTArray(std::uint32_t capacity, std::uint16_t growStep) : growStep_(growStep) {
    Resize(capacity);
}

template <typename T>
TGTArray<T>::~TGTArray() {
    delete[] storage_;
}

template <typename T>
bool TGTArray<T>::SetAt(std::uint32_t index, T value) {
    if (index >= capacity_) {
        return false;
    }
    const bool wasEmpty = IsEmpty(storage_[index]);
    const bool becomesEmpty = IsEmpty(value);
    storage_[index] = value;
    if (wasEmpty && !becomesEmpty) {
        ++used_;
        if (index == lowestEmpty_) {
            lowestEmpty_ = FindEmptyFrom(index + 1);
        }
        end_ = std::max(end_, index + 1);
    } else if (!wasEmpty && becomesEmpty) {
        --used_;
        lowestEmpty_ = std::min(lowestEmpty_, index);
        if (index + 1 == end_) {
            end_ = FindEndBelow(index);
        }
    }
    return true;
}

template <typename T>
bool TGTArray<T>::SetAtExtend(std::uint32_t index, T value) {
    if (index >= capacity_) {
        const std::uint64_t wanted = std::uint64_t{index} + growStep_;
        if (wanted > std::numeric_limits<std::uint32_t>::max() || !Resize(static_cast<std::uint32_t>(wanted))) {
            return false;
        }
    }
    return SetAt(index, value);
}

template <typename T>
bool TGTArray<T>::Add(T value) {
    return SetAtExtend(end_, value);
}

template <typename T>
bool TGTArray<T>::Resize(std::uint32_t capacity) {
    if (capacity == capacity_) {
        return true;
    }
    T* fresh = nullptr;
    if (capacity > 0) {
        fresh = new (std::nothrow) T[capacity]();
        if (fresh == nullptr) {
            return false;
        }
        std::copy_n(storage_, std::min(capacity, capacity_), fresh);
    }
    delete[] storage_;
    storage_ = fresh;
    capacity_ = capacity;
    Recount();
    return true;
}

template <typename T>
T TGTArray<T>::RemoveAt(std::uint32_t index) {
    if (index >= capacity_) {
        return T{};
    }
    const T old = storage_[index];
    SetAt(index, T{});
    return old;
}

template <typename T>
T TGTArray<T>::RemoveLast() {
    return end_ == 0 ? T{} : RemoveAt(end_ - 1);
}

template <typename T>
void TGTArray<T>::Compact() {
    std::uint32_t write = 0;
    for (std::uint32_t read = 0; read < end_; ++read) {
        if (!IsEmpty(storage_[read])) {
            storage_[write++] = storage_[read];
        }
    }
    std::fill(storage_ + write, storage_ + end_, T{});
    end_ = used_;
    lowestEmpty_ = used_;
    Resize(used_);
}

template <typename T>
void TGTArray<T>::RemoveAll() {
    std::fill(storage_, storage_ + capacity_, T{});
    lowestEmpty_ = 0;
    used_ = 0;
    end_ = 0;
}

template <typename T>
std::uint32_t TGTArray<T>::FindEmptyFrom(std::uint32_t index) const {
    while (index < capacity_ && !IsEmpty(storage_[index])) {
        ++index;
    }
    return index;
}

template <typename T>
std::uint32_t TGTArray<T>::FindEndBelow(std::uint32_t end) const {
    while (end > 0 && IsEmpty(storage_[end - 1])) {
        --end;
    }
    return end;
}

template <typename T>
void TGTArray<T>::Recount() {
    used_ = static_cast<std::uint32_t>(
        std::count_if(storage_, storage_ + capacity_, [](const T& v) { return !IsEmpty(v); }));
    lowestEmpty_ = FindEmptyFrom(0);
    end_ = FindEndBelow(capacity_);
}
