#pragma once
// Singly linked list of counted references whose first entry is embedded in the owner; further
// entries are heap records. Used for lists that are usually short, such as an object's properties.

#include <cstddef>
#include <iterator>

#include "engine/core/object/SgPointer.h"

template <class T>
class SgPointerList {
    struct Entry {
        SgPointer<T> object;
        Entry* next = nullptr;
    };

public:
    SgPointerList() = default;
    SgPointerList(const SgPointerList&) = delete;
    SgPointerList& operator=(const SgPointerList&) = delete;
    ~SgPointerList() { RemoveAll(); }

    // Puts `object` first; a null object is ignored. The list keeps its own reference.
    void AddHead(SgPointer<T> object) {
        if (!object) {
            return;
        }
        if (head_.object) {
            auto* entry = new Entry{std::move(head_.object), head_.next};
            head_.next = entry;
        }
        head_.object = std::move(object);
    }

    // Removes the first entry that holds `object` and releases its reference; false when the
    // object is not in the list.
    bool Remove(const T* object) {
        if (object == nullptr || !head_.object) {
            return false;
        }
        if (head_.object.Get() == object) {
            Entry* second = head_.next;
            if (second != nullptr) {
                head_.object = std::move(second->object);
                head_.next = second->next;
                delete second;
            } else {
                head_.object = nullptr;
            }
            return true;
        }
        for (Entry* previous = &head_; previous->next != nullptr; previous = previous->next) {
            Entry* entry = previous->next;
            if (entry->object.Get() == object) {
                previous->next = entry->next;
                delete entry;
                return true;
            }
        }
        return false;
    }

    // Releases every entry.
    void RemoveAll() {
        Entry* entry = head_.next;
        head_.next = nullptr;
        while (entry != nullptr) {
            Entry* next = entry->next;
            delete entry;
            entry = next;
        }
        head_.object = nullptr;
    }

    bool IsEmpty() const { return !head_.object; }
    std::size_t GetCount() const {
        std::size_t count = 0;
        for (auto it = begin(); it != end(); ++it) {
            ++count;
        }
        return count;
    }

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T* const*;
        using reference = T*;

        Iterator() = default;
        explicit Iterator(const Entry* entry) : entry_(entry) {}
        T* operator*() const { return entry_->object.Get(); }
        Iterator& operator++() {
            entry_ = entry_->next;
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const Iterator& other) const = default;

    private:
        const Entry* entry_ = nullptr;
    };

    // Iteration from the first entry; an empty list has no entries.
    Iterator begin() const { return Iterator(head_.object ? &head_ : nullptr); }
    Iterator end() const { return Iterator(nullptr); }

private:
    Entry head_;
};
