/*
 * Cuts one command-line text into words in the constructor and answers option searches over them.
 * Each word has a used byte that a successful search sets, so a later search for the same name
 * skips it and finds the next copy or nothing. Searches start at entry 1.
 */
#include "app/AppCommandLine.h"

#include <cstring>

AppCommandLine::AppCommandLine(const char* text) {
    if (text == nullptr || text[0] == '\0') {
        return;
    }
    const std::string_view all(text);
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < all.size()) {
        std::size_t end = 0;
        if (all[at] == '"') {
            ++at;
            end = all.find('"', at);
        } else {
            end = all.find_first_of(" \t", at);
        }
        if (end == std::string_view::npos) {
            end = all.size();
        }
        words.emplace_back(all.substr(at, end - at));
        // Stepping past `end` skips the closing quote or the blank. For an unclosed quote `end` is
        // the text's size, so `at` goes beyond it and the loop stops.
        at = end + 1;
        while (at < all.size() && (all[at] == ' ' || all[at] == '\t')) {
            ++at;
        }
    }
    // Entry 0 is the start of the text (the first word), never searched; the words follow it.
    words_.reserve(words.size() + 1);
    words_.push_back(words.empty() ? std::string() : words.front());
    for (std::string& word : words) {
        words_.push_back(std::move(word));
    }
    used_.assign(words_.size(), 0);
}

std::uint32_t AppCommandLine::FindOption(const char* name, std::uint8_t& found) {
    found = 0;
    if (name != nullptr) {
        for (std::uint32_t i = 1; i < words_.size(); ++i) {
            const std::string& word = words_[i];
            // Example: name "full" matches "-full" (5 = 4 + 1 characters) but not "-fullscreen",
            // "full" or a "-full" already found.
            if (used_[i] == 0 && word.size() == std::strlen(name) + 1 && word[0] == '-' &&
                std::strcmp(word.c_str() + 1, name) == 0) {
                used_[i] = 1;
                found = 1;
                return i;
            }
        }
    }
    lastError_ = "option not found";
    return 0;
}

std::uint32_t AppCommandLine::HasOption(const char* name) {
    std::uint8_t found = 0;
    return FindOption(name, found);
}
