#pragma once
// A small object that one side of an event connection posts and the other side re-creates from
// its class id, reads and runs. Its guarantee class says whether it is resent until delivered and
// whether it runs in posting order; its direction says which side may send it.

#include <cstdint>

#include "net/Object.h"

namespace HNet {

class BitStream;
class EventConnection;

class NetEvent : public Object {
public:
    enum GuaranteeType : std::uint32_t {
        GuaranteedOrdered = 0,  // resent until delivered, run in posting order
        Guaranteed = 1,         // resent until delivered, run on arrival
        Unguaranteed = 2,       // sent once, lost with its packet
    };
    enum EventDirection : std::uint32_t {
        DirUnset = 0,  // never valid on the wire
        DirAny = 1,
        DirServerToClient = 2,
        DirClientToServer = 3,
    };

    NetEvent(GuaranteeType guarantee, EventDirection direction) : guarantee_(guarantee), direction_(direction) {}

    GuaranteeType getGuaranteeType() const { return guarantee_; }
    EventDirection getEventDirection() const { return direction_; }

    // An event class answers the same class record (getClassRep) for every event of it: a connection
    // looks the record up once per class.

    // Writes the event after its class id; reads what pack wrote. A read that fails sets the
    // stream's error flag (or the connection's error text) and the event is not run.
    virtual void pack(EventConnection* connection, BitStream& stream) = 0;
    virtual void unpack(EventConnection* connection, BitStream& stream) = 0;
    // Runs the event on the receiving connection.
    virtual void process(EventConnection* connection) = 0;
    // The sending side's notifications: queued, written into a packet, and whether it made it
    // (an unguaranteed event whose packet was lost hears false; a guaranteed one only true).
    virtual void notifyPosted(EventConnection* connection) {}
    virtual void notifySent(EventConnection* connection) {}
    virtual void notifyDelivered(EventConnection* connection, bool madeIt) {}
    // The class record's name, or "NetEvent" for a class without a record.
    virtual const char* debugName() const;

protected:
    ~NetEvent() override = default;

private:
    GuaranteeType guarantee_;
    EventDirection direction_;
};

}  // namespace HNet
