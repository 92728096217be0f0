#pragma once
// TGBufferStream: a stream over a memory buffer, either on its own or in front of an inner stream
// that it owns (a read buffer refilled from it, or a write buffer emptied into it).

#include <cstdint>

#include "framework/files/TGStream.h"

class TGBufferStream : public TGStream {
public:
    // Directions.
    enum : int32_t {
        DIRECTION_READ = 0,
        DIRECTION_WRITE = 1,
        // A memory copy that may be read and written; at Close it is never written to an inner stream.
        DIRECTION_READ_WRITE = 2,
    };

    // Over a caller's buffer of `size` bytes, or over a new buffer of `size` bytes when `buffer` is
    // null. No inner stream. An owned caller's buffer (`owns`) must come from TGMalloc; it is freed
    // with TGFree.
    TGBufferStream(int32_t size, void* buffer, int32_t direction, bool owns);
    // In front of `inner` (owned from now on), with a new buffer of `size` bytes.
    TGBufferStream(TGStream* inner, int32_t size, int32_t direction);
    // In front of `inner` (owned from now on), over a caller's buffer (owned when `owns`).
    TGBufferStream(TGStream* inner, void* buffer, int32_t size, int32_t direction, bool owns);
    // Close, then the inner stream is deleted.
    ~TGBufferStream() override;

    // Without an inner stream: the bytes left between the position and the end of the data.
    // With one: the inner stream's size.
    int32_t GetSize() override;
    // The position has reached the end of the data and the inner stream has nothing more.
    bool IsAtEnd() override;
    // Without an inner stream the position in the buffer (after writing: the bytes written).
    // With one, the position in the inner stream's data of the next byte to read or write.
    int32_t Tell() override;
    // Without an inner stream: ORIGIN_BEGIN and ORIGIN_CURRENT must land inside the data (0 up to
    // data end - 1); ORIGIN_END counts `offset` (0 up to data end) back from the end. With an inner
    // stream only read buffers seek: inside the buffered window by moving the position, elsewhere
    // through the inner stream and a refill. Failures set STATE_SEEK_FAILED.
    bool Seek(int32_t offset, int32_t origin) override;
    // Copies from the buffer, refilling it from the inner stream while that has more. Write
    // buffers give 0 and STATE_WRONG_DIRECTION; running out of data gives STATE_END_OF_DATA.
    int32_t Read(void* buffer, int32_t count) override;
    // Copies into the buffer; a full buffer goes to the inner stream and the position starts again
    // at 0. Without an inner stream what does not fit is refused with STATE_OVERFLOW. Read
    // buffers give 0 and STATE_WRONG_DIRECTION.
    int32_t Write(const void* buffer, int32_t count) override;
    // Writes pending bytes to the inner stream and returns its Flush; false when there is no inner
    // stream or nothing is pending.
    bool Flush() override;
    // A write buffer hands its pending bytes to the inner stream; then the inner stream is closed,
    // the name cleared and an owned buffer freed. The stream holds no data afterwards.
    void Close() override;

    // (Re)opens over a caller's buffer or a new one of `size` bytes (none below 1). The data end is
    // `size` for a caller's buffer or a writable direction, else 0 (a read buffer in front of an
    // inner stream starts empty). False with STATE_OUT_OF_MEMORY when the buffer cannot be had.
    bool Open(int32_t size, void* buffer, int32_t direction, bool owns);
    // Reads up to a buffer's worth from the inner stream; the position starts again at 0.
    void Refill();

    int32_t GetDirection() const { return direction_; }
    int32_t GetCapacity() const { return capacity_; }

private:
    int32_t BytesBuffered() const { return dataEnd_ > position_ ? dataEnd_ - position_ : 0; }
    bool SeekAlone(int32_t offset, int32_t origin);
    bool SeekThroughInner(int32_t offset, int32_t origin);
    bool HandPendingToInner();

    unsigned char* buffer_ = nullptr;
    int32_t direction_ = DIRECTION_READ;
    bool ownsBuffer_ = false;
    int32_t position_ = 0;
    int32_t absolutePosition_ = 0;  // where the buffer's first byte lies in the inner stream's data
    int32_t dataEnd_ = 0;
    int32_t capacity_ = 0;
    bool innerExhausted_ = true;
};
