/*
 * Keeps one program-wide list of heap-copied words. Text comes from LoadFile, which strips
 * comments per line, or straight from Parse; both hand each word to Append, which copies it into
 * the list. HasSwitch and MatchSwitch search the list for "-name" words, and Clear or the end of
 * the program frees the copies.
 */
#include "framework/config/CommandArgumentList.h"

#include <string>
#include <vector>

#include "framework/containers/TGTArray.h"
#include "framework/files/TGFile.h"
#include "framework/memory/TGMemory.h"
#include "framework/platform/TGPlatform.h"
#include "framework/text/TextUtil.h"
#include "framework/trace/TGTrace.h"
#include "platform/AsciiCase.h"

namespace {

// The list frees its words when the program ends, so that nothing is left behind.
struct WordList {
    TGTArray<char*> words;
    // Runs when static objects are destroyed at program end.
    ~WordList() {
        for (std::uint32_t i = 0; i < words.GetEnd(); ++i) {
            TGFree(words.GetAt(i));
        }
    }
};

// A function-local static is built on first use, whatever the order of other static
// initialisation.
TGTArray<char*>& Words() {
    static WordList list;
    return list.words;
}

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The file's lines without their comments, each followed by one blank.
std::string CollectLines(const std::vector<char>& bytes) {
    std::string collected;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = start;
        while (end < bytes.size() && bytes[end] != '\n') {
            ++end;
        }
        // For example "-fast # note\r" keeps "-fast " and appends a blank; a line cut to nothing
        // adds nothing. A NUL byte also ends the kept part.
        std::size_t cut = start;
        while (cut < end && bytes[cut] != '\r' && bytes[cut] != '#' && bytes[cut] != '\0') {
            ++cut;
        }
        if (cut > start) {
            collected.append(bytes.data() + start, cut - start);
            collected.push_back(' ');
        }
        start = end + 1;
    }
    return collected;
}

}  // namespace

void CommandArgumentList::LoadFile(const char* name) {
    char path[TGPlatform::kMaxPath + 1];
    if (!TGPlatform::Instance().BuildPath(path, name)) {
        return;
    }
    TGFile file;
    if (!file.Open(path, TGFile::MODE_READ, 0)) {
        if (file.GetErrorCode() == platform::ERROR_BAD_FILE_TYPE) {
            TGTRACE(TGSYSTEM, "%s is not a regular file and is not read\n", path);
        }
        return;
    }
    std::vector<char> bytes;
    char chunk[4096];
    // Reads in 4096-byte chunks while under the limit; the last chunk can pass the limit, so the
    // excess is cut off below.
    while (bytes.size() < kMaxFileSize) {
        const std::int32_t read = file.Read(chunk, sizeof chunk);
        if (read <= 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + read);
    }
    if (bytes.size() > kMaxFileSize) {
        bytes.resize(kMaxFileSize);
    }
    file.Close();
    Parse(CollectLines(bytes).c_str(), false);
}

void CommandArgumentList::Parse(const char* text, bool clearFirst) {
    if (clearFirst) {
        Clear();
    }
    if (text == nullptr) {
        return;
    }
    const std::string copy(text);
    std::size_t i = 0;
    while (i < copy.size()) {
        while (i < copy.size() && IsWhite(copy[i])) {
            ++i;
        }
        if (i >= copy.size()) {
            break;
        }
        std::size_t begin = i;
        std::size_t end = i;
        // The closing quote is skipped, so "a"b gives the two words a and b. A quote inside an
        // unquoted word stays part of that word.
        if (copy[i] == '"') {
            begin = i + 1;
            end = copy.find('"', begin);
            if (end == std::string::npos) {
                end = copy.size();
            }
            i = end + 1;
        } else {
            while (end < copy.size() && !IsWhite(copy[end])) {
                ++end;
            }
            i = end;
        }
        if (end > begin) {
            Append(copy.substr(begin, end - begin).c_str());
        }
    }
}

void CommandArgumentList::Append(const char* word) {
    if (word == nullptr) {
        return;
    }
    char* copy = StringDuplicate(word);
    // When the list cannot take the copy, the copy is freed so that nothing leaks.
    if (copy != nullptr && !Words().Add(copy)) {
        TGFree(copy);
    }
}

bool CommandArgumentList::MatchSwitch(const char* word, const char* name) {
    if (word == nullptr || word[0] != '-') {
        return false;
    }
    if (name == nullptr) {
        return true;
    }
    const char* rest = word + 1;
    std::size_t i = 0;
    // Compares letter by letter in lower case and stops at the end of either string.
    for (; rest[i] != '\0' && name[i] != '\0'; ++i) {
        if (platform::ToLowerAscii(rest[i]) != platform::ToLowerAscii(name[i])) {
            return false;
        }
    }
    // Both strings must end together, so "-faster" does not match "fast" and an empty name matches
    // only "-".
    return rest[i] == name[i];
}

bool CommandArgumentList::HasSwitch(const char* name) {
    TGTArray<char*>& words = Words();
    for (std::uint32_t i = 0; i < words.GetEnd(); ++i) {
        if (MatchSwitch(words.GetAt(i), name)) {
            return true;
        }
    }
    return false;
}

void CommandArgumentList::Clear() {
    TGTArray<char*>& words = Words();
    for (std::uint32_t i = 0; i < words.GetEnd(); ++i) {
        TGFree(words.GetAt(i));
    }
    words.RemoveAll();
}

std::uint32_t CommandArgumentList::GetCount() { return Words().GetCount(); }

const char* CommandArgumentList::GetAt(std::uint32_t index) {
    TGTArray<char*>& words = Words();
    return index < words.GetEnd() ? words.GetAt(index) : nullptr;
}
