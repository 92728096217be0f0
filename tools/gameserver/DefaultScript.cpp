// The built-in script of the test game server: the front-end road of docs/test-server.md. The
// server prints it with --print-script; a script file given with --script replaces it.

#include "tools/gameserver/ServerScript.h"

namespace gameserver {

// Returns a string literal with static storage, so the pointer stays valid for the whole run and
// the caller must not free it.
const char* ServerScript::DefaultText() {
    // Rule order matters beyond "first match": when a matching rule is a spent "once" rule,
    // GameServer::OnEvent goes on to the next matching rule. That is why the specific Login,
    // Callsign, Invite and ObjectGrabbed rules stand above their catch-all forms; a catch-all
    // moved up would shadow them. Times after "after" and "every" are milliseconds: the server
    // adds them to its current time, and its clock reports elapsed milliseconds divided by 1000.
    return R"SCRIPT(# Test game server: the front-end road. One rule a line; the first rule that matches a
# client message fires. Messages go by their names (docs/test-server.md).

# A new connection is asked for its login.
on established: send RequestLogin bare

# Login: name NUL password NUL, in UTF-16. Two accounts are known; "inuse" is logged in
# elsewhere; anything else is asked again (the client reports "AuthenticateFailed").
on Login buffer wsz "pilot" wsz "secret": send RequestCallsign bare
on Login buffer wsz "wingman" wsz "secret": send RequestCallsign bare
on Login buffer wsz "inuse" ...: disconnect "LoginInUse"
on Login: send RequestLogin bare

# Callsign: "taken" is refused with three free ones in its place; any other is taken and the
# buddy list is asked for.
on Callsign wstring "taken": send RequestCallsign buffer tgstring "taken1" tgstring "taken2" tgstring "taken3"
on Callsign: send RequestBuddyList bare

# Buddy list: after its start the server's own buddy "Bolt" is online (state 1) in craft 2, and
# the high-score table 0 is sent; each buddy the client adds is reported online.
on BuddyListStart: send BuddyState buffer u8 1 wchars "Bolt"; send CraftType buffer u8 2 wchars "Bolt"; send HighScore buffer u8 0 u8 2 u8 1 tgstring "Bolt" i32 52000 u8 2 tgstring "Ace" tgstring "Deuce" i32 41000
on AddBuddy: send BuddyState buffer u8 1 wchars echo
on RemoveBuddy: send BuddyState buffer u8 0 wchars echo

# "Bolt" invites the client once, four seconds after its craft type, which the craft selection
# sends as the lobby opens (the lobby reports no state of its own); a client that says it is
# ready for a game (state 3) is invited too.
once CraftType: after 4000 send Invite wstring "Bolt"
on BuddyState int 3: after 4000 send Invite wstring "Bolt"

# Invitations: "Ace" turns every invitation down; anyone else accepts. An accepted invitation,
# either way, places the client in the queue (byte 0: no queue of its own), which takes it from
# the lobby to the waiting screen, and the game with the buddy starts there a moment later.
on Invite wstring "Ace": after 500 send RejectInvite wstring "Ace"
on Invite: after 500 send EnterQueue buffer u8 0; after 3000 send StartingGame buffer u8 1 u8 2 tgstring echo
on AcceptInvite: send EnterQueue buffer u8 0; after 3000 send StartingGame buffer u8 1 u8 2 tgstring echo
on RejectInvite: stop
on CancelInvite: stop

# Queue: entered (the queue byte back), wait times (expected and longest, seconds), and after
# three seconds a partner is found. Leaving the queue cancels that.
on EnterQueue: send EnterQueue buffer u8 echo; send WaitTime buffer f32 30 f32 45; after 3000 send StartingGame buffer u8 1 u8 3 tgstring "Bolt"
on ExitQueue: stop; send ExitQueue bare

# Mission loaded: the game is synchronised, the clock starts at 0, ghosting starts both ways and
# the clock is sent every second. The partner flies a path of four steps, firing on two, and the
# world messages of a game follow (handles of the sample multiplayer world: 1 and 6 armed
# objects, 13 the client's craft). The partner grapples the alien 900 at 7 s and, its hook having
# pulled him in, reports what he gave (kind 4, 250 points) at 9 s. At 17 s the villain appears at
# the origin, which the sample world's ride then looks at from 250 units; the partner leaves him
# to the player for five seconds, grapples him at 22 s, which wins the game, and at 24 s reports
# him (kind 5, 1000 points); at 30 s, once the won mission has ended on the client, come the
# high-score tables and the statistics.
on StartingGame int 1: send GameSynchronized int 1; send WebCamNumber int 7; send RideSpeed int 1; clock; \
  send SynchGameStart buffer u8 1 f32 clock; send StartingGame int -1; ghost; \
  every 1000 send SynchGame float clock; \
  after 500 every 4000 partner 0.6 0.2; after 1500 every 4000 partner 0 0.6 fire; \
  after 2500 every 4000 partner -0.6 -0.2; after 3500 every 4000 partner 0 -0.5 fire; \
  after 3000 send CreateBatteries buffer f32 0 f32 0 f32 0 f32 0 f32 0 f32 0 u16 900 u8 4 u16 901 u8 3; \
  after 5000 send MissionObjectDestroyed buffer u8 1 u16 6; \
  after 7000 send ObjectGrappled buffer u8 1 u16 900; \
  after 9000 send ApplyPowerup buffer u8 1 u8 4 i32 250 f32 0; \
  after 11000 send ScoreDeduction buffer i32 1 i32 25; \
  after 13000 send FireProjectile buffer u16 950 u16 1 u16 13 i32 0 f32 0; \
  after 15000 send DelayedCommand tgint 0; \
  after 17000 send CreateBatteries buffer f32 0 f32 0 f32 0 f32 0 f32 0 f32 0 u16 902 u8 5; \
  after 22000 send ObjectGrappled buffer u8 1 u16 902; \
  after 24000 send ApplyPowerup buffer u8 1 u8 5 i32 1000 f32 0; \
  after 30000 send HighScore buffer u8 0 u8 3 u8 1 tgstring "Bolt" i32 52000 u8 2 tgstring "Ace" tgstring "Deuce" i32 41000 u8 1 tgstring "Nova" i32 12500; \
  after 30000 send HighScore buffer u8 1 u8 1 u8 2 tgstring "Bolt" tgstring "Nova" i32 64000; \
  after 30000 send HighScore buffer u8 2 u8 1 u8 1 tgstring "Deuce" i32 9000; \
  after 30000 send HighScore buffer u8 3 u8 1 u8 1 tgstring "Ace" i32 31000; \
  after 30000 send HighScore buffer u8 4 u8 1 u8 2 tgstring "Ace" tgstring "Bolt" i32 47500; \
  after 30000 send HighScore buffer u8 5 u8 1 u8 1 tgstring "Nova" i32 7700; \
  after 30000 send EndGameStat buffer i32 21500 i32 19500 i32 41000 i32 3 i32 1 i32 2 i32 1 i32 0 i32 0 i32 1 i32 0 i32 2 i32 2 i32 2 i32 2 i32 2 i32 0 u8 1 u8 0 u8 0 u8 0 u8 0 u8 0 u8 0 u8 0; \
  after 30000 stop

# The client's own grabs: the server confirms each to the client as player 0's grab, as it tells
# the partner's, and reports what the pick-up gave: the alien 900 (kind 4, 250 points), the cell
# 901 (kind 3, 50 points) and the villain 902 (kind 5, 1000 points), whose confirmation wins the
# game on the client's side too. Each pays once: a second grab of one, or a grab of anything
# else, is confirmed alone.
once ObjectGrabbed int 900: send ObjectGrappled buffer u8 0 u16 900; send ApplyPowerup buffer u8 0 u8 4 i32 250 f32 0
once ObjectGrabbed int 901: send ObjectGrappled buffer u8 0 u16 901; send ApplyPowerup buffer u8 0 u8 3 i32 50 f32 0
once ObjectGrabbed int 902: send ObjectGrappled buffer u8 0 u16 902; send ApplyPowerup buffer u8 0 u8 5 i32 1000 f32 0
on ObjectGrabbed: send ObjectGrappled buffer u8 0 u16 echo

# In the game: the partner answers each quick chat with the same message; quitting ends the clock.
on QuickChat: send QuickChat int echo
on QuitGame: stop
)SCRIPT";
}

}  // namespace gameserver
