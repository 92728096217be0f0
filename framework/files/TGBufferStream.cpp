/*
 * Runs one memory buffer either on its own or in front of an inner stream. position_ is the next
 * byte in the buffer, dataEnd_ the end of readable data or of writable space, and
 * absolutePosition_ where the buffer's first byte lies in the inner data. Read drains this window
 * and calls Refill for the next one; Write fills it and HandPendingToInner empties it into the
 * inner stream. Tell and Seek translate positions through the same fields.
 */
#include "framework/files/TGBufferStream.h"

#include <algorithm>
#include <cstring>

#include "framework/memory/TGMemory.h"

TGBufferStream::TGBufferStream(int32_t size, void* buffer, int32_t direction, bool owns) {
    Open(size, buffer, direction, owns);
}

TGBufferStream::TGBufferStream(TGStream* inner, int32_t size, int32_t direction) : TGStream(inner) {
    Open(size, nullptr, direction, true);
}

TGBufferStream::TGBufferStream(TGStream* inner, void* buffer, int32_t size, int32_t direction, bool owns)
    : TGStream(inner) {
    Open(size, buffer, direction, owns);
}

TGBufferStream::~TGBufferStream() {
    // Qualified so this class's Close runs during destruction; it hands pending write bytes to the
    // inner stream before that stream is deleted.
    TGBufferStream::Close();
    delete GetInner();
}

bool TGBufferStream::Open(int32_t size, void* buffer, int32_t direction, bool owns) {
    // Reopening first runs Close, so pending write bytes reach the inner stream and an owned old
    // buffer is freed.
    if (buffer_ != nullptr) {
        Close();
    }
    direction_ = direction;
    if (buffer != nullptr) {
        buffer_ = static_cast<unsigned char*>(buffer);
        ownsBuffer_ = owns;
    } else if (size >= 1) {
        buffer_ = static_cast<unsigned char*>(TGMalloc(static_cast<size_t>(size)));
        if (buffer_ == nullptr) {
            SetError(STATE_OUT_OF_MEMORY);
            return false;
        }
        ownsBuffer_ = true;
    } else {
        ownsBuffer_ = false;
    }
    capacity_ = buffer_ != nullptr ? std::max(size, 0) : 0;
    // A read buffer in front of an inner stream starts empty, even over a caller's (pooled) buffer:
    // whatever that buffer holds is not the inner stream's data.
    const bool emptyUntilRefilled = direction_ == DIRECTION_READ && (GetInner() != nullptr || buffer == nullptr);
    dataEnd_ = emptyUntilRefilled ? 0 : capacity_;
    position_ = 0;
    absolutePosition_ = 0;
    // With no inner stream there is never more to fetch, so reads stop at dataEnd_.
    innerExhausted_ = GetInner() == nullptr || GetInner()->IsAtEnd();
    return true;
}

void TGBufferStream::Refill() {
    TGStream* inner = GetInner();
    if (inner == nullptr) {
        innerExhausted_ = true;
        return;
    }
    const int32_t got = capacity_ > 0 ? std::clamp(inner->Read(buffer_, capacity_), 0, capacity_) : 0;
    dataEnd_ = got;
    position_ = 0;
    const int32_t innerPosition = inner->Tell();
    // The inner stream now stands just past the bytes read: landing at 1536 after reading 512 puts
    // the buffer's first byte at 1024. -1 marks an unknown start and turns off in-window seeks.
    absolutePosition_ = innerPosition >= 0 ? innerPosition - got : -1;
    innerExhausted_ = inner->IsAtEnd();
}

int32_t TGBufferStream::Read(void* buffer, int32_t count) {
    if (direction_ == DIRECTION_WRITE) {
        SetError(STATE_WRONG_DIRECTION);
        return 0;
    }
    if (count < 1) {
        return 0;
    }
    if (buffer == nullptr) {
        SetError(STATE_OVERFLOW);
        return 0;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    int32_t done = 0;
    for (;;) {
        // Example: count 10 with 4 bytes buffered copies 4, refills, then copies the other 6 on
        // the next pass.
        const int32_t take = std::min(BytesBuffered(), count - done);
        if (take > 0) {
            std::memcpy(out + done, buffer_ + position_, static_cast<size_t>(take));
            position_ += take;
            done += take;
        }
        if (done == count) {
            return done;
        }
        if (GetInner() == nullptr || innerExhausted_) {
            SetError(STATE_END_OF_DATA);
            return done;
        }
        Refill();
        if (dataEnd_ == 0) {
            // The inner stream says it has more but gives nothing: stop instead of asking forever.
            SetError(STATE_END_OF_DATA);
            return done;
        }
    }
}

bool TGBufferStream::HandPendingToInner() {
    TGStream* inner = GetInner();
    // Callers reach this only with an inner stream. The position returns to 0 before the write,
    // whatever its outcome.
    const int32_t pending = position_;
    position_ = 0;
    if (pending <= 0) {
        return true;
    }
    if (inner->Write(buffer_, pending) == pending) {
        return true;
    }
    const int32_t innerState = inner->GetError();
    // An inner stream that reports no error of its own still leaves this one in an error state.
    SetError(innerState != STATE_OK ? innerState : STATE_FILE_ERROR);
    return false;
}

int32_t TGBufferStream::Write(const void* buffer, int32_t count) {
    if (direction_ == DIRECTION_READ) {
        SetError(STATE_WRONG_DIRECTION);
        return 0;
    }
    if (count < 1) {
        return 0;
    }
    if (buffer == nullptr) {
        SetError(STATE_OVERFLOW);
        return 0;
    }
    const auto* in = static_cast<const unsigned char*>(buffer);
    int32_t done = 0;
    while (done < count) {
        // For a write buffer dataEnd_ equals its capacity, so it is 0 only without a buffer (a
        // size below 1, or after Close).
        if (dataEnd_ <= 0) {
            // No buffer to collect in: straight through to the inner stream, if any.
            if (GetInner() == nullptr) {
                SetError(STATE_OVERFLOW);
                return done;
            }
            return done + std::max(GetInner()->Write(in + done, count - done), 0);
        }
        // Example: capacity 8, position 6 and 5 bytes to write: 2 fill the buffer, it goes to the
        // inner stream, and the next pass stores the last 3 at 0.
        const int32_t take = std::min(std::max(dataEnd_ - position_, 0), count - done);
        std::memcpy(buffer_ + position_, in + done, static_cast<size_t>(take));
        position_ += take;
        done += take;
        if (position_ < dataEnd_) {
            break;
        }
        // The buffer is full (also when the write filled it exactly).
        if (GetInner() == nullptr) {
            // Filling the buffer exactly is no error; the next write then finds no room and is
            // refused with STATE_OVERFLOW.
            if (done < count) {
                SetError(STATE_OVERFLOW);
            }
            return done;
        }
        if (!HandPendingToInner()) {
            return done;
        }
    }
    return done;
}

bool TGBufferStream::Flush() {
    TGStream* inner = GetInner();
    // Read buffers and an empty buffer return false without calling the inner Flush.
    if (inner == nullptr || direction_ == DIRECTION_READ || position_ <= 0) {
        return false;
    }
    HandPendingToInner();
    return inner->Flush();
}

void TGBufferStream::Close() {
    if (direction_ == DIRECTION_WRITE && position_ > 0 && GetInner() != nullptr) {
        HandPendingToInner();
    }
    TGStream::Close();
    if (ownsBuffer_) {
        TGFree(buffer_);
    }
    buffer_ = nullptr;
    ownsBuffer_ = false;
    position_ = 0;
    absolutePosition_ = 0;
    dataEnd_ = 0;
    capacity_ = 0;
    // With dataEnd_ 0 and innerExhausted_ true, IsAtEnd reports true on a closed stream.
    innerExhausted_ = true;
}

int32_t TGBufferStream::GetSize() {
    if (GetInner() != nullptr) {
        return GetInner()->GetSize();
    }
    return BytesBuffered();
}

bool TGBufferStream::IsAtEnd() { return position_ >= dataEnd_ && innerExhausted_; }

int32_t TGBufferStream::Tell() {
    TGStream* inner = GetInner();
    if (inner == nullptr) {
        return position_;
    }
    const int32_t innerPosition = inner->Tell();
    if (innerPosition < 0) {
        return -1;
    }
    // Pending bytes of a write buffer lie after the inner position; buffered bytes of a read
    // buffer were taken from before it.
    if (direction_ == DIRECTION_WRITE) {
        return innerPosition + position_;
    }
    // Example: after a refill of 4096 bytes the inner stream is at 4096; with position 100 this
    // gives 4096 + 100 - 4096 = 100.
    return innerPosition + position_ - dataEnd_;
}

bool TGBufferStream::Seek(int32_t offset, int32_t origin) {
    const bool moved = GetInner() == nullptr ? SeekAlone(offset, origin) : SeekThroughInner(offset, origin);
    if (!moved) {
        SetError(STATE_SEEK_FAILED);
    }
    return moved;
}

bool TGBufferStream::SeekAlone(int32_t offset, int32_t origin) {
    int64_t target = 0;
    switch (origin) {
        case ORIGIN_BEGIN:
            target = offset;
            break;
        case ORIGIN_CURRENT:
            target = static_cast<int64_t>(position_) + offset;
            break;
        case ORIGIN_END:
            // Counted back from the end; 0 reaches the end itself.
            if (offset < 0 || offset > dataEnd_) {
                return false;
            }
            position_ = dataEnd_ - offset;
            return true;
        default:
            return false;
    }
    // Example with 100 data bytes: ORIGIN_BEGIN 99 lands and 100 is refused; ORIGIN_END 0 reaches
    // 100 and ORIGIN_END 100 reaches 0.
    if (target < 0 || target > static_cast<int64_t>(dataEnd_) - 1) {
        return false;
    }
    position_ = static_cast<int32_t>(target);
    return true;
}

bool TGBufferStream::SeekThroughInner(int32_t offset, int32_t origin) {
    // A write or read-write buffer in front of an inner stream cannot seek at all.
    if (direction_ != DIRECTION_READ) {
        return false;
    }
    // Example: with the window at 1024 holding 512 bytes, a seek to 1100 only sets position_ to
    // 76; no inner call or refill happens.
    if ((origin == ORIGIN_BEGIN || origin == ORIGIN_CURRENT) && absolutePosition_ >= 0) {
        const int64_t target =
            origin == ORIGIN_BEGIN ? offset : static_cast<int64_t>(absolutePosition_) + position_ + offset;
        if (target >= absolutePosition_ && target < static_cast<int64_t>(absolutePosition_) + dataEnd_) {
            position_ = static_cast<int32_t>(target - absolutePosition_);
            return true;
        }
    }
    TGStream* inner = GetInner();
    bool sought = false;
    switch (origin) {
        case ORIGIN_BEGIN:
            sought = inner->Seek(offset, ORIGIN_BEGIN);
            break;
        case ORIGIN_CURRENT: {
            // The inner stream stands at the end of the buffered window.
            const int64_t distance = static_cast<int64_t>(offset) - BytesBuffered();
            // Example: with 200 unread bytes buffered, moving 1000 forward moves the inner stream
            // 800. Only the lower bound needs a check, since offset is at most INT32_MAX and the
            // buffered count is never negative.
            sought = distance >= INT32_MIN && inner->Seek(static_cast<int32_t>(distance), ORIGIN_CURRENT);
            break;
        }
        case ORIGIN_END:
            sought = inner->Seek(offset, ORIGIN_END);
            break;
        default:
            return false;
    }
    if (!sought) {
        return false;
    }
    // The new window starts at the inner stream's new position, so the position in it is 0.
    Refill();
    return true;
}
