#pragma once
// The client's one connection to the game server (and, on the accepting side, the server's
// connection to each client). Framework events of the game connection family travel both ways
// as the byte-buffer argument of three RPCs, one per delivery class; every event that arrives is
// handed at once, synchronously, to one handler object. The connection's own life (attempt
// failed, connection lost, established) reaches that handler as local events, and ghosting runs
// both ways once the connection is established. Main thread only.

#include <cstdint>
#include <span>

#include "net/GhostConnection.h"
#include "net/NetClassRep.h"
#include "net/game/NetPlayerObject.h"

class TGEvent;
class TGEventHandlerObject;

class GameConnection : public HNet::GhostConnection, public NetPlayerObjectHost {
public:
    static constexpr const char* kClassName = "GameConnection";
    // The largest event byte form: the RPC argument's size travels in 10 bits.
    static constexpr std::uint32_t kMaxEventBytes = 1023;

    // Local events, built by the connection itself for its handler.
    static constexpr std::int32_t EVENT_CONNECT_FAILED = 0x800001;  // string event: the reason text
    static constexpr std::int32_t EVENT_DISCONNECTED = 0x800002;    // string event: the reason text
    static constexpr std::int32_t EVENT_ESTABLISHED = 0x800003;     // no payload

    // Delivery classes of SendGameEvent.
    enum Delivery : std::int32_t {
        DeliveryGuaranteedOrdered = 0,
        DeliveryGuaranteed = 1,
        DeliveryUnguaranteed = 2,
    };

    // Decides whether a received event may reach the handler; null lets every event through.
    using EventFilter = bool (*)(const TGEvent& event, void* context);

    // Registers the "GameConnection" class record (created by name from a connect request), its
    // three RPC classes, the ghosting RPCs and the player object, and numbers the class tables.
    // Later calls change nothing. Main thread, at start.
    static void RegisterClasses();

    GameConnection();

    // --- Sending ---
    // Writes the event's network form into 1023 bytes and posts it as the RPC of the delivery
    // class: 1 guaranteed, 2 unguaranteed, 0 and every other value guaranteed and ordered. False,
    // with nothing sent, for a null event, a class outside the network class table or a form
    // longer than 1023 bytes. True says only that the connection took it.
    bool SendGameEvent(const TGEvent* event, std::int32_t delivery);

    // --- Receiving ---
    // The remote body of all three RPCs: without a handler the bytes are dropped; otherwise one
    // event is read from them (nothing happens when none can be), the filter may refuse it, its
    // destination becomes the handler, a game connection event gets this connection as its
    // connection, and it is dispatched at once and released.
    void ReceiveGameEvent(std::span<const std::uint8_t> bytes);

    // The framework object id of the handler; the handler is looked up by it at every delivery
    // and must be an event handler object, else there is none.
    void SetHandlerId(std::uint32_t objectId) { handlerId_ = objectId; }
    std::uint32_t GetHandlerId() const { return handlerId_; }
    // The filter asked about every received event before it is dispatched (never about the
    // local events).
    void SetEventFilter(EventFilter filter, void* context) {
        filter_ = filter;
        filterContext_ = context;
    }

    // --- Connection library overrides ---
    HNet::NetClassRep* getClassRep() const override;
    std::uint32_t classGroup() const override { return HNet::NetClassGroupGame; }
    // Event 0x800001 with the reason text.
    void onHandshakeEnded(std::uint32_t reason, const char* message) override;
    // Event 0x800002 with the reason text.
    void onConnectionEnded(std::uint32_t reason, const char* message) override;
    // Event 0x800003; when the handler took it, ghosting both ways and a round opened, else the
    // connection is closed with "ServerError".
    void onEstablished() override;

protected:
    ~GameConnection() override;

private:
    // Builds, delivers and releases a local event; false without a handler.
    bool PostLocalEvent(std::int32_t eventId, const char* text, bool hasText);
    // Destination, connection reference, one use for the dispatch, then the release.
    bool Deliver(TGEvent* event, TGEventHandlerObject* handler);
    TGEventHandlerObject* FindHandler() const;

    std::uint32_t handlerId_ = 0;
    EventFilter filter_ = nullptr;
    void* filterContext_ = nullptr;
};
