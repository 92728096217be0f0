/*
 * Keeps the settings as named sections of typed entries and turns them into the bytes of a
 * settings file and back. Parse cuts the bytes into lines and reads each one in the plain form, or
 * in the escaped form when the first line is kHeader and the line starts with a backslash. It then
 * merges each entry into the current section through StoreValue. Serialize writes every section
 * and entry both ways, keeps the plain line only when reading it back gives the same section or
 * entry, and puts kHeader first when any line needs the escaped form. Sections, values and map
 * nodes come from arena_, while narrow text is a separate block freed by FreeValue.
 */
#include "framework/config/TGConfig.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>

#include "framework/files/TGFile.h"
#include "framework/memory/TGMemory.h"
#include "framework/resources/TGInstallFolder.h"
#include "framework/text/TextUtil.h"
#include "framework/trace/TGTrace.h"
#include "platform/AsciiCase.h"

namespace {

// Lines of the escaped form start with this byte, followed by a kind letter.
constexpr char kMarker = '\\';

// One entry as a line of the file holds it.
struct LineEntry {
    std::string key;
    // Parsing fills only the member that matches type; the others keep these defaults, and
    // SameEntry never compares them.
    std::uint32_t type = TGConfig::TYPE_INT;
    std::int32_t integer = 0;
    float real = 0.0f;
    std::string narrow;
    std::u16string wide;
};

// What one line of the file means.
struct ParsedLine {
    // A line that matches nothing stays SKIP, such as a blank line or one with no separator, and
    // Parse ignores it.
    enum Kind { SKIP, SECTION, END_SECTION, ENTRY } kind = SKIP;
    std::string section;
    LineEntry entry;
};

// --- Numbers -------------------------------------------------------------------------------------

std::int32_t ParseInt(const std::string& text) {
    // Digits up to the first other character; none gives 0; values beyond 32 bits are clamped.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // strtoll already saturates at the long long range; these checks narrow to 32 bits, so
    // "99999999999" gives 2147483647.
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(value);
}

float ParseReal(const std::string& text) {
    const double value = std::strtod(text.c_str(), nullptr);
    // Converting a double beyond the float range is undefined, so such a value is mapped to
    // infinity first: "1e39" gives HUGE_VALF. Infinities and NaN from strtod pass through to the
    // cast.
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
        return value > 0 ? HUGE_VALF : -HUGE_VALF;
    }
    return static_cast<float>(value);
}

std::string FormatInt(std::int32_t value) {
    // "-2147483648" is 11 characters, so 16 bytes hold any 32-bit value and its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

std::string FormatReal(float value) {
    // "%f" of the largest float needs 46 characters.
    char text[64];
    // "%f" keeps six decimals, so 1e-7f writes as "0.000000"; SameEntry compares reals by this
    // same text.
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

// --- The plain form ------------------------------------------------------------------------------

// The value bytes of a plain line: up to the first pair of zero bytes (the line counts as followed
// by zeros), then blanks trimmed at both ends.
std::string ExtractValue(std::string_view bytes) {
    // Example: the bytes of u"AB" with a zero unit ('A',0,'B',0,0,0). At i=1 the next byte is 'B',
    // so the scan goes on. At i=3 the next byte is zero, so end is 3 and the value is "A\0B".
    std::size_t end = bytes.size();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Past the end counts as a zero byte, so a single zero as the last byte also ends the
        // value.
        const bool nextIsZero = i + 1 >= bytes.size() || bytes[i + 1] == '\0';
        if (bytes[i] == '\0' && nextIsZero) {
            end = i;
            break;
        }
    }
    std::size_t begin = 0;
    // Only spaces are trimmed, on both ends. A narrow text with outer spaces therefore does not
    // read back the same and is saved in the escaped form.
    while (begin < end && bytes[begin] == ' ') {
        ++begin;
    }
    while (end > begin && bytes[end - 1] == ' ') {
        --end;
    }
    return std::string(bytes.substr(begin, end - begin));
}

std::u16string WideFromBytes(const std::string& bytes) {
    std::u16string text;
    // Bytes pair up as UTF-16LE. An odd last byte gets a zero high byte, so "A\0B" from the
    // example above gives u"AB". A zero unit ends the text.
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const auto low = static_cast<unsigned char>(bytes[i]);
        const auto high = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0u;
        const auto unit = static_cast<char16_t>(low | (high << 8));
        if (unit == 0) {
            break;
        }
        text.push_back(unit);
    }
    return text;
}

// Reads a line of the plain form. The separators and the section bracket are searched in the text
// up to the line's first zero byte, so that the characters of a wide text behind its first one
// never change how the line is read.
ParsedLine ParsePlainLine(std::string_view line) {
    ParsedLine parsed;
    const std::string_view text = line.substr(0, line.find('\0'));
    // A '[' anywhere makes this a section line. The name is taken from the second character, so
    // "x[ab]" names the section "[ab". "[abc", with no ']', and "][" both end the current section.
    if (text.find('[') != std::string_view::npos) {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos || close < 1) {
            parsed.kind = ParsedLine::END_SECTION;
            return parsed;
        }
        parsed.kind = ParsedLine::SECTION;
        parsed.section = std::string(text.substr(1, close - 1));
        return parsed;
    }
    // Separators are tried in this table order, and the first one present anywhere wins rather
    // than the earliest in the line. So "x|1=2" reads as the narrow key "x|1" with the value "2",
    // and "a-b=c" reads as the key "a-b".
    static constexpr struct {
        char separator;
        std::uint32_t type;
    } kSeparators[] = {{'=', TGConfig::TYPE_NARROW},
                       {'|', TGConfig::TYPE_INT},
                       {'+', TGConfig::TYPE_REAL},
                       {'-', TGConfig::TYPE_WIDE}};
    for (const auto& s : kSeparators) {
        const std::size_t at = text.find(s.separator);
        if (at == std::string_view::npos) {
            continue;
        }
        parsed.kind = ParsedLine::ENTRY;
        LineEntry& entry = parsed.entry;
        // The key keeps its spaces, and only the value is trimmed.
        entry.key = std::string(text.substr(0, at));
        entry.type = s.type;
        // The value is taken from the whole line, past its first zero, so a wide text keeps its
        // bytes. Only the search for the separator stops at the first zero.
        const std::string value = ExtractValue(line.substr(at + 1));
        switch (s.type) {
            case TGConfig::TYPE_NARROW:
                // A narrow value ends at its first zero byte, which keeps the embedded zeros that
                // ExtractValue allows out of it.
                entry.narrow = value.substr(0, value.find('\0'));
                break;
            case TGConfig::TYPE_INT:
                entry.integer = ParseInt(value);
                break;
            case TGConfig::TYPE_REAL:
                entry.real = ParseReal(value);
                break;
            default:
                entry.wide = WideFromBytes(value);
                break;
        }
        return parsed;
    }
    return parsed;
}

std::string PlainSectionLine(const std::string& name) { return std::string("[") + name + "]"; }

std::string PlainEntryLine(const LineEntry& entry) {
    switch (entry.type) {
        case TGConfig::TYPE_REAL:
            return entry.key + "+" + FormatReal(entry.real);
        case TGConfig::TYPE_INT:
            return entry.key + "|" + FormatInt(entry.integer);
        case TGConfig::TYPE_NARROW:
            return entry.key + "=" + entry.narrow;
        default:
            break;
    }
    // Wide text is written as raw UTF-16LE bytes. A unit whose bytes contain a line break makes
    // this line fail PlainEntryHolds.
    std::string line = entry.key + "-";
    for (const char16_t unit : entry.wide) {
        line.push_back(static_cast<char>(unit & 0xFF));
        line.push_back(static_cast<char>(unit >> 8));
    }
    // The empty text still gets one zero unit, which ExtractValue cuts off, so it reads back as
    // empty.
    if (entry.wide.empty()) {
        line.append(2, '\0');
    }
    return line;
}

// --- The escaped form ----------------------------------------------------------------------------

bool IsPlainPrintable(unsigned value) {
    // Printable ASCII passes raw, except the backslash that starts an escape, the '=' that ends a
    // key in escaped lines, and both brackets.
    return value >= 0x20 && value <= 0x7E && value != '\\' && value != '=' && value != '[' && value != ']';
}

std::string EscapeBytes(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto value = static_cast<unsigned char>(c);
        if (IsPlainPrintable(value)) {
            out.push_back(c);
        } else {
            char code[8];
            // Example: a line feed becomes "\x0A", and '=' becomes "\x3D".
            std::snprintf(code, sizeof code, "\\x%02X", value);
            out += code;
        }
    }
    return out;
}

std::string EscapeWide(std::u16string_view text) {
    std::string out;
    for (const char16_t unit : text) {
        if (IsPlainPrintable(unit)) {
            out.push_back(static_cast<char>(unit));
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(unit));
            out += code;
        }
    }
    return out;
}

// Callers pass exactly 2 or 4 characters, so the value fits easily in unsigned. Any character for
// which HexDigitValue is negative refuses the whole text.
std::optional<unsigned> ParseHex(std::string_view text) {
    unsigned value = 0;
    for (const char c : text) {
        const int digit = platform::HexDigitValue(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

// Undoes EscapeWide (wide) or EscapeBytes (narrow): "\xHH" and, for wide text, "\uHHHH". Other
// backslash sequences, zero characters, and (in wide text) raw bytes outside ASCII are refused.
template <typename Char>
std::optional<std::basic_string<Char>> Unescape(std::string_view text) {
    constexpr bool kWide = sizeof(Char) == 2;
    std::basic_string<Char> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c != '\\') {
            if (kWide && c >= 0x80) {
                return std::nullopt;
            }
            out.push_back(static_cast<Char>(c));
            continue;
        }
        if (i + 1 >= text.size()) {
            return std::nullopt;
        }
        const char kind = text[i + 1];
        const std::size_t digits = kind == 'x' ? 2 : (kWide && kind == 'u') ? 4 : 0;
        if (digits == 0 || i + 2 + digits > text.size()) {
            return std::nullopt;
        }
        const std::optional<unsigned> value = ParseHex(text.substr(i + 2, digits));
        // A zero character is refused because Parse copies texts through c_str(), where a zero
        // would end them.
        if (!value || *value == 0) {
            return std::nullopt;
        }
        out.push_back(static_cast<Char>(*value));
        // This steps over the kind letter and the digits, and the loop's ++i steps past the last
        // digit. For "a\x41b" the backslash is at 1, i becomes 4 and then 5, which is 'b'.
        i += 1 + digits;
    }
    return out;
}

std::string EscapedSectionLine(const std::string& name) { return std::string{kMarker, 'S'} + EscapeBytes(name); }

// The key is always escaped, so any '=' in it becomes "\x3D" and the first raw '=' of the line is
// the separator. Numbers need no escaping, since digits, '-' and '.' are raw.
std::string EscapedEntryLine(const LineEntry& entry) {
    std::string line{kMarker};
    switch (entry.type) {
        case TGConfig::TYPE_REAL:
            return line + "R" + EscapeBytes(entry.key) + "=" + FormatReal(entry.real);
        case TGConfig::TYPE_INT:
            return line + "I" + EscapeBytes(entry.key) + "=" + FormatInt(entry.integer);
        case TGConfig::TYPE_NARROW:
            return line + "N" + EscapeBytes(entry.key) + "=" + EscapeBytes(entry.narrow);
        default:
            return line + "W" + EscapeBytes(entry.key) + "=" + EscapeWide(entry.wide);
    }
}

bool IsDecimal(const std::string& text) {
    // This accepts an optional leading '-' followed by at least one digit. "-" alone, a '+' sign
    // and spaces are refused.
    std::size_t i = text.starts_with('-') ? 1 : 0;
    if (i >= text.size()) {
        return false;
    }
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

// Reads a line of the escaped form; a malformed one is skipped (and reported by the caller).
std::optional<ParsedLine> ParseEscapedLine(std::string_view line) {
    ParsedLine parsed;
    // A lone backslash has no kind letter.
    if (line.size() < 2) {
        return std::nullopt;
    }
    const char kind = line[1];
    const std::string_view rest = line.substr(2);
    if (kind == 'S') {
        const auto name = Unescape<char>(rest);
        if (!name) {
            return std::nullopt;
        }
        parsed.kind = ParsedLine::SECTION;
        parsed.section = *name;
        return parsed;
    }
    // Only the key has to be free of raw '=', so a value may contain more of them.
    const std::size_t equals = rest.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    const auto key = Unescape<char>(rest.substr(0, equals));
    if (!key) {
        return std::nullopt;
    }
    const std::string_view valueText = rest.substr(equals + 1);
    LineEntry& entry = parsed.entry;
    entry.key = *key;
    switch (kind) {
        case 'I': {
            const std::string digits(valueText);
            // The whole text must be a decimal; ParseInt then clamps values beyond 32 bits.
            if (!IsDecimal(digits)) {
                return std::nullopt;
            }
            entry.type = TGConfig::TYPE_INT;
            entry.integer = ParseInt(digits);
            break;
        }
        case 'R': {
            const std::string number(valueText);
            char* end = nullptr;
            // strtod must use up the whole text, so "1.5x" and an empty value are refused. Forms
            // strtod accepts, such as "inf", pass.
            std::strtod(number.c_str(), &end);
            if (number.empty() || end != number.c_str() + number.size()) {
                return std::nullopt;
            }
            entry.type = TGConfig::TYPE_REAL;
            entry.real = ParseReal(number);
            break;
        }
        case 'N': {
            auto text = Unescape<char>(valueText);
            if (!text) {
                return std::nullopt;
            }
            entry.type = TGConfig::TYPE_NARROW;
            entry.narrow = std::move(*text);
            break;
        }
        case 'W': {
            auto text = Unescape<char16_t>(valueText);
            if (!text) {
                return std::nullopt;
            }
            entry.type = TGConfig::TYPE_WIDE;
            entry.wide = std::move(*text);
            break;
        }
        // An unknown kind letter makes the line malformed.
        default:
            return std::nullopt;
    }
    parsed.kind = ParsedLine::ENTRY;
    return parsed;
}

// --- Choosing the form of a line -----------------------------------------------------------------

bool HasLineBreak(std::string_view line) { return line.find_first_of("\n\r") != std::string_view::npos; }

// Reals are equal when their "%f" text is equal, because that text is all the plain line keeps.
// 0.1f writes "0.100000", reads back and writes the same.
bool SameEntry(const LineEntry& a, const LineEntry& b) {
    if (a.key != b.key || a.type != b.type) {
        return false;
    }
    switch (a.type) {
        case TGConfig::TYPE_INT:
            return a.integer == b.integer;
        case TGConfig::TYPE_NARROW:
            return a.narrow == b.narrow;
        case TGConfig::TYPE_WIDE:
            return a.wide == b.wide;
        default:
            return FormatReal(a.real) == FormatReal(b.real);
    }
}

// True when the plain line reads back as the same section (or entry) in a file with or without
// the header.
bool PlainSectionHolds(const std::string& name, const std::string& line) {
    // A line break in the name would split the section line in two when the file is read.
    if (HasLineBreak(line)) {
        return false;
    }
    const ParsedLine parsed = ParsePlainLine(line);
    return parsed.kind == ParsedLine::SECTION && parsed.section == name;
}

bool PlainEntryHolds(const LineEntry& entry, const std::string& line) {
    // A plain line that starts with a backslash would be read as escaped in a file with the
    // header. It is refused so that the line reads the same whether or not the header is written.
    if (HasLineBreak(line) || line.starts_with(kMarker)) {
        return false;
    }
    const ParsedLine parsed = ParsePlainLine(line);
    return parsed.kind == ParsedLine::ENTRY && SameEntry(parsed.entry, entry);
}

// Every member is copied. Texts are copied only when present, so an unset text stays empty.
LineEntry ToLineEntry(const char* key, const TGConfig::Value& value) {
    LineEntry entry;
    entry.key = key;
    entry.type = value.type;
    entry.integer = value.integer;
    entry.real = value.real;
    if (value.narrow != nullptr) {
        entry.narrow = value.narrow;
    }
    if (value.wide.GetBuffer() != nullptr) {
        entry.wide = value.wide.GetBuffer();
    }
    return entry;
}

}  // namespace

// Built on the first call and destroyed at program exit.
TGConfig& TGConfig::Instance() {
    static TGConfig instance;
    return instance;
}

TGConfig::TGConfig() = default;

TGConfig::~TGConfig() { Clear(); }

// Each section and its values are freed while the map still lists them. The map is then emptied
// before the arena reset, since the map's nodes come from the arena.
void TGConfig::Clear() {
    auto position = sections_.GetStartPosition();
    while (position != nullptr) {
        const char* name = nullptr;
        Section* section = nullptr;
        sections_.GetNext(position, name, section);
        FreeSection(section);
    }
    sections_.RemoveAll();
    // The next load (a store is cleared to be loaded again) reuses the memory.
    arena_.Reset();
}

// The new value starts as the integer 0.
TGConfig::Value* TGConfig::NewValue() { return std::pmr::polymorphic_allocator<>(&arena_).new_object<Value>(); }

void TGConfig::FreeValue(Value* value) {
    if (value != nullptr) {
        // The narrow text is a block outside the arena, so it is freed here. delete_object then
        // destroys the value and gives its memory back to the arena.
        TGFree(value->narrow);
        std::pmr::polymorphic_allocator<>(&arena_).delete_object(value);
    }
}

void TGConfig::FreeSection(Section* section) {
    if (section == nullptr) {
        return;
    }
    // The values go first, then the section, whose map holds the only pointers to them.
    auto position = section->entries.GetStartPosition();
    while (position != nullptr) {
        const char* key = nullptr;
        Value* value = nullptr;
        section->entries.GetNext(position, key, value);
        FreeValue(value);
    }
    std::pmr::polymorphic_allocator<>(&arena_).delete_object(section);
}

bool TGConfig::Load(const char* fileName) {
    if (fileName == nullptr) {
        return false;
    }
    TGFile file;
    if (!file.Open(fileName, TGFile::MODE_READ, 0)) {
        // Only a file that is not a regular file is traced; a missing file fails without a trace.
        if (file.GetErrorCode() == platform::ERROR_BAD_FILE_TYPE) {
            TGTRACE(TGSYSTEM, "TGConfig: %s is not a regular file and is not read\n", fileName);
        }
        return false;
    }
    const std::uint32_t size = file.GetSize();
    // The size is checked before the buffer is allocated.
    if (size > kMaxFileSize) {
        TGTRACE(TGSYSTEM, "TGConfig: %s is too large to be a settings file\n", fileName);
        return false;
    }
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t done = 0;
    // Read may return fewer bytes than asked for, so the loop continues until the file is whole. A
    // zero or negative result stops it.
    while (done < size) {
        const std::int32_t read = file.Read(bytes.data() + done, static_cast<std::int32_t>(size - done));
        if (read <= 0) {
            break;
        }
        done += static_cast<std::uint32_t>(read);
    }
    // A short read returns before Parse, so the store stays as it was.
    if (done != size) {
        TGTRACE(TGSYSTEM, "TGConfig: %s could not be read whole\n", fileName);
        return false;
    }
    // Parse merges, so a caller that wants only the file's contents calls Clear first.
    Parse(bytes);
    return true;
}

void TGConfig::Parse(std::span<const std::uint8_t> bytes) {
    const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    Section* current = nullptr;
    bool escaped = false;
    std::size_t start = 0;
    // Each '\n' and each '\r' ends a line, so "\r\n" adds an empty line, which is skipped but
    // counted in the reported line numbers.
    for (int lineNumber = 1; start < all.size(); ++lineNumber) {
        std::size_t end = all.find_first_of("\n\r", start);
        if (end == std::string_view::npos) {
            end = all.size();  // a last line without a line feed counts as well
        }
        const std::string_view line = all.substr(start, end - start);
        start = end + 1;

        // The header is recognized on the first line only.
        if (lineNumber == 1 && line == kHeader) {
            escaped = true;
            continue;
        }
        ParsedLine parsed;
        // A file with the header may still hold plain lines; only lines that start with a
        // backslash are read as escaped.
        if (escaped && line.starts_with(kMarker)) {
            const std::optional<ParsedLine> read = ParseEscapedLine(line);
            if (!read) {
                TGTRACE(TGSYSTEM, "TGConfig: line %d is malformed and skipped\n", lineNumber);
                continue;
            }
            parsed = *read;
        } else {
            parsed = ParsePlainLine(line);
        }
        switch (parsed.kind) {
            case ParsedLine::SECTION:
                // FindOrCreateSection returns null when it cannot create the section, so the
                // entries up to the next section line are dropped.
                current = FindOrCreateSection(parsed.section.c_str());
                break;
            case ParsedLine::END_SECTION:
                current = nullptr;
                break;
            case ParsedLine::ENTRY: {
                // Entries before the first section, or after a line that ends the section, have no
                // section and are dropped.
                if (current == nullptr) {
                    break;
                }
                Value* value = NewValue();
                const LineEntry& entry = parsed.entry;
                value->type = entry.type;
                value->integer = entry.integer;
                value->real = entry.real;
                if (entry.type == TYPE_NARROW) {
                    value->narrow = StringDuplicate(entry.narrow.c_str());
                } else if (entry.type == TYPE_WIDE) {
                    value->wide = entry.wide.c_str();
                }
                // StoreValue takes the value: it is either kept or freed there.
                StoreValue(current, entry.key.c_str(), value);
                break;
            }
            case ParsedLine::SKIP:
                break;
        }
    }
}

std::vector<std::uint8_t> TGConfig::Serialize() const {
    // Each line in its plain form and whether that form holds it.
    struct Line {
        std::string plain;
        std::string escaped;
        bool plainHolds = false;
        bool endsSection = false;
    };
    std::vector<Line> lines;
    bool needsHeader = false;
    auto sectionPosition = sections_.GetStartPosition();
    while (sectionPosition != nullptr) {
        const char* name = nullptr;
        Section* section = nullptr;
        sections_.GetNext(sectionPosition, name, section);
        Line& head = lines.emplace_back();
        head.plain = PlainSectionLine(name);
        head.escaped = EscapedSectionLine(name);
        // Both forms are built for every line, and the choice is made once needsHeader is known.
        head.plainHolds = PlainSectionHolds(name, head.plain);
        needsHeader = needsHeader || !head.plainHolds;

        auto entryPosition = section->entries.GetStartPosition();
        while (entryPosition != nullptr) {
            const char* key = nullptr;
            Value* value = nullptr;
            section->entries.GetNext(entryPosition, key, value);
            const LineEntry entry = ToLineEntry(key, *value);
            Line& line = lines.emplace_back();
            line.plain = PlainEntryLine(entry);
            line.escaped = EscapedEntryLine(entry);
            line.plainHolds = PlainEntryHolds(entry, line.plain);
            needsHeader = needsHeader || !line.plainHolds;
        }
        // For an empty section, back() is its own section line. Either way a blank line follows
        // each section.
        lines.back().endsSection = true;
    }

    std::string out;
    // A store that the plain form holds completely is saved without the header.
    if (needsHeader) {
        out += kHeader;
        out += '\n';
    }
    for (const Line& line : lines) {
        out += line.plainHolds ? line.plain : line.escaped;
        out += '\n';
        if (line.endsSection) {
            out += '\n';
        }
    }
    return std::vector<std::uint8_t>(out.begin(), out.end());
}

bool TGConfig::Save(const char* fileName) const {
    if (fileName == nullptr) {
        return false;
    }
    const std::string_view name(fileName);
    // The check is case-sensitive, so "a.CFG" is refused.
    if (name.size() < 4 || !name.ends_with(".cfg")) {
        return false;
    }
    const std::vector<std::uint8_t> bytes = Serialize();
    if (!TGInstallFolder::ReplaceFile(fileName, bytes)) {
        TGTRACE(TGSYSTEM, "TGConfig: %s could not be written\n", fileName);
        return false;
    }
    return true;
}

TGConfig::Section* TGConfig::FindSection(const char* name) const {
    Section* section = nullptr;
    if (name == nullptr || !sections_.Lookup(name, section)) {
        return nullptr;
    }
    return section;
}

TGConfig::Section* TGConfig::FindOrCreateSection(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    Section* section = FindSection(name);
    if (section != nullptr) {
        return section;
    }
    // The section's entries take their nodes from the same arena.
    section = std::pmr::polymorphic_allocator<>(&arena_).new_object<Section>(&arena_);
    // If the map cannot take the section, it is freed here so that nothing holds it.
    if (!sections_.SetAt(name, section)) {
        FreeSection(section);
        return nullptr;
    }
    return section;
}

const TGConfig::Value* TGConfig::FindValue(const char* section, const char* key) const {
    const Section* found = FindSection(section);
    Value* value = nullptr;
    if (found == nullptr || key == nullptr || !found->entries.Lookup(key, value)) {
        return nullptr;
    }
    return value;
}

std::int32_t TGConfig::GetInt(const char* section, const char* key) const {
    const Value* value = FindValue(section, key);
    return value != nullptr && value->type == TYPE_INT ? value->integer : 0;
}

const TGString* TGConfig::GetString(const char* section, const char* key) const {
    const Value* value = FindValue(section, key);
    return value != nullptr && value->type == TYPE_WIDE ? &value->wide : nullptr;
}

bool TGConfig::HasKey(const char* section, const char* key) const { return FindValue(section, key) != nullptr; }

TGConfig::Value* TGConfig::FindOrCreateValue(const char* section, const char* key) {
    if (section == nullptr || key == nullptr) {
        return nullptr;
    }
    Section* found = FindOrCreateSection(section);
    if (found == nullptr) {
        return nullptr;
    }
    Value* value = nullptr;
    // An existing value is returned with its old type, and the setters overwrite it.
    if (found->entries.Lookup(key, value)) {
        return value;
    }
    value = NewValue();
    if (!found->entries.SetAt(key, value)) {
        FreeValue(value);
        return nullptr;
    }
    return value;
}

void TGConfig::StoreValue(Section* section, const char* key, Value* value) {
    Value* old = nullptr;
    if (section->entries.Lookup(key, old)) {
        // The entry keeps its place (and the spelling of its key); only its value changes.
        std::swap(*old, *value);
        FreeValue(value);
        return;
    }
    // A value the map cannot take is freed, so the caller never needs to free it.
    if (!section->entries.SetAt(key, value)) {
        FreeValue(value);
    }
}

void TGConfig::SetInt(const char* section, const char* key, std::int32_t value) {
    Value* record = FindOrCreateValue(section, key);
    if (record == nullptr) {
        return;
    }
    // The texts are dropped so that a value that held text before keeps none. real keeps its old
    // bits, which matter only for TYPE_REAL.
    TGFree(record->narrow);
    record->narrow = nullptr;
    record->wide.Clear();
    record->type = TYPE_INT;
    record->integer = value;
}

void TGConfig::SetString(const char* section, const char* key, const char16_t* text) {
    Value* record = FindOrCreateValue(section, key);
    if (record == nullptr) {
        return;
    }
    TGFree(record->narrow);
    record->narrow = nullptr;
    record->type = TYPE_WIDE;
    // A null text stores u"", which then reads back as an empty wide text.
    record->wide = text != nullptr ? text : u"";
}

void TGConfig::SetString(const char* section, const char* key, const TGString& text) {
    SetString(section, key, text.GetBuffer());
}

void TGConfig::RemoveKey(const char* section, const char* key) {
    Section* found = FindSection(section);
    Value* value = nullptr;
    if (found == nullptr || key == nullptr || !found->entries.Lookup(key, value)) {
        return;
    }
    // The entry leaves the map before its value is freed, so the map never points at freed memory.
    found->entries.Remove(key);
    FreeValue(value);
}
