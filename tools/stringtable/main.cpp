// stringtable: makes a localized text table file from a text source.
//
//   stringtable <source.txt> <table file>
//
// The source is UTF-8, one entry a line: key, a tab, the text, and optionally a tab and the audio
// name and a tab and the audio-group number (0 to 255). In texts, "\n", "\t", "\\" and "\uXXXX"
// stand for a line feed, a tab, a backslash and a UTF-16 unit. Lines starting with '#' and empty
// lines are skipped; "@group <name>" declares the next audio-group name. The table is written in
// format 1 when groups are declared or a group number is given, else in format 0. Keys must be
// unique without regard to letter case.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/data/TGStringTable.h"
#include "framework/data/TGStringTableWriter.h"
#include "framework/resources/TGInstallFolder.h"
#include "platform/Utf8.h"

namespace {

struct SourceEntry {
    std::string key;
    std::u16string text;
    std::string audio;
    int group = -1;
    int line = 0;
};

// Decodes UTF-8 with the escapes into UTF-16; false for malformed input.
bool DecodeText(const std::string& in, std::u16string& out) {
    for (std::size_t i = 0; i < in.size();) {
        const auto c = static_cast<unsigned char>(in[i]);
        if (c == '\\') {
            if (i + 1 >= in.size()) {
                return false;
            }
            const char e = in[i + 1];
            if (e == 'n' || e == 't' || e == '\\') {
                out.push_back(e == 'n' ? u'\n' : e == 't' ? u'\t' : u'\\');
                i += 2;
                continue;
            }
            if (e != 'u' || i + 6 > in.size()) {
                return false;
            }
            char* end = nullptr;
            const std::string digits = in.substr(i + 2, 4);
            const unsigned long unit = std::strtoul(digits.c_str(), &end, 16);
            if (end != digits.c_str() + 4 || unit == 0) {
                return false;
            }
            out.push_back(static_cast<char16_t>(unit));
            i += 6;
            continue;
        }
        std::uint32_t code = 0;
        if (!platform::DecodeUtf8(in, &i, &code) || code == 0) {
            return false;
        }
        platform::AppendUtf16(out, code);
    }
    return true;
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

int Fail(const std::string& source, int line, const std::string& message) {
    std::fprintf(stderr, "stringtable: %s:%d: %s\n", source.c_str(), line, message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: stringtable <source.txt> <table file>\n");
        return 2;
    }
    const std::string sourceName = argv[1];
    std::ifstream source(sourceName, std::ios::binary);
    if (!source) {
        std::fprintf(stderr, "stringtable: %s cannot be read\n", sourceName.c_str());
        return 1;
    }
    std::vector<SourceEntry> entries;
    std::vector<std::pair<std::string, int>> groups;  // name and source line
    std::string line;
    for (int number = 1; std::getline(source, line); ++number) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line.rfind("@group ", 0) == 0) {
            groups.emplace_back(line.substr(7), number);
            continue;
        }
        const std::vector<std::string> fields = SplitTabs(line);
        if (fields.size() < 2 || fields.size() > 4) {
            return Fail(sourceName, number,
                        "expected key, text, and optionally audio name and group, separated by tabs");
        }
        SourceEntry entry;
        entry.key = fields[0];
        entry.line = number;
        if (!DecodeText(fields[1], entry.text)) {
            return Fail(sourceName, number, "the text is not valid UTF-8 or has a bad escape");
        }
        if (fields.size() >= 3) {
            entry.audio = fields[2];
        }
        if (fields.size() == 4) {
            char* end = nullptr;
            const long group = std::strtol(fields[3].c_str(), &end, 10);
            if (fields[3].empty() || *end != '\0' || group < 0 || group > 255) {
                return Fail(sourceName, number, "the audio group must be a number from 0 to 255");
            }
            entry.group = static_cast<int>(group);
        }
        entries.push_back(std::move(entry));
    }

    bool grouped = !groups.empty();
    for (const SourceEntry& entry : entries) {
        grouped = grouped || entry.group >= 0;
    }
    TGStringTableWriter writer(grouped ? 1 : 0);
    for (const auto& [group, number] : groups) {
        if (!writer.AddAudioGroup(group)) {
            return Fail(sourceName, number,
                        "the audio group cannot be added (a table holds at most 65535, and names no zero byte)");
        }
    }
    for (const SourceEntry& entry : entries) {
        std::string reason;
        if (!writer.AddEntry(entry.key, entry.text, entry.audio,
                             static_cast<std::uint8_t>(entry.group < 0 ? 1 : entry.group), &reason)) {
            return Fail(sourceName, entry.line, std::string("key \"") + entry.key + "\": " + reason);
        }
    }
    const std::vector<std::uint8_t> table = writer.Build();
    // A table the reader refuses is no table: the program's own limits apply here.
    if (table.size() > static_cast<std::size_t>(TGStringTable::kMaxFileSize)) {
        std::fprintf(stderr, "stringtable: %s: the table would be %zu bytes; a table may hold at most %d bytes\n",
                     sourceName.c_str(), table.size(), TGStringTable::kMaxFileSize);
        return 1;
    }
    TGStringTable check;
    if (!check.LoadBytes(table, argv[2])) {
        std::fprintf(stderr, "stringtable: %s: the table made from it is refused by the reader\n", sourceName.c_str());
        return 1;
    }
    if (!TGInstallFolder::ReplaceFile(argv[2], table)) {
        std::fprintf(stderr, "stringtable: %s cannot be written\n", argv[2]);
        return 1;
    }
    std::printf("stringtable: %zu entries written to %s\n", writer.GetEntryCount(), argv[2]);
    return 0;
}
