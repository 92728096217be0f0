#pragma once
// StatisticsPing: the moments of play the screens report to the web-statistics service
// ("FinishGame", "WinAwardCert", "EnterLine"), through the program's hit-counter pinger. Tests
// put a sender of their own in its place to hear the moments. Main thread only.

#include <functional>

namespace statistics_ping {

using Sender = std::function<void(const char* moment)>;

// Reports the moment through the current sender.
void Ping(const char* moment);
// Replaces the sender and returns the one before; an empty sender restores the pinger.
Sender SetSender(Sender sender);

}  // namespace statistics_ping
