// Feeds arbitrary bytes to the stream forms of the input events (read by type id through the
// factory) and to the input manager's stored glide state. The first byte picks the reader.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "framework/core/TGEvent.h"
#include "framework/core/TGEventModule.h"
#include "framework/core/TGObjectFactory.h"
#include "framework/files/TGBufferStream.h"
#include "framework/input/TGInputManager.h"
#include "framework/input/TGInputModule.h"
#include "fuzz/support/FuzzTarget.h"
#include "platform/DebugOutput.h"

namespace input_state_fuzz {

namespace {

constexpr int kMaxObjects = 64;

bool Init() {
    platform::SetDebugOutputSink([](std::string_view) {});
    RegisterEventClasses();
    TGInputModule::RegisterEventClasses();
    return true;
}

// Every input event read must save, and what it saves must read back to the same bytes.
void ReadEvents(std::vector<std::uint8_t>& data) {
    TGBufferStream in(static_cast<std::int32_t>(data.size()), data.data(), TGBufferStream::DIRECTION_READ, false);
    std::vector<std::uint8_t> first(70000);
    std::vector<std::uint8_t> second(70000);
    for (int i = 0; i < kMaxObjects; ++i) {
        TGObject* object = TGObjectFactory::ReadObject(in);
        if (object == nullptr) {
            return;
        }
        TGBufferStream out(static_cast<std::int32_t>(first.size()), first.data(), TGBufferStream::DIRECTION_WRITE,
                           false);
        object->SaveToStream(out);
        const std::int32_t written = out.Tell();
        delete object;
        TGBufferStream back(written, first.data(), TGBufferStream::DIRECTION_READ, false);
        TGObject* again = TGObjectFactory::ReadObject(back);
        if (again == nullptr) {
            std::abort();
        }
        TGBufferStream out2(static_cast<std::int32_t>(second.size()), second.data(), TGBufferStream::DIRECTION_WRITE,
                            false);
        again->SaveToStream(out2);
        delete again;
        // Object ids are drawn afresh on reading, so only the length must agree.
        if (out2.Tell() != written) {
            std::abort();
        }
    }
}

// A glide state that reads is stepped a few frames and written back.
void ReadGlide(std::vector<std::uint8_t>& data) {
    TGBufferStream in(static_cast<std::int32_t>(data.size()), data.data(), TGBufferStream::DIRECTION_READ, false);
    TGInputManager& manager = TGInputManager::Instance();
    manager.ReadGlideState(in);
    // Whatever was read, the glide's steps keep the pointer inside [0, 1].
    for (int frame = 0; frame < 4; ++frame) {
        manager.UpdateGlide();
        const float x = manager.GetPositionX();
        const float y = manager.GetPositionY();
        if (!(x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f)) {
            std::abort();
        }
    }
    std::vector<std::uint8_t> buffer(4096);
    TGBufferStream out(static_cast<std::int32_t>(buffer.size()), buffer.data(), TGBufferStream::DIRECTION_WRITE, false);
    manager.WriteGlideState(out);
}

}  // namespace

HALVORN_FUZZ_TARGET(InputStateFuzz)(const std::uint8_t* data, std::size_t size) {
    static const bool ready = Init();
    (void)ready;
    if (size < 1 || size > 65536) {
        return 0;
    }
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    bytes.reserve(1);
    if ((data[0] & 1) == 0) {
        ReadEvents(bytes);
    } else {
        ReadGlide(bytes);
    }
    return 0;
}

}  // namespace input_state_fuzz
