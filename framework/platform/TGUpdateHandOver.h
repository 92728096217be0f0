#pragma once
// The hand-over between the client and the updater, the one contract both programs follow: the
// client ends and starts the updater; the updater waits for the client's lock, installs "Update"
// and starts the client again with the result as a switch on its command line.

#include <string>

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
