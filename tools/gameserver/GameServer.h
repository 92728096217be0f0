#pragma once
// The scripted test game server: a network interface on 127.0.0.1 that accepts game connections
// (handshake with its private key, packets, events, ghosting), answers each client's messages from
// a script table and writes one record line for everything it receives, sends and sees happen.
// docs/test-server.md is its contract. Main thread only; Pump runs one pass.

#include <csignal>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "net/AsymmetricKey.h"
#include "net/NetInterface.h"
#include "net/Object.h"
#include "net/game/GameEventReceiver.h"
#include "tools/gameserver/ServerScript.h"

class GameConnection;
namespace HNet {
class GhostConnection;
}  // namespace HNet
class NetPlayerObject;
class TGEvent;

namespace gameserver {

class GameServer final : private HNet::RemoteConnectionHook {
public:
    // Clients served at once; a connection beyond them is closed with "TooManyConnections".
    static constexpr std::size_t kMaxClients = 32;
    // Delayed and repeating actions one client may have waiting.
    static constexpr std::size_t kMaxPendingPerClient = 256;

    struct Options {
        std::uint16_t port = 0;  // on 127.0.0.1; 0 takes a free port
        HNet::RefPtr<HNet::AsymmetricKey> key;
        // Leading zero bits of the client puzzle; -1 keeps the network library's default.
        std::int32_t puzzleDifficulty = -1;
    };

    // The record goes to `record`, one flushed line each.
    GameServer(ServerScript script, std::ostream& record);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Opens the interface. False with a reason when there is no private key or the port cannot
    // be bound. Writes the record line "listening 127.0.0.1:<port>".
    bool Start(const Options& options, std::string* error);
    // One pass: receive (deliveries queue the script's answers), run the actions that are due,
    // send, and forget clients whose connection has gone.
    void Pump();

    HNet::SocketAddress Address() const;
    std::size_t ClientCount() const { return clients_.size(); }
    HNet::NetInterface* Interface() const { return interface_.get(); }

private:
    struct Client;
    class ClientHandler;
    friend class ClientHandler;

    // A new client: its record becomes the receiver and player-object listener of the connection.
    void onRemoteConnection(HNet::NetConnection& connection) override;
    void OnEvent(Client& client, TGEvent& event, GameEventOrigin origin);
    void Fire(Client& client, const ScriptRule& rule, const BuildContext& echo);
    void FireEstablished(Client& client);
    void RunDue(Client& client, std::uint32_t now);
    void Run(Client& client, const ScriptAction& action, std::uint64_t order, const BuildContext& echo,
             std::uint32_t now);
    void Send(Client& client, const ScriptEvent& event, const BuildContext& context);
    float ClockOf(const Client& client, std::uint32_t now) const;
    void Record(const Client& client, const std::string& text);

    ServerScript script_;
    std::ostream& record_;
    HNet::RefPtr<HNet::NetInterface> interface_;
    std::vector<std::unique_ptr<Client>> clients_;
    std::uint32_t nextClientNumber_ = 1;
    std::uint64_t nextPendingOrder_ = 0;
};

// Registers the framework and network classes the server needs (once is enough; later calls
// change nothing).
void RegisterServerClasses();

// The program: options, key, script, record, then the loop until `stop` is set or the run time
// is over. Answers the exit code: 0, 1 for a failure to start, 2 for bad options or a bad script.
int RunGameServer(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                  const volatile std::sig_atomic_t* stop);

}  // namespace gameserver
