// Feeds arbitrary bytes to the readers of events (network and full forms), of objects read by
// type id (handler objects with their tables, timers) and of handler tables. The first byte picks
// the reader; bit 2 of it sets the game's network class table (whose game connection events are
// registered).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "framework/core/TGEvent.h"
#include "framework/core/TGEventHandlerObject.h"
#include "framework/core/TGEventHandlerTable.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGEventModule.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/core/TGObjectFactory.h"
#include "framework/core/TGTimer.h"
#include "framework/files/TGBufferStream.h"
#include "fuzz/support/FuzzTarget.h"
#include "net/game/GameConnectionEvent.h"
#include "platform/DebugOutput.h"

namespace event_read_fuzz {

namespace {

// More objects per input add nothing but time.
constexpr int kMaxObjects = 64;
constexpr std::int32_t kGameNetworkClasses[] = {257, 263, 32769, 32770, 32771, 32772, 32773, 32774};

void Nothing(TGEventHandlerObject* /*receiver*/, TGEvent* /*event*/) {}

void PassOn(TGEventHandlerObject* receiver, TGEvent* event) {
    if (receiver != nullptr) {
        receiver->CallNextHandler(event);
    }
}

bool Init() {
    // Hostile ids and names are logged; the fuzzer has no use for the text.
    platform::SetDebugOutputSink([](std::string_view) {});
    RegisterEventClasses();
    RegisterGameEventClasses();
    RegisterHandlerFunction(&Nothing, "FuzzHandler::Nothing");
    RegisterHandlerFunction(&PassOn, "FuzzHandler::PassOn");
    return true;
}

std::vector<std::uint8_t> WriteNet(const TGEvent& event, bool& ok) {
    std::vector<std::uint8_t> buffer(70000);
    TGBufferStream out(static_cast<std::int32_t>(buffer.size()), buffer.data(), TGBufferStream::DIRECTION_WRITE, false);
    ok = event.WriteToNetStream(out);
    buffer.resize(static_cast<std::size_t>(out.Tell()));
    return buffer;
}

// Every event read must write again, and what it writes must read and write to the same bytes.
void ReadNetworkEvents(std::vector<std::uint8_t>& data) {
    TGBufferStream in(static_cast<std::int32_t>(data.size()), data.data(), TGBufferStream::DIRECTION_READ, false);
    for (int i = 0; i < kMaxObjects; ++i) {
        TGEvent* event = ReadEventFromNetStream(in);
        if (event == nullptr) {
            return;
        }
        bool ok = false;
        std::vector<std::uint8_t> first = WriteNet(*event, ok);
        delete event;
        if (!ok) {
            std::abort();
        }
        TGBufferStream again(static_cast<std::int32_t>(first.size()), first.data(), TGBufferStream::DIRECTION_READ,
                             false);
        TGEvent* back = ReadEventFromNetStream(again);
        if (back == nullptr) {
            std::abort();
        }
        const std::vector<std::uint8_t> second = WriteNet(*back, ok);
        delete back;
        if (!ok || second != first) {
            std::abort();
        }
    }
}

void Dispatch(TGEvent* event) {
    event->AddUse();
    TGEventManager::Instance().DispatchEvent(event);
    event->Release();
}

// Reads objects by type id, resolves their references against each other, writes and delivers
// them, then deletes them: first those that hold events, then the events.
void ReadObjects(std::vector<std::uint8_t>& data) {
    TGBufferStream in(static_cast<std::int32_t>(data.size()), data.data(), TGBufferStream::DIRECTION_READ, false);
    std::vector<TGObject*> objects;
    std::vector<TGEvent*> events;
    for (int i = 0; i < kMaxObjects; ++i) {
        TGObject* object = TGObjectFactory::ReadObject(in);
        if (object == nullptr) {
            break;
        }
        if (auto* event = TGObjectCast<TGEvent>(object)) {
            // Stored use counts may be anything. Brought into 1..1000 (releasing above 1 never
            // deletes), every event outlives what timers and the retained list take and give
            // back, and the fuzzer deletes it at the end.
            while (event->GetUseCount() > 1000) {
                event->Release();
            }
            while (event->GetUseCount() < 1) {
                event->AddUse();
            }
            events.push_back(event);
        } else {
            objects.push_back(object);
        }
    }
    for (TGObject* object : objects) {
        object->CanResolveReferences();
        object->ResolveReferences();
    }
    for (TGEvent* event : events) {
        event->CanResolveReferences();
        event->ResolveReferences();
    }
    std::vector<std::uint8_t> buffer(70000);
    for (TGObject* object : objects) {
        TGBufferStream out(static_cast<std::int32_t>(buffer.size()), buffer.data(), TGBufferStream::DIRECTION_WRITE,
                           false);
        object->SaveToStream(out);
    }
    for (TGEvent* event : events) {
        TGBufferStream out(static_cast<std::int32_t>(buffer.size()), buffer.data(), TGBufferStream::DIRECTION_WRITE,
                           false);
        event->SaveToStream(out);
        Dispatch(event);
    }
    TGEventManager::Instance().ReleaseRetained();
    for (TGObject* object : objects) {
        delete object;
    }
    for (TGEvent* event : events) {
        delete event;
    }
}

// A table read must write, and reading that must write the same bytes again.
void ReadTable(std::vector<std::uint8_t>& data) {
    TGBufferStream in(static_cast<std::int32_t>(data.size()), data.data(), TGBufferStream::DIRECTION_READ, false);
    TGEventHandlerTable table;
    if (!table.LoadFromStream(in)) {
        return;
    }
    table.CanResolveReferences();
    table.ResolveReferences();
    std::vector<std::uint8_t> first(70000);
    TGBufferStream out(static_cast<std::int32_t>(first.size()), first.data(), TGBufferStream::DIRECTION_WRITE, false);
    if (!table.SaveToStream(out)) {
        std::abort();
    }
    first.resize(static_cast<std::size_t>(out.Tell()));
    TGEventHandlerTable copy;
    TGBufferStream back(static_cast<std::int32_t>(first.size()), first.data(), TGBufferStream::DIRECTION_READ, false);
    if (!copy.LoadFromStream(back)) {
        std::abort();
    }
    copy.ResolveReferences();
    std::vector<std::uint8_t> second(first.size() + 16);
    TGBufferStream out2(static_cast<std::int32_t>(second.size()), second.data(), TGBufferStream::DIRECTION_WRITE,
                        false);
    if (!copy.SaveToStream(out2)) {
        std::abort();
    }
    second.resize(static_cast<std::size_t>(out2.Tell()));
    if (second != first) {
        std::abort();
    }
}

}  // namespace

HALVORN_FUZZ_TARGET(EventReadFuzz)(const std::uint8_t* data, std::size_t size) {
    static const bool ready = Init();
    (void)ready;
    if (size < 1 || size > 65536) {
        return 0;
    }
    const std::uint8_t mode = data[0];
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    bytes.reserve(1);  // a stream needs a buffer, even an empty one
    if ((mode & 0x04) != 0) {
        TGEvent::SetNetworkEventClasses(kGameNetworkClasses, 8);
    } else {
        TGEvent::SetNetworkEventClasses(nullptr, 0);
    }
    switch (mode & 0x03) {
        case 0:
            ReadNetworkEvents(bytes);
            break;
        case 1:
            ReadObjects(bytes);
            break;
        default:
            ReadTable(bytes);
            break;
    }
    return 0;
}

}  // namespace event_read_fuzz
