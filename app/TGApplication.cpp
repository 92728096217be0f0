/*
 * Keeps a file-level pointer to the most recently constructed platform application object, and
 * clears the command argument list when that object is destroyed.
 */
#include "app/TGApplication.h"

#include "framework/config/CommandArgumentList.h"

namespace {
TGApplication* g_active = nullptr;
}

TGApplication* TGApplication::GetActive() { return g_active; }

TGApplication::TGApplication(platform::WindowHandle mainWindow) : mainWindow_(mainWindow) { g_active = this; }

TGApplication::~TGApplication() {
    CommandArgumentList::Clear();
    // A newer object may already be the active one, so the pointer is cleared only while it still
    // names this object.
    if (g_active == this) {
        g_active = nullptr;
    }
}
