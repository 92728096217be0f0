/*
 * On destruction, clears the receiver pointer of every connection still listing this receiver.
 */
#include "net/game/GameEventReceiver.h"

#include "net/game/GameConnection.h"

GameEventReceiver::~GameEventReceiver() {
    for (GameConnection* connection : connections_) {
        connection->receiver_ = nullptr;
    }
}
