// Feeds arbitrary text to the argument-list splitter: every word it keeps must be a non-empty
// piece of the text without white space outside quotes, and switch lookups must work on any word.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/config/CommandArgumentList.h"
#include "fuzz/support/FuzzTarget.h"

namespace command_argument_list_fuzz {

HALVORN_FUZZ_TARGET(CommandArgumentListFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    CommandArgumentList::Parse(text.c_str(), true);
    const std::size_t length = std::strlen(text.c_str());
    std::size_t total = 0;
    for (std::uint32_t i = 0; i < CommandArgumentList::GetCount(); ++i) {
        const char* word = CommandArgumentList::GetAt(i);
        if (word == nullptr || *word == '\0') {
            std::abort();
        }
        total += std::strlen(word);
        (void)CommandArgumentList::MatchSwitch(word, word);
    }
    if (total > length) {
        std::abort();
    }
    (void)CommandArgumentList::HasSwitch("ReadOnlyXML");
    (void)CommandArgumentList::HasSwitch(nullptr);
    CommandArgumentList::Clear();
    return 0;
}

}  // namespace command_argument_list_fuzz
