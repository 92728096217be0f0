#pragma once
// TGTList: doubly linked list of small values (pointers, integers), one node per value.

#include <cstdint>
#include <new>

// Values are compared with ==; operations that find nothing return T{} (null, 0). Indexes are
// zero-based from the head.
template <typename T>
class TGTList {
public:
    struct Node {
        Node* previous = nullptr;
        Node* next = nullptr;
        T value{};
    };
    // Walk position: the node whose value GetNext returns next, null at the end.
    using Position = Node*;

    TGTList() = default;
    ~TGTList() { RemoveAll(); }
    TGTList(const TGTList&) = delete;
    TGTList& operator=(const TGTList&) = delete;

    // Each false when memory runs out (the list is unchanged).
    bool AddHead(T value);
    bool AddTail(T value);
    // Inserts so that the value ends up at index; an index at or below 0 adds at the head, one at
    // or past the count at the tail.
    bool InsertAt(std::int32_t index, T value);

    std::int32_t GetCount() const { return count_; }
    T GetHeadValue() const { return head_ != nullptr ? head_->value : T{}; }
    T GetTailValue() const { return tail_ != nullptr ? tail_->value : T{}; }
    // The value at index; T{} for a negative or too large index.
    T GetAt(std::int32_t index) const;
    // Index of the first node holding value, -1 when absent.
    std::int32_t IndexOf(T value) const;

    // The first node holding value, null when absent.
    Position FindPosition(T value) const;
    Position GetHeadPosition() const { return head_; }
    // Returns the value at position and moves it to the next node (null after the tail). The
    // node just returned may be removed without breaking the walk. A null position gives T{}.
    T GetNext(Position& position) const;
    // Replaces the value of a node and returns the old one (T{} for a null position).
    T SetAtPosition(Position position, T value);

    // Remove the first node holding value / the node at index / the given node; false when
    // there is no such node.
    bool Remove(T value);
    bool RemoveAt(std::int32_t index);
    bool RemoveAtPosition(Position position);
    void RemoveAll();

private:
    Node* NodeAt(std::int32_t index) const;
    bool LinkBefore(Node* successor, T value);

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    std::int32_t count_ = 0;
};

template <typename T>
bool TGTList<T>::AddHead(T value) {
    return LinkBefore(head_, value);
}

template <typename T>
bool TGTList<T>::AddTail(T value) {
    return LinkBefore(nullptr, value);
}

template <typename T>
bool TGTList<T>::InsertAt(std::int32_t index, T value) {
    return LinkBefore(index <= 0 ? head_ : NodeAt(index), value);
}

template <typename T>
T TGTList<T>::GetAt(std::int32_t index) const {
    const Node* node = NodeAt(index);
    return node != nullptr ? node->value : T{};
}

template <typename T>
std::int32_t TGTList<T>::IndexOf(T value) const {
    std::int32_t index = 0;
    for (const Node* node = head_; node != nullptr; node = node->next, ++index) {
        if (node->value == value) {
            return index;
        }
    }
    return -1;
}

template <typename T>
typename TGTList<T>::Position TGTList<T>::FindPosition(T value) const {
    for (Node* node = head_; node != nullptr; node = node->next) {
        if (node->value == value) {
            return node;
        }
    }
    return nullptr;
}

template <typename T>
T TGTList<T>::GetNext(Position& position) const {
    if (position == nullptr) {
        return T{};
    }
    const T value = position->value;
    position = position->next;
    return value;
}

template <typename T>
T TGTList<T>::SetAtPosition(Position position, T value) {
    if (position == nullptr) {
        return T{};
    }
    const T old = position->value;
    position->value = value;
    return old;
}

template <typename T>
bool TGTList<T>::Remove(T value) {
    return RemoveAtPosition(FindPosition(value));
}

template <typename T>
bool TGTList<T>::RemoveAt(std::int32_t index) {
    return RemoveAtPosition(NodeAt(index));
}

template <typename T>
bool TGTList<T>::RemoveAtPosition(Position position) {
    if (position == nullptr) {
        return false;
    }
    (position->previous != nullptr ? position->previous->next : head_) = position->next;
    (position->next != nullptr ? position->next->previous : tail_) = position->previous;
    delete position;
    --count_;
    return true;
}

template <typename T>
void TGTList<T>::RemoveAll() {
    Node* node = head_;
    while (node != nullptr) {
        Node* next = node->next;
        delete node;
        node = next;
    }
    head_ = nullptr;
    tail_ = nullptr;
    count_ = 0;
}

template <typename T>
typename TGTList<T>::Node* TGTList<T>::NodeAt(std::int32_t index) const {
    if (index < 0 || index >= count_) {
        return nullptr;
    }
    Node* node = head_;
    for (std::int32_t i = 0; i < index; ++i) {
        node = node->next;
    }
    return node;
}

// Links a new node in front of successor; a null successor appends at the tail.
template <typename T>
bool TGTList<T>::LinkBefore(Node* successor, T value) {
    Node* node = new (std::nothrow) Node();
    if (node == nullptr) {
        return false;
    }
    node->value = value;
    node->next = successor;
    node->previous = successor != nullptr ? successor->previous : tail_;
    (node->previous != nullptr ? node->previous->next : head_) = node;
    (successor != nullptr ? successor->previous : tail_) = node;
    ++count_;
    return true;
}
