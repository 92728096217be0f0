#pragma once
// The engine's doubly linked list of elements (usually plain pointers, which it does not own).
//
// Nodes {element, next, previous} come from the list's free chain; when the chain is empty one
// block of `blockSize` nodes is allocated and becomes the chain. Removed nodes go back to the chain,
// so a list that shrinks and grows again reuses its blocks; blocks are freed only by Clear and by
// the destructor.

#include <algorithm>
#include <cstdint>
#include <utility>

template <class T>
class SgTLinkList {
    struct Node {
        T element{};
        Node* next = nullptr;
        Node* previous = nullptr;
    };

public:
    // An opaque place in the list; null means "none" (past either end).
    using Position = Node*;

    // A list whose node blocks hold `blockSize` nodes each (0 is taken as 1).
    explicit SgTLinkList(std::uint32_t blockSize = 8) : blockSize_(std::max<std::uint32_t>(blockSize, 1)) {}
    ~SgTLinkList() { Clear(); }
    SgTLinkList(const SgTLinkList&) = delete;
    SgTLinkList& operator=(const SgTLinkList&) = delete;

    std::uint32_t GetSize() const { return size_; }
    bool IsEmpty() const { return size_ == 0; }
    std::uint32_t GetBlockSize() const { return blockSize_; }
    // Node blocks currently allocated (they stay until Clear).
    std::uint32_t GetBlockCount() const { return blockCount_; }

    // Inserting; each returns the position of the new element.
    Position AddHead(T element) { return Link(NewNode(std::move(element)), nullptr, head_); }
    Position AddTail(T element) { return Link(NewNode(std::move(element)), tail_, nullptr); }
    // Before / after an existing position; a null position means the tail / the head respectively.
    Position InsertBefore(Position pos, T element) {
        return pos == nullptr ? AddTail(std::move(element)) : Link(NewNode(std::move(element)), pos->previous, pos);
    }
    Position InsertAfter(Position pos, T element) {
        return pos == nullptr ? AddHead(std::move(element)) : Link(NewNode(std::move(element)), pos, pos->next);
    }

    // Walking: the position of the first / last element (null when empty). GetNext and GetPrev
    // return the element at `pos` and move `pos` to the following / preceding node (null at the end).
    Position GetHeadPos() const { return head_; }
    Position GetTailPos() const { return tail_; }
    T GetNext(Position& pos) const {
        Node* node = std::exchange(pos, pos->next);
        return node->element;
    }
    T GetPrev(Position& pos) const {
        Node* node = std::exchange(pos, pos->previous);
        return node->element;
    }
    T GetAt(Position pos) const { return pos->element; }
    // The first / last element, or a null element when the list is empty.
    T GetHead() const { return head_ != nullptr ? head_->element : T{}; }
    T GetTail() const { return tail_ != nullptr ? tail_->element : T{}; }

    // The first position at or after `start` (the head when null) holding an element equal to
    // `element`, or null.
    Position FindPos(const T& element, Position start = nullptr) const {
        for (Node* node = start != nullptr ? start : head_; node != nullptr; node = node->next) {
            if (node->element == element) {
                return node;
            }
        }
        return nullptr;
    }

    // Unlinks the node at `pos` (which must belong to this list) and returns its element; the node
    // goes back to the free chain.
    T RemovePos(Position pos) {
        (pos->previous != nullptr ? pos->previous->next : head_) = pos->next;
        (pos->next != nullptr ? pos->next->previous : tail_) = pos->previous;
        --size_;
        T element = std::exchange(pos->element, T{});
        pos->previous = nullptr;
        pos->next = free_;
        free_ = pos;
        return element;
    }
    // Removes the first element equal to `element`; false when there is none.
    bool Remove(const T& element) {
        Node* node = FindPos(element);
        if (node == nullptr) {
            return false;
        }
        RemovePos(node);
        return true;
    }
    // Remove and return the first / last element; a null element when the list is empty.
    T RemoveHead() { return head_ != nullptr ? RemovePos(head_) : T{}; }
    T RemoveTail() { return tail_ != nullptr ? RemovePos(tail_) : T{}; }

    // Empties the list, keeping the node blocks for later inserts. Elements are not released.
    void RemoveAll() {
        while (head_ != nullptr) {
            RemovePos(head_);
        }
    }

    // Empties the list and frees every node block. Elements are not released.
    void Clear() {
        while (blocks_ != nullptr) {
            Block* block = std::exchange(blocks_, blocks_->previous);
            delete[] block->nodes;
            delete block;
        }
        head_ = tail_ = free_ = nullptr;
        size_ = 0;
        blockCount_ = 0;
    }

    // Calls visit(element) for each element from head to tail; the callback must not change the list.
    template <class Visit>
    void ForEach(Visit&& visit) const {
        for (Node* node = head_; node != nullptr; node = node->next) {
            visit(node->element);
        }
    }

private:
    struct Block {
        Block* previous;  // the block allocated before this one, or null
        Node* nodes;
    };

    Node* NewNode(T element) {
        if (free_ == nullptr) {
            AddBlock();
        }
        Node* node = std::exchange(free_, free_->next);
        node->element = std::move(element);
        node->next = node->previous = nullptr;
        return node;
    }

    void AddBlock() {
        Node* nodes = new Node[blockSize_];
        for (std::uint32_t i = 0; i + 1 < blockSize_; ++i) {
            nodes[i].next = &nodes[i + 1];
        }
        nodes[blockSize_ - 1].next = free_;
        free_ = nodes;
        blocks_ = new Block{blocks_, nodes};
        ++blockCount_;
    }

    Position Link(Node* node, Node* previous, Node* next) {
        node->previous = previous;
        node->next = next;
        (previous != nullptr ? previous->next : head_) = node;
        (next != nullptr ? next->previous : tail_) = node;
        ++size_;
        return node;
    }

    const std::uint32_t blockSize_;
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    Node* free_ = nullptr;
    Block* blocks_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t blockCount_ = 0;
};
