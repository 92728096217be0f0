#pragma once
// The test game server's built-in game as a test plays it (header only: a test program that uses
// it links the server's library, gameserver_core).

#include <gtest/gtest.h>

#include <string>

#include "tools/gameserver/ServerScript.h"

namespace halvorn::test {

// `cues` first (the first rule that matches fires, so they stand in for built-in rules of the
// same messages), then the built-in rules without "Bolt"'s invitations on a timer: a test cannot
// count on being anywhere in particular when a timer of the server fires, so it asks for what it
// waits for.
inline std::string RoadServerScript(const std::string& cues) {
    std::string script = cues;
    const std::string builtIn = gameserver::ServerScript::DefaultText();
    bool droppedCraftType = false;
    bool droppedReady = false;
    std::size_t start = 0;
    while (start < builtIn.size()) {
        std::size_t end = builtIn.find('\n', start);
        end = end == std::string::npos ? builtIn.size() : end + 1;
        const std::string line = builtIn.substr(start, end - start);
        start = end;
        if (line.starts_with("once CraftType:")) {
            droppedCraftType = true;
        } else if (line.starts_with("on BuddyState int 3:")) {
            droppedReady = true;
        } else {
            script += line;
        }
    }
    EXPECT_TRUE(droppedCraftType && droppedReady) << "the built-in script no longer invites on a timer as tests expect";
    return script;
}

}  // namespace halvorn::test
