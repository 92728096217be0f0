/*
 * Hands the text and caption straight to the platform layer's message box.
 */
#include "engine/core/object/SgMessageBox.h"

#include "platform/MessageBox.h"

void SgMessageBox(std::string_view text, std::string_view caption) { platform::ShowMessageBox(text, caption); }
