#pragma once
// The network front's one table of what arrives over the game connection: every server message
// and every piece of the connection's own news, each declared once with its id, the event classes
// it comes in (from the type of payload its handler takes) and the handler of the front that runs
// it. An id the table lacks, a server message in another class, or the connection's news sent by
// the server reaches no one. Everything the table takes goes on to the screens' bindings after the
// front's handler.

#include <cstdint>
#include <span>

class NetHandler;
class TGEvent;

struct ServerMessage {
    std::int32_t eventId;
    std::uint32_t kinds;  // EventKind bits of the classes it may arrive in
    // The connection's own news: never taken from the server.
    bool connectionNews;
    // Handled from any connection, not only the front's own.
    bool anyConnection;
    // Decodes the payload and runs the front's handler; nothing when the payload is malformed or
    // out of range. Null when only the screens handle the message.
    void (*run)(NetHandler& front, const TGEvent& event);

    // The event is of a class this message comes in.
    bool Accepts(const TGEvent& event) const;
};

// The declaration of that id; null for an id the table lacks.
const ServerMessage* FindServerMessage(std::int32_t eventId);
// Every declaration, in id order.
std::span<const ServerMessage> ServerMessages();
