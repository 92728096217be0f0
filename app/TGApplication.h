#pragma once
// TGApplication: the small platform application object beside the game's application: it carries
// the main window for the input devices while the game runs, and empties the argument list of
// "commandline.arg" when it ends.

#include "platform/Window.h"

class TGApplication {
public:
    // The program's object while one exists, else null.
    static TGApplication* GetActive();

    explicit TGApplication(platform::WindowHandle mainWindow);
    ~TGApplication();
    TGApplication(const TGApplication&) = delete;
    TGApplication& operator=(const TGApplication&) = delete;

    platform::WindowHandle GetMainWindow() const { return mainWindow_; }

private:
    platform::WindowHandle mainWindow_ = nullptr;
};
