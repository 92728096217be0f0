#pragma once
// Fixtures of the event and ghosting tests: a ghosting connection class with three byte-buffer
// RPCs (ordered, guaranteed, unguaranteed) that records what arrived and what its sent events
// heard, and that carries the player-object callbacks.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "net/GhostConnection.h"
#include "net/NetClassRep.h"
#include "net/RPCEvent.h"
#include "net/game/NetPlayerObject.h"

namespace halvorn::test {

class BitWriter;

class TestEventConnection : public HNet::GhostConnection, public NetPlayerObjectHost {
public:
    static constexpr const char* kClassName = "TestEventConnection";
    // Registers this connection class, the ghosting RPCs, the three test RPCs and the player
    // object (once), and numbers the class tables.
    static void registerClasses();

    HNet::NetClassRep* getClassRep() const override;
    std::uint32_t classGroup() const override { return HNet::NetClassGroupGame; }
    void onHandshakeEnded(std::uint32_t reason, const char* message) override;
    void onConnectionEnded(std::uint32_t reason, const char* message) override;
    // Ghosting both ways and a round opened, as the game connection does.
    void onEstablished() override;

    // Posts a byte-buffer RPC of that guarantee class; `tag` comes back in its delivery report.
    bool sendBytes(HNet::NetEvent::GuaranteeType guarantee, std::span<const std::uint8_t> bytes, std::uint32_t tag);

    struct Report {
        std::uint32_t tag;
        bool madeIt;
    };
    std::vector<std::vector<std::uint8_t>> received[3];  // by guarantee class
    std::vector<Report> reports[3];                      // what the sent events heard
    std::uint32_t arrivals[3] = {};                      // RPCs run, by guarantee class
    // When false, arrivals are only counted and reports dropped (a timing loop's connection).
    bool keepRecords = true;
    bool established = false;
    bool handshakeEnded = false;
    bool connectionEnded = false;
    std::uint32_t endReason = 0xFFFFFFFFu;
    std::string endText;
    // When set, the next data packet carries these bits instead of its events and ghosts.
    std::function<void(HNet::BitStream&)> replacePayload;

    // Open for tests that play packets by hand.
    using HNet::GhostConnection::readPayload;
    void writePayload(HNet::BitStream& stream, PacketNotify* notify) override;
    using HNet::GhostConnection::newNotifyRecord;
    using HNet::GhostConnection::onPacketDelivered;
    using HNet::GhostConnection::onPacketLost;
    using HNet::GhostConnection::prepareToSend;
};

// A connection outside any interface that has agreed on every event class registered so far and
// ghosts to this side: packets are played into it by hand. Registers the test classes first.
HNet::RefPtr<TestEventConnection> HandConnection();
// Reads the bits as one packet's payload on the connection; the error text it left ("" for none).
std::string ReadHandPacket(TestEventConnection& connection, const BitWriter& bits);

// The class id of a registered event class in group 0.
std::uint32_t EventClassId(const char* name);
extern const char* const kTestRPCNames[3];  // by guarantee class

}  // namespace halvorn::test
