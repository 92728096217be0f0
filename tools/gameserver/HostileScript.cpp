// The hostile built-in script of the test game server: a game whose server sends malformed and
// hostile world messages. A sound client takes none of them: the world, the scores and the
// screens stay as they were. docs/test-server.md lists what each line tries.

#include "tools/gameserver/ServerScript.h"

namespace gameserver {

// Returns the hostile built-in script as raw text for the script parser. It holds a single rule
// for a client's StartingGame with int 1. The rule answers with GameSynchronized, starts the
// clock, sends SynchGameStart carrying the clock, sends StartingGame -1 and starts ghosting. It
// then repeats SynchGame with the clock every 1000 ms. Every other action carries "after 1000" and
// sends one bad message: truncated or overlong buffers, handles 0 or 65535, out-of-range kinds and
// counts, NaN, infinite or huge floats, negative amounts, ids given as raw numbers, and the id
// 0xffffffff.
const char* ServerScript::HostileText() {
    return R"SCRIPT(# Test game server: a hostile game, for tests that drive the network front themselves (no
# login is asked for). Once the mission is loaded, a burst of world messages that are malformed,
# out of range or aimed at what the server must not touch. Handles: 13 the local craft, 14 the
# partner's, 6 a live object.
on StartingGame int 1: send GameSynchronized int 1; clock; send SynchGameStart buffer u8 1 f32 clock; \
  send StartingGame int -1; ghost; every 1000 send SynchGame float clock; \
  after 1000 send MissionObjectDestroyed buffer u8 0 u16 0; \
  after 1000 send MissionObjectDestroyed buffer u8 0 u16 65535; \
  after 1000 send MissionObjectDestroyed buffer u8 0 u16 13; \
  after 1000 send MissionObjectDestroyed buffer u8 1 u16 14; \
  after 1000 send MissionObjectDestroyed buffer u8 7 u16 6; \
  after 1000 send MissionObjectDestroyed buffer u8 0; \
  after 1000 send MissionObjectDestroyed int 6; \
  after 1000 send CreateBatteries buffer f32 0 f32 0 f32 0 f32 0 f32 0 f32 0 u16 0 u8 3 u16 6 u8 3 u16 990 u8 99; \
  after 1000 send CreateBatteries buffer f32 nan f32 inf f32 0 f32 0 f32 0 f32 0 u16 991 u8 3; \
  after 1000 send CreateBatteries buffer f32 0 f32 0 f32 0 f32 1e30 f32 -inf f32 0 u16 992 u8 3; \
  after 1000 send CreateBatteries buffer f32 0 f32 0 f32 0 f32 0 f32 0 f32 0 u16 993; \
  after 1000 send CreateBatteries buffer f32 0 f32 0; \
  after 1000 send ObjectGrappled buffer u8 1 u16 13; \
  after 1000 send ObjectGrappled buffer u8 0 u16 6; \
  after 1000 send ObjectGrappled buffer u8 5 u16 65535; \
  after 1000 send ApplyPowerup buffer u8 0 u8 9 i32 100 f32 3; \
  after 1000 send ApplyPowerup buffer u8 0 u8 0 i32 -100 f32 3; \
  after 1000 send ApplyPowerup buffer u8 0 u8 0 i32 100 f32 nan; \
  after 1000 send ApplyPowerup buffer u8 0 u8 0 i32 100 f32 1e9; \
  after 1000 send ApplyPowerup buffer u8 3 u8 0 i32 100 f32 3; \
  after 1000 send ApplyPowerup buffer u8 0 u8 0 i32 100; \
  after 1000 send DestroyComponent buffer u16 6 u8 200 u8 0; \
  after 1000 send DestroyComponent buffer u16 0 u8 0 u8 0; \
  after 1000 send DestroyComponent buffer u16 13 u8 0 u8 9; \
  after 1000 send TriggerCommandActions buffer f32 nan u16 6 u8 0; \
  after 1000 send TriggerCommandActions buffer f32 -1 u16 0 u8 0; \
  after 1000 send FireProjectile buffer u16 0 u16 14 u16 13 i32 0 f32 0; \
  after 1000 send FireProjectile buffer u16 995 u16 14 u16 13 i32 7 f32 0; \
  after 1000 send FireProjectile buffer u16 996 u16 14 u16 13 i32 0 f32 nan; \
  after 1000 send FireProjectile buffer u16 997 u16 14 u16 13 i32 0 f32 -5; \
  after 1000 send FireProjectile buffer u16 998 u16 65535 u16 13 i32 0 f32 0; \
  after 1000 send FireProjectile buffer u16 999 u16 14; \
  after 1000 send ScoreDeduction buffer i32 0 i32 -500; \
  after 1000 send ScoreDeduction buffer i32 9 i32 25; \
  after 1000 send ScoreDeduction buffer i32 0; \
  after 1000 send DelayedCommand tgint -1; \
  after 1000 send DelayedCommand tgint 2147483647; \
  after 1000 send SynchGame float nan; \
  after 1000 send SynchGame float 1e9; \
  after 1000 send SynchGameStart buffer u8 1 f32 -inf; \
  after 1000 send EndGameStat buffer i32 1 i32 2; \
  after 1000 send HighScore buffer u8 9 u8 1 u8 1 tgstring "Bolt" i32 1; \
  after 1000 send HighScore buffer u8 0 u8 1 u8 1 tgstring "Bolt"; \
  after 1000 send QuickChat int 77; \
  after 1000 send 0x800019 tgevent; \
  after 1000 send 0x800037 tgevent; \
  after 1000 send 0x800002 string "ServerDone"; \
  after 1000 send 0x8000ff buffer hex "00"; \
  after 1000 send 0xffffffff bare; \
  after 1000 send WebCamNumber int 3
)SCRIPT";
}

}  // namespace gameserver
