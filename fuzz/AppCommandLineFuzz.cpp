// Feeds arbitrary text to the command-line splitter and the settings check of the start-up: the
// words must be pieces of the text, each switch found once, and a parsed "config.cfg"
// judged without fault.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/AppCommandLine.h"
#include "framework/config/TGConfig.h"
#include "framework/trace/TGTrace.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/app/ClientStartup.h"

namespace app_command_line_fuzz {

HALVORN_FUZZ_INITIALIZE(AppCommandLineFuzz)(int*, char***) {
    TGTrace::Shutdown();
    return 0;
}

HALVORN_FUZZ_TARGET(AppCommandLineFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    AppCommandLine line(text.c_str());
    const std::string cut = text.substr(0, text.find('\0'));
    for (std::uint32_t i = 0; i < line.GetWordCount(); ++i) {
        if (cut.find(line.GetWord(i)) == std::string::npos) {
            std::abort();
        }
    }
    for (std::uint32_t i = 1; i < line.GetWordCount(); ++i) {
        const std::string& word = line.GetWord(i);
        if (word.size() > 1 && word[0] == '-') {
            std::uint8_t found = 0;
            const std::uint32_t index = line.FindOption(word.c_str() + 1, found);
            const bool consistent =
                index == 0 ? found == 0 : found == 1 && line.IsUsed(index) && line.GetWord(index) == word;
            if (!consistent) {
                std::abort();
            }
        }
    }
    TGConfig config;
    config.Parse({data, size});
    SettingsAreSound(config, size == 0);
    return 0;
}

}  // namespace app_command_line_fuzz
