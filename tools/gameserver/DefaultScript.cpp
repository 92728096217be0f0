// The built-in script of the test game server: the front-end road of docs/test-server.md. The
// server prints it with --print-script; a script file given with --script replaces it.

#include "tools/gameserver/ServerScript.h"

namespace gameserver {

const char* ServerScript::DefaultText() {
    return R"SCRIPT(# Test game server: the front-end road. One rule a line; the first rule that matches a
# client message fires. Ids are the game's message ids (docs/test-server.md).

# A new connection is asked for its login.
on established: send 0x800006 bare

# Login: name NUL password NUL, in UTF-16. Two accounts are known; "inuse" is logged in
# elsewhere; anything else is asked again (the client reports "AuthenticateFailed").
on 0x800007 buffer wsz "pilot" wsz "secret": send 0x800008 bare
on 0x800007 buffer wsz "wingman" wsz "secret": send 0x800008 bare
on 0x800007 buffer wsz "inuse" ...: disconnect "LoginInUse"
on 0x800007: send 0x800006 bare

# Callsign: "taken" is refused with three suggestions; any other is taken and the buddy list is
# asked for.
on 0x800009 wstring "taken": send 0x800008 buffer tgstring "taken" tgstring "taken1" tgstring "taken2"
on 0x800009: send 0x80001b bare

# Buddy list: after its start the server's own buddy "Bolt" is online (state 1) in craft 2, and
# the high-score table 0 is sent; each buddy the client adds is reported online.
on 0x80001c: send 0x800023 buffer u8 1 wchars "Bolt"; send 0x80002b buffer u8 2 wchars "Bolt"; send 0x80002d buffer u8 0 u8 2 u8 1 tgstring "Bolt" i32 52000 u8 2 tgstring "Ace" tgstring "Deuce" i32 41000
on 0x80001d: send 0x800023 buffer u8 1 wchars echo
on 0x80001e: send 0x800023 buffer u8 0 wchars echo

# Own buddy state 3 (ready for a game): "Bolt" invites the client two seconds later.
on 0x800023 int 3: after 2000 send 0x80001f wstring "Bolt"

# Invitations: "Ace" turns every invitation down; anyone else accepts and the game starts.
on 0x80001f wstring "Ace": after 500 send 0x800021 wstring "Ace"
on 0x80001f: after 500 send 0x80000a buffer u8 1 u8 2 tgstring echo
on 0x800020: send 0x80000a buffer u8 1 u8 2 tgstring echo
on 0x800021: stop
on 0x800022: stop

# Queue: entered (the queue byte back), wait times (expected and longest, seconds), and after
# three seconds a partner is found. Leaving the queue cancels that.
on 0x800025: send 0x800025 buffer u8 echo; send 0x800027 buffer f32 30 f32 45; after 3000 send 0x80000a buffer u8 1 u8 3 tgstring "Bolt"
on 0x800028: stop; send 0x800028 bare

# Mission loaded: the game is synchronised, the clock starts at 0, ghosting starts both ways,
# the clock is sent every second, and the game ends after 60 seconds with its statistics.
on 0x80000a int 1: send 0x800035 int 1; send 0x800036 int 7; send 0x800026 int 1; clock; send 0x80000c buffer u8 1 f32 clock; send 0x80000a int -1; ghost; every 1000 send 0x80000d float clock; after 60000 send 0x80002a buffer i32 41000 i32 52000 i32 12 i32 3 i32 1 i32 4 i32 3 i32 2 i32 1 i32 9 i32 0 i32 5 i32 2 i32 2 i32 0 i32 8 i32 0 u8 1 u8 0 u8 0 u8 0 u8 0 u8 0 u8 1 u8 0; after 60001 stop

# In the game: the partner answers each quick chat with the same message; quitting ends the clock.
on 0x800031: send 0x800031 int echo
on 0x80002f: stop
)SCRIPT";
}

}  // namespace gameserver
