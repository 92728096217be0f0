// Feeds arbitrary event and ghost sections (the payload of data packets after the packet header)
// to a ghosting connection that shares every event class, as packets in a row: ordered events wait
// across packets, ghosts live across packets. Input: a flags byte (bit 0: this side initiated the
// connection; bit 1: it ghosts to this side; bit 2: the diagnostics flag), then packets, each a
// 2-byte little-endian bit count followed by its bytes. A packet that sets an error text ends the
// input, as it would end the connection.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/support/FuzzTarget.h"
#include "net/BitStream.h"
#include "net/GhostConnection.h"
#include "net/NetClassRep.h"
#include "net/RPCEvent.h"
#include "net/game/NetPlayerObject.h"

namespace event_ghost_section_fuzz {

namespace {

const HNet::RPCMethodDescriptor& EverySignature() {
    static const HNet::RPCMethodDescriptor parsed = [] {
        HNet::RPCMethodDescriptor d;
        std::string error;
        if (!HNet::RPCMethodDescriptor::parse(
                "(S8 a, U16 b, S32 c, F32 d, SignedInt<7> e, Int<5> f, SignedFloat<9> g, Float<3> h, const char *i, "
                "RangedU32<3, 1000> j, bool k, StringTableEntryRef l, const Vector<S16> &m, ByteBufferRef n, "
                "IPAddressRef o, const Vector<StringTableEntry> &p, const Vector<ByteBufferRef> &q)",
                &d, &error)) {
            std::abort();
        }
        return d;
    }();
    return parsed;
}

class FuzzGhostConnection;

// An RPC with every argument type; its handler checks that it got every argument.
class EveryTypeRPC : public HNet::RPCEvent {
public:
    EveryTypeRPC() : RPCEvent(EverySignature(), GuaranteedOrdered, DirAny) {}
    HNet::NetClassRep* getClassRep() const override { return HNet::NetClassRep::findClass("RPC_Fuzz_rpcEveryType"); }

protected:
    bool checkTarget(HNet::EventConnection*) const override { return true; }
    void invoke(HNet::EventConnection*, const HNet::RPCArguments& arguments) override {
        if (arguments.size() != EverySignature().arguments.size() || arguments.buffer(13) == nullptr) {
            std::abort();
        }
    }
};

class FuzzGhostConnection : public HNet::GhostConnection, public NetPlayerObjectHost {
public:
    HNet::NetClassRep* getClassRep() const override { return HNet::NetClassRep::findClass("FuzzGhostConnection"); }
    std::uint32_t classGroup() const override { return HNet::NetClassGroupGame; }
    using HNet::GhostConnection::readPayload;
};

void RegisterOnce() {
    static const bool done = [] {
        HNet::NetClassRep::registerClass("FuzzGhostConnection", HNet::NetClassGroupGameMask, HNet::NetClassTypeNone, 0,
                                         [] { return static_cast<HNet::Object*>(new FuzzGhostConnection()); });
        HNet::NetClassRep::registerClass<EveryTypeRPC>("RPC_Fuzz_rpcEveryType", HNet::NetClassGroupGameMask,
                                                       HNet::NetClassTypeEvent, 0);
        HNet::GhostConnection::registerClasses();
        NetPlayerObject::registerClass();
        return true;
    }();
    (void)done;
}

}  // namespace

HALVORN_FUZZ_TARGET(EventGhostSectionFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 16384) {
        return 0;
    }
    RegisterOnce();
    HNet::RefPtr<FuzzGhostConnection> connection = new FuzzGhostConnection();
    {
        std::uint8_t accept[4];
        const std::uint32_t count =
            HNet::NetClassRep::getNetClassCount(HNet::NetClassGroupGame, HNet::NetClassTypeEvent);
        for (int i = 0; i < 4; ++i) {
            accept[i] = static_cast<std::uint8_t>(count >> (8 * i));
        }
        HNet::BitStream stream(accept, 4);
        std::string error;
        if (!connection->readAcceptData(stream, &error)) {
            std::abort();
        }
    }
    connection->getConnectionParameters().isInitiator = (data[0] & 1) != 0;
    connection->HNet::NetConnection::onEstablished();
    connection->enableGhostTo((data[0] & 2) != 0);
    connection->getConnectionParameters().debugObjectSizes = (data[0] & 4) != 0;

    std::size_t at = 1;
    while (at + 2 <= size) {
        const std::uint32_t bits = data[at] | (std::uint32_t{data[at + 1]} << 8);
        at += 2;
        const std::size_t bytes = std::min<std::size_t>((bits + 7) / 8, size - at);
        // A copy of exactly the packet's bytes, so a read past them is a sanitizer finding.
        std::vector<std::uint8_t> packet(data + at, data + at + bytes);
        at += bytes;
        HNet::BitStream stream(packet.data(), static_cast<std::uint32_t>(packet.size()));
        stream.setMaxSizes(std::min<std::uint32_t>(bits, static_cast<std::uint32_t>(packet.size()) * 8), 0);
        connection->readPayload(stream);
        if (!connection->getErrorText().empty()) {
            break;
        }
        if (connection->getLocalGhostCount() > HNet::GhostConnection::kMaxGhostCount) {
            std::abort();
        }
    }
    return 0;
}

}  // namespace event_ghost_section_fuzz
