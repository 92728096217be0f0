/*
 * Runs a scripted game server on the loopback address that requires key exchange. Each incoming
 * GameConnection gets a Client whose handler forwards every event to OnEvent. OnEvent records the
 * event, matches it against the script's rules and only queues the chosen rule's actions in the
 * client's pending list. Pump then receives packets, runs each client's due actions in
 * due-then-order sequence, feeds the script clock to the partner ghost, processes connections and
 * drops clients whose connection is gone. Start must succeed before Pump does anything, because
 * Pump returns at once without an interface.
 */
#include "tools/gameserver/GameServer.h"

#include <algorithm>
#include <cstdio>

#include "framework/core/TGEvent.h"
#include "framework/core/TGEventModule.h"
#include "framework/files/TGBufferStream.h"
#include "net/game/GameConnection.h"
#include "net/game/GameConnectionEvent.h"
#include "net/game/GameEventIds.h"
#include "net/game/NetPlayerObject.h"
#include "tools/gameserver/ScriptEventBytes.h"
#include "tools/gameserver/ScriptPrinter.h"

namespace gameserver {

// A delayed or repeating action of one client. The action lives in the script, which the server
// keeps as long as it has clients.
struct Pending {
    // A time on the interface's clock; RunDue compares it through a signed difference, so it keeps
    // working when the counter wraps.
    std::uint32_t due = 0;
    // When the rule fired and where in it: ties at one time run in this order, a repeat keeps it,
    // and a stop cancels what has a lower one.
    std::uint64_t order = 0;
    // Points into a rule of script_, or at the static refusal action built in OnEvent.
    const ScriptAction* action = nullptr;
    // Built from the message that fired the rule; each repeat reuses it unchanged.
    BuildContext echo;
};

// Receives everything one client's connection hands over, and the client's player ghost.
class GameServer::ClientHandler final : public GameEventReceiver, public NetPlayerObjectListener {
public:
    // The Client owns this handler through a unique_ptr, so the references stay valid for as long
    // as the connection can call it.
    ClientHandler(GameServer& server, Client& client) : server_(server), client_(client) {}
    ~ClientHandler() = default;
    bool OnGameEvent(GameConnection&, TGEvent& event, GameEventOrigin origin) override {
        server_.OnEvent(client_, event, origin);
        return true;
    }
    void OnPlayerGhostAdded(HNet::GhostConnection&, NetPlayerObject& object) override {
        char text[64];
        std::snprintf(text, sizeof text, "ghost NetPlayerObject difficulty %d", object.getDifficulty());
        server_.Record(client_, text);
    }
    // What is ghosted to the client is put in scope by the "ghost" action alone.
    void OnPlayerScopeQuery(HNet::GhostConnection&, NetPlayerObject&) override {}

private:
    GameServer& server_;
    Client& client_;
};

struct GameServer::Client {
    GameServer* server = nullptr;
    std::uint32_t number = 0;
    HNet::WeakPtr<GameConnection> connection;
    std::unique_ptr<ClientHandler> handler;
    // Sized to the rule count when the client connects. Every rule that fires is marked, but only
    // "once" rules check the mark.
    std::vector<bool> spent;  // per rule: a "once" rule that has fired
    std::vector<Pending> pending;
    HNet::RefPtr<NetPlayerObject> partner;
    bool clockRunning = false;
    // The interface time at the "clock" action; ClockOf measures from it.
    std::uint32_t clockOrigin = 0;
    // These two flags decide whether the client counts against kMaxClients.
    bool established = false;
    bool ended = false;
};

namespace {

// The byte form of an event, as a game connection carries it; empty when it cannot be written.
std::vector<std::uint8_t> EventBytes(const TGEvent& event) {
    // Writes into a buffer of kMaxEventBytes; an event that does not fit sets a stream error and
    // yields an empty result.
    std::vector<std::uint8_t> buffer(ServerScript::kMaxEventBytes);
    TGBufferStream stream(static_cast<std::int32_t>(buffer.size()), buffer.data(), TGBufferStream::DIRECTION_WRITE,
                          false);
    if (!event.WriteToNetStream(stream) || stream.GetError() != TGStream::STATE_OK) {
        return {};
    }
    // Trimmed to the bytes actually written.
    buffer.resize(static_cast<std::size_t>(stream.Tell()));
    return buffer;
}

// Ids that the connection raises about itself, never ones a peer may send.
bool IsConnectionNewsId(std::int32_t id) {
    return id == GameEventId::kConnectFailed || id == GameEventId::kDisconnected || id == GameEventId::kEstablished;
}

}  // namespace

void RegisterServerClasses() {
    RegisterEventClasses();
    RegisterGameEventClasses();
    GameConnection::registerClasses();
}

// record_ is a reference, so the stream must outlive the server.
GameServer::GameServer(ServerScript script, std::ostream& record) : script_(std::move(script)), record_(record) {}

GameServer::~GameServer() {
    // The interface tells every client "Shutdown"; their handlers must still be there for the
    // local events that causes.
    interface_ = nullptr;
    clients_.clear();
}

bool GameServer::Start(const Options& options, std::string* error) {
    // Refuses to start without a private key, because the interface requires key exchange.
    if (!options.key || !options.key->isValid() || !options.key->hasPrivateKey()) {
        *error = "no private server key";
        return false;
    }
    // Bound to localhost only, so no other machine can connect.
    const HNet::SocketAddress bind(HNet::IPProtocol, HNet::Localhost, options.port);
    HNet::RefPtr<HNet::NetInterface> theInterface = new HNet::NetInterface(bind);
    if (!theInterface->isValid()) {
        *error = "cannot open a socket on " + bind.toString();
        return false;
    }
    theInterface->setAllowsConnections(true);
    theInterface->setRequiresKeyExchange(true);
    theInterface->setPrivateKey(options.key.get());
    // A negative difficulty keeps the interface's own setting.
    if (options.puzzleDifficulty >= 0) {
        theInterface->setPuzzleDifficulty(static_cast<std::uint32_t>(options.puzzleDifficulty));
    }
    theInterface->setRemoteConnectionHook(this);
    interface_ = theInterface;
    // Logs the port reported by the bound socket rather than the one requested.
    record_ << "listening 127.0.0.1:" << Address().port << std::endl;
    return true;
}

HNet::SocketAddress GameServer::Address() const {
    return interface_ ? interface_->getBoundAddress() : HNet::SocketAddress();
}

void GameServer::onRemoteConnection(HNet::NetConnection& connection) {
    // Connections of any other class are left alone and never get a Client.
    auto* game = dynamic_cast<GameConnection*>(&connection);
    if (game == nullptr) {
        return;
    }
    auto client = std::make_unique<Client>();
    client->server = this;
    client->number = nextClientNumber_++;
    client->connection = game;
    // The Client sits on the heap, and moving its unique_ptr into clients_ does not move it, so
    // the handler's reference survives the push_back.
    client->handler = std::make_unique<ClientHandler>(*this, *client);
    client->spent.assign(script_.Rules().size(), false);
    game->setReceiver(client->handler.get());
    game->setPlayerObjectListener(client->handler.get());
    Record(*client, "connecting " + connection.getRemoteAddress().toString());
    clients_.push_back(std::move(client));
}

void GameServer::OnEvent(Client& client, TGEvent& event, GameEventOrigin origin) {
    const std::int32_t id = event.GetEventId();
    if (origin == GameEventOrigin::Peer && IsConnectionNewsId(id)) {
        // A client cannot pretend the connection's own news.
        char text[64];
        std::snprintf(text, sizeof text, "dropped 0x%x: a local event id", static_cast<unsigned>(id));
        Record(client, text);
        return;
    }
    if (id == GameEventId::kEstablished) {
        client.established = true;
        // Counts this client too. With kMaxClients clients already live, the next one brings the
        // count to kMaxClients + 1 and is refused.
        std::size_t established = 0;
        for (const auto& c : clients_) {
            established += c->established && !c->ended ? 1 : 0;
        }
        Record(client, "established");
        if (established > kMaxClients) {
            static const ScriptAction kRefuse = [] {
                ScriptAction refuse;
                refuse.kind = ScriptAction::Disconnect;
                refuse.text = "TooManyConnections";
                return refuse;
            }();
            // The refusal is queued due now rather than run here, and no "established" rule fires
            // for this client.
            client.pending.push_back({interface_->getCurrentTime(), nextPendingOrder_++, &kRefuse, {}});
            return;
        }
        FireEstablished(client);
        return;
    }
    if (id == GameEventId::kConnectFailed || id == GameEventId::kDisconnected) {
        const auto& text = static_cast<const GameConnectionStringEvent&>(event);
        // Only string events carry a reason; otherwise the record shows an empty text. Each byte
        // is widened to one UTF-16 unit for QuoteText.
        const char* reason = event.IsA(GameConnectionStringEvent::TYPE_ID) ? text.GetString() : nullptr;
        std::u16string units;
        for (const char* p = reason != nullptr ? reason : ""; *p != 0; ++p) {
            units.push_back(static_cast<unsigned char>(*p));
        }
        Record(client, "ended " + QuoteText(units));
        // From here on, messages are still recorded but fire nothing, and everything already
        // queued is dropped.
        client.ended = true;
        client.pending.clear();
        return;
    }
    // The event is written back to bytes because both rule matching and the record work on the
    // byte form.
    const std::vector<std::uint8_t> bytes = EventBytes(event);
    if (bytes.empty()) {
        Record(client, "recv unreadable event");
        return;
    }
    Record(client, "recv " + FormatEvent(bytes));
    if (client.ended) {
        return;
    }
    // Walks the matching rules in script order, skipping spent "once" rules. The first other rule
    // fires and ends the search.
    for (int index = script_.FindRule(bytes); index >= 0; index = script_.FindRule(bytes, index + 1)) {
        const ScriptRule& rule = script_.Rules()[static_cast<std::size_t>(index)];
        if (rule.once && client.spent[static_cast<std::size_t>(index)]) {
            continue;
        }
        client.spent[static_cast<std::size_t>(index)] = true;
        Fire(client, rule, EchoOf(bytes));
        break;
    }
}

void GameServer::FireEstablished(Client& client) {
    const auto& rules = script_.Rules();
    for (std::size_t i = 0; i < rules.size(); ++i) {
        // The first established rule that is not spent fires. It has no message, so its echo
        // context is empty.
        if (rules[i].trigger != ScriptRule::Established || (rules[i].once && client.spent[i])) {
            continue;
        }
        client.spent[i] = true;
        Fire(client, rules[i], BuildContext{});
        return;
    }
}

void GameServer::Fire(Client& client, const ScriptRule& rule, const BuildContext& echo) {
    // Nothing runs inside a delivery: the actions wait for the pass's action step, so a
    // disconnect never pulls the connection away from under the packet being read.
    const std::uint32_t now = interface_->getCurrentTime();
    for (const ScriptAction& action : rule.actions) {
        // On reaching the cap, the rest of the rule's actions are dropped; the actions already
        // queued stay.
        if (client.pending.size() >= kMaxPendingPerClient) {
            Record(client, "dropped an action: too many waiting");
            return;
        }
        // Actions with no delay are queued too; each action gets the next order number, so a
        // rule's actions keep their written sequence.
        client.pending.push_back({now + action.afterMs, nextPendingOrder_++, &action, echo});
    }
}

float GameServer::ClockOf(const Client& client, std::uint32_t now) const {
    // The unsigned subtraction survives counter wrap. For example, an origin of 10000 and a now of
    // 12500 give 2.5 s.
    return client.clockRunning ? static_cast<float>(now - client.clockOrigin) / 1000.0f : 0.0f;
}

void GameServer::Pump() {
    if (!interface_) {
        return;
    }
    // Incoming events only queue actions; the due actions run in the loop below, before
    // processConnections.
    interface_->receivePackets();
    const std::uint32_t now = interface_->getCurrentTime();
    for (std::size_t i = 0; i < clients_.size(); ++i) {
        RunDue(*clients_[i], now);
    }
    for (const auto& client : clients_) {
        if (client->partner) {
            client->partner->setGameTime(ClockOf(*client, now));
        }
    }
    interface_->processConnections();
    // Clients are removed only after processConnections, once their weak connection pointer is
    // null.
    std::erase_if(clients_, [](const std::unique_ptr<Client>& c) { return c->connection.get() == nullptr; });
}

void GameServer::RunDue(Client& client, std::uint32_t now) {
    // The due actions are taken out first: what they schedule (repeats) or cancel (stop) is the
    // rest of the list.
    std::vector<Pending> due;
    for (auto it = client.pending.begin(); it != client.pending.end();) {
        // Due when now is at or past the due time in wrap-safe terms. For example, now = 5 and due
        // = 0xFFFFFFF0 differ by 21, so that action is due.
        if (static_cast<std::int32_t>(now - it->due) >= 0) {
            due.push_back(*it);
            it = client.pending.erase(it);
        } else {
            ++it;
        }
    }
    // Sorts by due time with the same wrap-safe difference, then by order for ties.
    std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
        const std::int32_t d = static_cast<std::int32_t>(a.due - b.due);
        return d != 0 ? d < 0 : a.order < b.order;
    });
    for (const Pending& p : due) {
        // A disconnect earlier in this batch ends the client, and the rest of the batch is
        // skipped.
        if (client.ended || client.connection.get() == nullptr) {
            return;
        }
        Run(client, *p.action, p.order, p.echo, now);
        if (p.action->everyMs != 0 && !client.ended && client.pending.size() < kMaxPendingPerClient) {
            // Rescheduled from its own due time, not from now, so repeats do not drift. An action
            // at 500 every 4000 next falls at 4500, then 8500, and it keeps its original order for
            // later stops.
            client.pending.push_back({p.due + p.action->everyMs, p.order, p.action, p.echo});
        }
    }
}

void GameServer::Run(Client& client, const ScriptAction& action, std::uint64_t order, const BuildContext& echo,
                     std::uint32_t now) {
    // RunDue checks the connection before each Run, so it is not null here.
    GameConnection* connection = client.connection.get();
    switch (action.kind) {
        case ScriptAction::Send: {
            BuildContext context = echo;
            // The clock is read when the send runs, not when it was scheduled.
            context.clockSeconds = ClockOf(client, now);
            Send(client, action.event, context);
            break;
        }
        case ScriptAction::Disconnect: {
            Record(client, "disconnect " + QuoteText(std::u16string(action.text.begin(), action.text.end())));
            // Keeps the connection alive while disconnect runs.
            const HNet::RefPtr<GameConnection> hold = connection;
            connection->disconnect(action.text.c_str());
            client.ended = true;
            client.pending.clear();
            break;
        }
        case ScriptAction::Clock:
            client.clockRunning = true;
            client.clockOrigin = now;
            Record(client, "clock 0");
            break;
        case ScriptAction::Stop:
            // What was scheduled before the stop: by earlier rules, or earlier in its own rule.
            std::erase_if(client.pending, [order](const Pending& p) { return p.order < order; });
            // Actions that were due in the same pass and had lower orders were already taken out
            // by RunDue, so they still run.
            Record(client, "stop");
            break;
        case ScriptAction::Ghost:
            // The partner is created by whichever of "ghost" and "partner" runs first.
            if (!client.partner) {
                client.partner = new NetPlayerObject();
            }
            connection->setScopeObject(client.partner.get());
            connection->activateGhosting();
            connection->setScopeAlways(client.partner.get());
            Record(client, "ghost partner");
            break;
        case ScriptAction::Partner: {
            if (!client.partner) {
                client.partner = new NetPlayerObject();
            }
            // Only sets the partner's input; Pump updates its game time each pass.
            client.partner->setInputAxes(action.axisX, action.axisY);
            client.partner->setFirstSwitch(action.fire);
            char text[64];
            std::snprintf(text, sizeof text, "partner %g %g%s", static_cast<double>(action.axisX),
                          static_cast<double>(action.axisY), action.fire ? " fire" : "");
            Record(client, text);
            break;
        }
    }
}

void GameServer::Send(Client& client, const ScriptEvent& scriptEvent, const BuildContext& context) {
    std::vector<std::uint8_t> bytes;
    // The event is built as bytes and then read back into a TGEvent, because sendGameEvent takes
    // an event object. The reference is released whether or not the send succeeded.
    if (!BuildEventBytes(scriptEvent, context, &bytes)) {
        Record(client, "send failed: longer than 1023 bytes");
        return;
    }
    TGBufferStream stream(static_cast<std::int32_t>(bytes.size()), bytes.data(), TGBufferStream::DIRECTION_READ, false);
    TGEvent* event = ReadEventFromNetStream(stream);
    const bool sent = event != nullptr && client.connection.get()->sendGameEvent(event, 0);
    if (event != nullptr) {
        event->Release();
    }
    Record(client, std::string(sent ? "send " : "send failed ") + FormatEvent(bytes));
}

void GameServer::Record(const Client& client, const std::string& text) {
    // std::endl flushes, so each record line is out as soon as it happens.
    record_ << client.number << ' ' << text << std::endl;
}

}  // namespace gameserver
