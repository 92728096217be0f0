#pragma once
// AppCommandLine: the option set built from the program's command line (or "./cmdline.txt"):
// words cut from one text, each switch found once, by its exact name behind a minus sign.

#include <cstdint>
#include <string>
#include <vector>

class AppCommandLine {
public:
    // Splits `text`: a word that begins with a double quote runs to the next double quote (or the
    // end) without the quotes; any other word runs to the next blank or tab. Blanks and tabs
    // between words are skipped; a text that begins with a blank gives an empty first word. An
    // empty or null text gives an empty store.
    explicit AppCommandLine(const char* text);

    // Searches the words in order for the first one not yet found whose text is '-' followed by
    // exactly `name` (case-sensitive). Returns its index (1 or more) and marks it found, with
    // `found` 1; 0 with `found` 0 and the last error "option not found" otherwise.
    std::uint32_t FindOption(const char* name, std::uint8_t& found);
    // FindOption without the found byte. A null store answers 0 (see the free function below).
    std::uint32_t HasOption(const char* name);

    // Words of the store (entry 0 is the program-name place and never searched).
    std::uint32_t GetWordCount() const { return static_cast<std::uint32_t>(words_.size()); }
    const std::string& GetWord(std::uint32_t index) const { return words_[index]; }
    // True once a search has found the word.
    bool IsUsed(std::uint32_t index) const { return index < used_.size() && used_[index] != 0; }
    const char* GetLastError() const { return lastError_; }

private:
    std::vector<std::string> words_;  // [0] is the program-name place (the first word)
    std::vector<std::uint8_t> used_;
    const char* lastError_ = nullptr;
};
