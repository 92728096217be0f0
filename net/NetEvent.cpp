/*
 * Gives an event a log name: its class record's name, or a fixed fallback when the class has none.
 */
#include "net/NetEvent.h"

#include "net/NetClassRep.h"

namespace HNet {

const char* NetEvent::debugName() const {
    const NetClassRep* rep = getClassRep();
    return rep != nullptr ? rep->getClassName() : "NetEvent";
}

}  // namespace HNet
