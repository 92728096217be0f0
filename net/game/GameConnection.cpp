/*
 * Carries framework events over the connection as the single byte-buffer argument of one of three
 * RPC classes, one per delivery class. Sending writes the event into a 1023-byte stack buffer,
 * wraps the written bytes in a ByteBuffer, marshals them into a fresh RPC and posts it. On the far
 * side, invoke passes the bytes to receiveGameEvent, which reads one event back and hands it
 * through deliver to the receiver. The connection's own life changes become events in postNews and
 * take the same deliver path; setReceiver keeps receiver_ and the receiver's connections_ list in
 * step.
 */
#include "net/game/GameConnection.h"

#include <algorithm>
#include <string>

#include "framework/core/TGEvent.h"
#include "framework/files/TGBufferStream.h"
#include "net/ByteBuffer.h"
#include "net/NetClassRep.h"
#include "net/RPCEvent.h"
#include "net/game/GameConnectionEvent.h"
#include "net/game/GameEventIds.h"

namespace {

// Index i names the class registered for delivery class i, and getClassRep looks the name up by G.
// Each RPC therefore finds its own record only while GuaranteedOrdered, Guaranteed and
// Unguaranteed have the values 0, 1 and 2.
constexpr const char* kRPCNames[3] = {
    "RPC_GameConnection_rpcSendEventGuaranteedOrdered",
    "RPC_GameConnection_rpcSendEventGuaranteed",
    "RPC_GameConnection_rpcSendEventUnguaranteed",
};

const HNet::RPCMethodDescriptor& EventRPCDescriptor() {
    static const HNet::RPCMethodDescriptor parsed = [] {
        HNet::RPCMethodDescriptor d;
        std::string error;
        HNet::RPCMethodDescriptor::parse("(HNet::ByteBufferRef pData)", &d, &error);
        return d;
    }();
    return parsed;
}

// The event RPC of one delivery class; either side may send it, and it runs only on a game
// connection, whose receiveGameEvent takes the bytes.
template <HNet::NetEvent::GuaranteeType G>
class GameEventRPC : public HNet::RPCEvent {
public:
    GameEventRPC() : RPCEvent(EventRPCDescriptor(), G, DirAny) {}
    HNet::NetClassRep* getClassRep() const override { return HNet::NetClassRep::findClass(kRPCNames[G]); }

protected:
    // Refuses to run on a connection of any other type, which the static_cast in invoke relies on.
    bool checkTarget(HNet::EventConnection* connection) const override {
        return dynamic_cast<GameConnection*>(connection) != nullptr;
    }
    void invoke(HNet::EventConnection* connection, const HNet::RPCArguments& arguments) override {
        const HNet::ByteBuffer* buffer = arguments.buffer(0);
        if (buffer != nullptr) {
            static_cast<GameConnection*>(connection)->receiveGameEvent(buffer->bytes());
        }
    }
};

HNet::RefPtr<HNet::RPCEvent> MakeEventRPC(std::int32_t delivery) {
    using HNet::NetEvent;
    switch (delivery) {
        case GameConnection::DeliveryGuaranteed:
            return new GameEventRPC<NetEvent::Guaranteed>();
        case GameConnection::DeliveryUnguaranteed:
            return new GameEventRPC<NetEvent::Unguaranteed>();
        // Any value other than 1 or 2, negative ones included, falls to guaranteed ordered.
        default:
            return new GameEventRPC<NetEvent::GuaranteedOrdered>();
    }
}

}  // namespace

void GameConnection::registerClasses() {
    HNet::GhostConnection::registerClasses();
    NetPlayerObject::registerClass();
    // The base and player registrations run on every call; only this class's own records are
    // guarded by the lookup of its name.
    if (HNet::NetClassRep::findClass(kClassName) != nullptr) {
        return;
    }
    using HNet::NetClassRep;
    using HNet::NetEvent;
    NetClassRep::registerClass<GameConnection>(kClassName, 0, HNet::NetClassTypeNone, 0);
    NetClassRep::registerClass<GameEventRPC<NetEvent::GuaranteedOrdered>>(kRPCNames[0], HNet::NetClassGroupGameMask,
                                                                          HNet::NetClassTypeEvent, 0);
    NetClassRep::registerClass<GameEventRPC<NetEvent::Guaranteed>>(kRPCNames[1], HNet::NetClassGroupGameMask,
                                                                   HNet::NetClassTypeEvent, 0);
    NetClassRep::registerClass<GameEventRPC<NetEvent::Unguaranteed>>(kRPCNames[2], HNet::NetClassGroupGameMask,
                                                                     HNet::NetClassTypeEvent, 0);
    NetClassRep::initialize();
}

GameConnection::GameConnection() = default;

GameConnection::~GameConnection() { setReceiver(nullptr); }

HNet::NetClassRep* GameConnection::getClassRep() const { return HNet::NetClassRep::findClass(kClassName); }

void GameConnection::setReceiver(GameEventReceiver* receiver) {
    // Setting the current receiver again returns early, so the receiver's list never holds this
    // connection twice.
    if (receiver == receiver_) {
        return;
    }
    if (receiver_ != nullptr) {
        std::erase(receiver_->connections_, this);
    }
    receiver_ = receiver;
    if (receiver_ != nullptr) {
        receiver_->connections_.push_back(this);
    }
}

bool GameConnection::sendGameEvent(const TGEvent* event, std::int32_t delivery) {
    if (event == nullptr) {
        return false;
    }
    std::uint8_t bytes[kMaxEventBytes];
    // The stream is bounded by the 1023-byte stack array, and the written count is checked again
    // against the same limit before anything is posted.
    TGBufferStream stream(static_cast<std::int32_t>(sizeof bytes), bytes, TGBufferStream::DIRECTION_WRITE, false);
    if (!event->WriteToNetStream(stream) || stream.GetError() != TGStream::STATE_OK) {
        return false;
    }
    const std::int32_t written = stream.Tell();
    if (written <= 0 || written > static_cast<std::int32_t>(kMaxEventBytes)) {
        return false;
    }
    // The buffer borrows the local bytes: marshalling copies them into the RPC's own bits.
    HNet::RefPtr<HNet::ByteBuffer> buffer = new HNet::ByteBuffer(bytes, static_cast<std::uint32_t>(written));
    HNet::RefPtr<HNet::RPCEvent> rpc = MakeEventRPC(delivery);
    if (!rpc->marshal({buffer})) {
        return false;
    }
    return postNetEvent(rpc.get());
}

bool GameConnection::deliver(TGEvent* event, GameEventOrigin origin) {
    // Both callers return early on a null receiver_, so it is non-null here; it is read once, and
    // the call below uses the receiver current at entry.
    GameEventReceiver* receiver = receiver_;
    if (event->IsA(GameConnectionEvent::TYPE_ID)) {
        static_cast<GameConnectionEvent*>(event)->SetConnection(this);
    }
    // The receiver may close this connection, and the library drop its last reference, while the
    // event is being handled. (A connection no one counts yet belongs to its maker.)
    HNet::RefPtr<GameConnection> keep = getRefCount() > 0 ? this : nullptr;
    // The use added here is given back right after the receiver returns, which keeps the event
    // alive for the whole call whatever the receiver does with it.
    event->AddUse();
    const bool taken = receiver->OnGameEvent(*this, *event, origin);
    event->Release();
    return taken;
}

void GameConnection::receiveGameEvent(std::span<const std::uint8_t> bytes) {
    // The 1023-byte bound matches the sender's, so anything larger is dropped before a stream is
    // built.
    if (receiver_ == nullptr || bytes.empty() || bytes.size() > kMaxEventBytes) {
        return;
    }
    // The stream only reads; it never writes to the bytes it is given.
    TGBufferStream stream(static_cast<std::int32_t>(bytes.size()), const_cast<std::uint8_t*>(bytes.data()),
                          TGBufferStream::DIRECTION_READ, false);
    if (stream.GetError() != TGStream::STATE_OK) {
        return;
    }
    if (TGEvent* event = ReadEventFromNetStream(stream); event != nullptr) {
        deliver(event, GameEventOrigin::Peer);
    }
}

bool GameConnection::postNews(std::int32_t eventId, const char* text, bool hasText) {
    if (receiver_ == nullptr) {
        return false;
    }
    TGEvent* event = nullptr;
    if (hasText) {
        auto* stringEvent = new GameConnectionStringEvent();
        stringEvent->SetString(text);
        event = stringEvent;
    } else {
        event = new GameConnectionEvent();
    }
    event->SetEventId(eventId);
    // Example: onConnectionEnded passes kDisconnected with the reason text; a null message leaves
    // the string event with no text.
    return deliver(event, GameEventOrigin::Connection);
}

void GameConnection::onHandshakeEnded(std::uint32_t reason, const char* message) {
    GhostConnection::onHandshakeEnded(reason, message);
    postNews(GameEventId::kConnectFailed, message, true);
}

void GameConnection::onConnectionEnded(std::uint32_t reason, const char* message) {
    GhostConnection::onConnectionEnded(reason, message);
    postNews(GameEventId::kDisconnected, message, true);
}

void GameConnection::onEstablished() {
    GhostConnection::onEstablished();
    // Ghosting is enabled only when the receiver accepts the established news; a refusal or a
    // missing receiver closes the connection instead.
    if (postNews(GameEventId::kEstablished, nullptr, false)) {
        enableGhostTo(true);
        enableGhostFrom(true);
        activateGhosting();
    } else {
        disconnect("ServerError");
    }
}
