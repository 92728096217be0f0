// The updater program, started by the client from its installation folder when the player accepts
// a downloaded update.

#include "updater/Updater.h"

int main() { return RunUpdater(UpdaterOptionsFromEnvironment()); }
