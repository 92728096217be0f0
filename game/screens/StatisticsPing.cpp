/*
 * Sends moment reports to a replaceable sender held in a function-local static, and uses the
 * HitCounter singleton while that sender is empty.
 */
#include "game/screens/StatisticsPing.h"

#include <utility>

#include "net/game/HitCounter.h"

namespace statistics_ping {

namespace {

Sender& CurrentSender() {
    static Sender sender;
    return sender;
}

}  // namespace

void Ping(const char* moment) {
    if (const Sender& sender = CurrentSender(); sender) {
        sender(moment);
        return;
    }
    HitCounter::Instance().Ping(moment);
}

Sender SetSender(Sender sender) { return std::exchange(CurrentSender(), std::move(sender)); }

}  // namespace statistics_ping
