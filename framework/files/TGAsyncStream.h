#pragma once
// TGAsyncStream: a memory stream whose bytes arrive in the background; it can be read once its
// load state says the data are complete.

#include <cstdint>

#include "framework/files/TGBufferStream.h"

class TGAsyncStream : public TGBufferStream {
public:
    // Load states.
    enum : std::int32_t {
        LOAD_QUEUED = 1,    // waiting for its turn
        LOAD_READING = 2,   // bytes arriving
        LOAD_FINISHED = 5,  // every byte is in; the stream reads like any memory stream
        LOAD_FAILED = 6,    // the data could not be read; the stream holds nothing
    };

    // An empty stream, queued, with the name of the file it will hold.
    explicit TGAsyncStream(const char* name);

    // Makes room for `size` zeroed bytes (the whole file), which the loader then fills through
    // GetData. False (state LOAD_FAILED) when the memory cannot be had or the size is negative;
    // a size of 0 gives an empty stream.
    bool Allocate(std::int32_t size);
    // The bytes to be filled; null before Allocate or for an empty stream.
    std::uint8_t* GetData() const { return data_; }
    std::int32_t GetDataSize() const { return dataSize_; }

    std::int32_t GetLoadState() const { return loadState_; }
    void SetLoadState(std::int32_t state) { loadState_ = state; }
    bool IsComplete() const { return loadState_ == LOAD_FINISHED; }

private:
    std::uint8_t* data_ = nullptr;  // owned by the buffer stream
    std::int32_t dataSize_ = 0;
    std::int32_t loadState_ = LOAD_QUEUED;
};
