#pragma once
// Checked, buffered reads over a byte stream for the image readers: every read says whether all
// its bytes arrived, and blocks whose size a file field states are gathered as their bytes arrive,
// so that a short or lying file costs no more memory than it holds.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

class SgByteStream;

class SgReaderByteSource {
public:
    // Bytes read in one piece. Growing it leaves the new bytes unset, since they are read over at
    // once (clearing megabytes first would cost as much as reading them).
    template <class T>
    struct UnsetAllocator : std::allocator<T> {
        template <class U, class... Arguments>
        void construct(U* place, Arguments&&... arguments) {
            if constexpr (sizeof...(Arguments) == 0) {
                ::new (static_cast<void*>(place)) U;
            } else {
                ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
            }
        }
    };
    using Block = std::vector<std::uint8_t, UnsetAllocator<std::uint8_t>>;

    // Largest step by which a block grows ahead of the bytes that arrived: the most memory a read
    // may take on a file's word alone.
    static constexpr std::size_t kBlockChunk = std::size_t{4} << 20;

    // Reads from `input`, which must outlive the source. Bytes are taken from the stream in chunks
    // ahead of need, so the stream's position afterwards is not defined.
    explicit SgReaderByteSource(SgByteStream& input);
    SgReaderByteSource(const SgReaderByteSource&) = delete;
    SgReaderByteSource& operator=(const SgReaderByteSource&) = delete;

    // Copies `count` bytes; false when fewer were left (the ones that came are copied). Once the
    // buffer is used up, a read of a buffer's worth or more goes straight from the stream.
    bool Read(void* destination, std::size_t count);
    // Passes over `count` bytes; false when fewer were left.
    bool Skip(std::uint64_t count);
    // One byte; false at the end of the data.
    bool ReadByte(std::uint8_t& value) {
        if (next_ == end_ && !Refill()) {
            return false;
        }
        value = buffer_[next_++];
        return true;
    }

    // Fixed-width numbers; false (value 0) when the bytes are not all there.
    bool ReadU16LE(std::uint16_t& value);
    bool ReadU32LE(std::uint32_t& value);
    bool ReadI32LE(std::int32_t& value);
    bool ReadU16BE(std::uint16_t& value);
    bool ReadU32BE(std::uint32_t& value);

    // Replaces `block` by the next `count` bytes, or by as many as there are: the block grows as
    // the bytes come (never ahead of them by more than one chunk). Returns the number of bytes read.
    std::uint64_t ReadBlock(std::uint64_t count, Block& block);

    // Bytes consumed since the source was made.
    std::uint64_t GetPosition() const { return consumed_ + next_; }

private:
    // Starts a new buffer from the stream; false when it delivers nothing.
    bool Refill();
    // With the buffer used up: `count` bytes from the stream into `out`; false when fewer came.
    bool ReadDirect(std::uint8_t* out, std::size_t count);

    static constexpr std::size_t kBufferSize = 16384;

    SgByteStream& input_;
    std::vector<std::uint8_t> buffer_;
    std::size_t next_ = 0;
    std::size_t end_ = 0;
    // Bytes of the buffers before the current one, and of reads that went past the buffer.
    std::uint64_t consumed_ = 0;
    bool exhausted_ = false;
};
