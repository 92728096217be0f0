#pragma once
// The client's start-up wiring: class registration in the libraries' order, the settings, the
// program's modules, and the program entry that runs the application from start to exit.

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/app/ClientHooks.h"

class TGConfig;

// Registers the stream-loadable classes of every library built so far, one call per library, in
// the order the program's start-up needs. Calling it again changes nothing.
void RegisterAllClasses();

// Fills the settings store with the default settings ("Sound", "Video", "GameSetting").
void WriteDefaultSettings(TGConfig& config);

// True when the loaded store can be used: a non-empty file gave at least one section, and every
// default setting that is present is an integer in its range.
bool SettingsAreSound(const TGConfig& config, bool fileWasEmpty);

// Gives each default setting that is present but not an integer in its range its default value,
// with a trace line naming it; every other section and entry stays as it is. Returns how many
// were replaced.
std::size_t RepairSettings(TGConfig& config);

// Loads "config.cfg" of the installation folder into the program's store. A missing or empty file
// gives the defaults; a file that holds no section at all gives a trace line and the defaults; a
// setting out of its range is repaired alone (RepairSettings), the rest of the file is kept and
// saved at exit. Returns true when the file was loaded as it was.
bool LoadSettings();

// The program entry (after the process's own start): refuses a second application, takes the
// command line from "./cmdline.txt" when it exists (else `processCommandLine`), asks for an above
// normal priority for the calling (main) thread (a refusal is traced and the run goes on), creates
// the application on `hooks`, its window, initialises, runs the loop and terminates; logs the
// engine-object counts at exit. Returns the exit code.
int RunClient(const char* processCommandLine, ClientHooks& hooks);

// The process command line as one text: the arguments after the program's name, blank-separated,
// each holding a blank or tab enclosed in double quotes.
std::string JoinCommandLine(int argc, const char* const* argv);
