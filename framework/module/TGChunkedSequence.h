#pragma once
// TGChunkedSequence: an append-only sequence stored in fixed-size chunks, so appending never
// moves what is already stored.

#include <cstdint>
#include <new>

template <typename T>
class TGChunkedSequence {
public:
    // A chunk size below 1 becomes 14.
    explicit TGChunkedSequence(std::int32_t chunkSize) : chunkSize_(chunkSize < 1 ? 14 : chunkSize) {}
    ~TGChunkedSequence() { Clear(); }
    TGChunkedSequence(const TGChunkedSequence&) = delete;
    TGChunkedSequence& operator=(const TGChunkedSequence&) = delete;

    // Stores the value after the last one; a new chunk is linked when the last one is full.
    // False when that chunk cannot be allocated.
    bool Append(const T& value) {
        const std::uint32_t slot = count_ % static_cast<std::uint32_t>(chunkSize_);
        if (slot == 0) {
            Chunk* chunk = NewChunk();
            if (chunk == nullptr) {
                return false;
            }
            (last_ != nullptr ? last_->next : first_) = chunk;
            last_ = chunk;
        }
        last_->values[slot] = value;
        ++count_;
        return true;
    }
    std::uint32_t GetCount() const { return count_; }
    std::int32_t GetChunkSize() const { return chunkSize_; }
    // The value at index; T{} outside 0 to count - 1.
    T GetAt(std::uint32_t index) const {
        if (index >= count_) {
            return T{};
        }
        const Chunk* chunk = first_;
        for (std::uint32_t skip = index / static_cast<std::uint32_t>(chunkSize_); skip > 0; --skip) {
            chunk = chunk->next;
        }
        return chunk->values[index % static_cast<std::uint32_t>(chunkSize_)];
    }
    // Frees every chunk.
    void Clear() {
        while (first_ != nullptr) {
            Chunk* next = first_->next;
            delete[] first_->values;
            delete first_;
            first_ = next;
        }
        last_ = nullptr;
        count_ = 0;
    }

private:
    struct Chunk {
        T* values = nullptr;
        Chunk* next = nullptr;
    };

    Chunk* NewChunk() const {
        auto* chunk = new (std::nothrow) Chunk();
        if (chunk == nullptr) {
            return nullptr;
        }
        chunk->values = new (std::nothrow) T[static_cast<std::size_t>(chunkSize_)]();
        if (chunk->values == nullptr) {
            delete chunk;
            return nullptr;
        }
        return chunk;
    }

    std::int32_t chunkSize_;
    Chunk* first_ = nullptr;
    Chunk* last_ = nullptr;
    std::uint32_t count_ = 0;
};
