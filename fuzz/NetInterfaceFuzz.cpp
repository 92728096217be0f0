// Feeds arbitrary datagrams to an accepting interface (from a stranger's address and from its
// connected client's address) and to the client's established connection. Both interfaces stay
// on 127.0.0.1 and run on an injected clock; the connection is made again whenever an input ended
// it, so later inputs still reach an established connection.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/support/FuzzTarget.h"
#include "net/AsymmetricKey.h"
#include "net/BitStream.h"
#include "net/NetClassRep.h"
#include "net/NetConnection.h"
#include "net/NetInterface.h"
#include "platform/net/TickClock.h"

namespace net_interface_fuzz {

namespace {

class FuzzConnection : public HNet::NetConnection {
public:
    HNet::NetClassRep* getClassRep() const override { return HNet::NetClassRep::findClass("FuzzConnection"); }
    std::uint32_t classGroup() const override { return HNet::NetClassGroupGame; }

protected:
    bool hasDataToSend() override { return true; }
    void writePayload(HNet::BitStream& stream, PacketNotify*) override { stream.putInt(0x5A5A, 16); }
    void readPayload(HNet::BitStream& stream) override { (void)stream.getInt(16); }
};

struct World {
    platform::net::ManualTickClock clock{5000000};
    HNet::RefPtr<HNet::NetInterface> server;
    HNet::RefPtr<HNet::NetInterface> client;
    HNet::RefPtr<FuzzConnection> connection;

    World() {
        HNet::NetClassRep::registerClass("FuzzConnection", HNet::NetClassGroupGameMask, HNet::NetClassTypeNone, 0,
                                         [] { return static_cast<HNet::Object*>(new FuzzConnection()); });
        HNet::NetClassRep::initialize();
        const HNet::SocketAddress loopback(HNet::IPProtocol, HNet::Localhost, 0);
        server = new HNet::NetInterface(loopback);
        server->setPrivateKey(new HNet::AsymmetricKey(32));
        server->setPuzzleDifficulty(0);
        client = new HNet::NetInterface(loopback);
        client->setAllowsConnections(false);
        if (!server->isValid() || !client->isValid()) {
            std::abort();
        }
    }

    void pump() {
        server->receivePackets();
        server->processConnections();
        client->receivePackets();
        client->processConnections();
        clock.Advance(37);
    }

    // Plain (no key exchange), so that inputs reach past the packet check.
    void ensureConnected() {
        if (connection && connection->isEstablished() && server->getConnectionCount() == 1) {
            return;
        }
        if (connection && connection->isEstablished()) {
            connection->disconnect("Again");
        }
        connection = new FuzzConnection();
        connection->connect(client.get(), server->getBoundAddress(), false, false);
        for (int i = 0; i < 200 && !(connection->isEstablished() && server->getConnectionCount() == 1); ++i) {
            pump();
        }
        if (!connection->isEstablished()) {
            std::abort();  // the loopback handshake itself must always work
        }
    }
};

World& TheWorld() {
    static World* world = new World();
    return *world;
}

}  // namespace

HALVORN_FUZZ_TARGET(NetInterfaceFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 1501) {
        return 0;
    }
    World& world = TheWorld();
    world.ensureConnected();
    std::vector<std::uint8_t> packet(data + 1, data + size);
    HNet::BitStream stream(packet.data(), static_cast<std::uint32_t>(packet.size()), 0);
    switch (data[0] % 3) {
        case 0: {
            const HNet::SocketAddress stranger(HNet::IPProtocol, HNet::Localhost, 9);
            world.server->processPacket(stranger, stream);
            if (world.server->getConnectionCount() > 1) {
                std::abort();  // a stranger cannot know its identity token
            }
            break;
        }
        case 1:
            world.server->processPacket(world.client->getBoundAddress(), stream);
            break;
        default:
            world.client->processPacket(world.server->getBoundAddress(), stream);
            break;
    }
    world.pump();
    return 0;
}

}  // namespace net_interface_fuzz
