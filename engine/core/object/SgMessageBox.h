#pragma once
// The engine's message box: a modal box with an OK button, owned by no window.

#include <string_view>

// Shows `text` under `caption` and returns when the user closes the box. Without a display the
// message goes to standard error (see platform/MessageBox.h).
void SgMessageBox(std::string_view text, std::string_view caption);
