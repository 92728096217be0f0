#pragma once
// What a game connection hands everything that arrives on it to: the network front that made the
// connection, or the server's record of the client that it accepted. The connection knows its one
// receiver, so nothing is looked up on the way; a receiver that goes away detaches itself from
// every connection that still names it, so nothing reaches a receiver that is gone. Main thread
// only.

#include <cstdint>
#include <vector>

class GameConnection;
class TGEvent;

// Where an event handed to a receiver came from.
enum class GameEventOrigin : std::uint8_t {
    Peer,        // read from the bytes the other end sent
    Connection,  // the connection's own news: attempt failed, ended, established
};

class GameEventReceiver {
public:
    // One event, which lives for the call (a receiver keeps it only by taking a use). True when
    // the receiver took it: a connection whose news of being established is not taken closes
    // with "ServerError".
    virtual bool OnGameEvent(GameConnection& connection, TGEvent& event, GameEventOrigin origin) = 0;

protected:
    GameEventReceiver() = default;
    // Detaches from every connection that still names this receiver.
    ~GameEventReceiver();
    GameEventReceiver(const GameEventReceiver&) = delete;
    GameEventReceiver& operator=(const GameEventReceiver&) = delete;

private:
    friend class GameConnection;
    std::vector<GameConnection*> connections_;  // those whose receiver this is
};
