#pragma once
// The client's one connection to the game server (and, on the accepting side, the server's
// connection to each client). Framework events of the game connection family travel both ways
// as the byte-buffer argument of three RPCs, one per delivery class; every event that arrives is
// read once from its bytes and handed at once, synchronously, to the connection's receiver (the
// front that made it). The connection's own life (attempt failed, connection lost, established)
// reaches the receiver the same way, and ghosting runs both ways once the connection is
// established. Main thread only.
//
// Like every class built on the network library, it names its operations in the library's lower
// camel case.

#include <cstdint>
#include <span>

#include "net/GhostConnection.h"
#include "net/NetClassRep.h"
#include "net/game/GameEventReceiver.h"
#include "net/game/NetPlayerObject.h"

class TGEvent;

class GameConnection : public HNet::GhostConnection, public NetPlayerObjectHost {
public:
    static constexpr const char* kClassName = "GameConnection";
    // The largest event byte form: the RPC argument's size travels in 10 bits.
    static constexpr std::uint32_t kMaxEventBytes = 1023;

    // Delivery classes of sendGameEvent.
    enum Delivery : std::int32_t {
        DeliveryGuaranteedOrdered = 0,
        DeliveryGuaranteed = 1,
        DeliveryUnguaranteed = 2,
    };

    // Registers the "GameConnection" class record (created by name from a connect request), its
    // three RPC classes, the ghosting RPCs and the player object, and numbers the class tables.
    // Later calls change nothing. Main thread, at start.
    static void registerClasses();

    GameConnection();

    // --- Sending ---
    // Writes the event's network form into 1023 bytes and posts it as the RPC of the delivery
    // class: 1 guaranteed, 2 unguaranteed, 0 and every other value guaranteed and ordered. False,
    // with nothing sent, for a null event, a class outside the network class table or a form
    // longer than 1023 bytes. True says only that the connection took it.
    bool sendGameEvent(const TGEvent* event, std::int32_t delivery);

    // --- Receiving ---
    // The remote body of all three RPCs: without a receiver the bytes are dropped; otherwise one
    // event is read from them (nothing happens when none can be), a game connection event gets
    // this connection as its connection, and the receiver has it at once as a peer message.
    void receiveGameEvent(std::span<const std::uint8_t> bytes);

    // Who gets what arrives (null: nobody, and the bytes are dropped). The front that makes the
    // connection sets itself; a receiver that goes away is forgotten on its own.
    void setReceiver(GameEventReceiver* receiver);
    GameEventReceiver* getReceiver() const { return receiver_; }

    // --- Connection library overrides ---
    HNet::NetClassRep* getClassRep() const override;
    std::uint32_t classGroup() const override { return HNet::NetClassGroupGame; }
    // News 0x800001 with the reason text.
    void onHandshakeEnded(std::uint32_t reason, const char* message) override;
    // News 0x800002 with the reason text.
    void onConnectionEnded(std::uint32_t reason, const char* message) override;
    // News 0x800003; when the receiver took it, ghosting both ways and a round opened, else the
    // connection is closed with "ServerError".
    void onEstablished() override;

protected:
    ~GameConnection() override;

private:
    friend class GameEventReceiver;

    // Builds the connection's own news and hands it to the receiver; false without a receiver.
    bool postNews(std::int32_t eventId, const char* text, bool hasText);
    // Connection reference, one use for the hand-over, the receiver, then the release.
    bool deliver(TGEvent* event, GameEventOrigin origin);

    GameEventReceiver* receiver_ = nullptr;
};
