#pragma once
// The hand-over between the client and the updater, the one contract both programs follow: the
// client ends and starts the updater; the updater waits for the client's lock, installs "Update"
// and starts the client again with the result as a switch on its command line.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// The deepest the folders of an update may nest below "Update": the updater refuses a deeper tree
// whole, so the packer of the update server and the client's check of the server's list refuse
// such a name before anything is packed or downloaded. One rule for all three.
inline constexpr int kMaxUpdateDepth = 64;

// The folders an update name ('/'-separated, as the list gives it) lies in below "Update":
// "a/b/file" lies 2 deep, "file" 0.
inline std::size_t UpdateNameDepth(std::string_view name) {
    return static_cast<std::size_t>(std::count(name.begin(), name.end(), '/'));
}

struct TGUpdateHandOver {
    // The program files in the installation folder. Each program starts the other by its absolute
    // path there, never through the search path.
    static constexpr const char* kClientProgram = "halvorn";
    static constexpr const char* kUpdaterProgram = "updater";

    // The switches the client is started with after an update, by name as the command line's
    // search takes them; on the command line they carry a leading '-' (Argument).
    static constexpr const char* kSuccessSwitch = "UpdateSuccess";
    static constexpr const char* kFailedSwitch = "UpdateFailed";

    // The lock the running client holds in its installation folder for its whole life
    // (TGClientLock); the updater touches nothing while another process holds it.
    static constexpr const char* kLockFile = "halvorn.lock";

    // The command-line form of a switch: "-" and its name.
    static std::string Argument(const char* switchName) { return std::string("-") + switchName; }
};
