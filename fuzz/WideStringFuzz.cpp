// Feeds arbitrary bytes to the wide string's stream form and to the settings line reader.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/files/TGBufferStream.h"
#include "framework/memory/TGMemory.h"
#include "framework/text/TGString.h"
#include "framework/text/TextUtil.h"
#include "fuzz/support/FuzzTarget.h"

namespace wide_string_fuzz {

namespace {

// A loaded string must survive its own save and load unchanged.
void CheckRoundTrip(const TGString& s) {
    // Room for a 4-byte header and two bytes per character: a 5-character string gets 14 bytes,
    // and a save that does not fit aborts.
    std::vector<std::uint8_t> bytes(4 + 2 * static_cast<std::size_t>(s.GetLength()));
    const auto size = static_cast<std::int32_t>(bytes.size());
    TGBufferStream out(size, bytes.data(), TGBufferStream::DIRECTION_WRITE, false);
    if (!s.SaveToStream(out)) {
        std::abort();
    }
    TGBufferStream in(size, bytes.data(), TGBufferStream::DIRECTION_READ, false);
    TGString back;
    if (!back.LoadFromStream(in) || back.Compare(s, true) != 0) {
        std::abort();
    }
}

// Reads up to 64 strings back to back from one stream.
void LoadStrings(std::vector<std::uint8_t>& data) {
    TGBufferStream stream(static_cast<std::int32_t>(data.size()), data.data(), TGBufferStream::DIRECTION_READ, false);
    for (int i = 0; i < 64 && !stream.IsAtEnd(); ++i) {
        // Starts non-empty, so a failed load that leaves old text behind is caught below. Only a
        // non-strict stream may fail, and it must leave the string empty.
        TGString s("previous");
        if (!s.LoadFromStream(stream)) {
            if (s.GetLength() != 0 || stream.IsStrict()) {
                std::abort();
            }
            return;
        }
        (void)s.GetNarrow();
        const std::int32_t n = s.GetLength();
        // The start runs from -1 to 6 and the count from -2 to 13, so negative and past-the-end
        // arguments are tried. A first character 'A' (65) gives 65 % 8 = 1, so the start is 0.
        const std::int32_t start = static_cast<std::int32_t>(s.GetAt(0) % 8) - 1;
        const std::int32_t count = static_cast<std::int32_t>(s.GetAt(n - 1) % 16) - 2;
        if (s.Substring(start, count).GetLength() > n || s.Prefix(count).GetLength() > n ||
            s.Suffix(count).GetLength() > n) {
            std::abort();
        }
        TGString edited(s);
        edited.InsertAt(start, u'x');
        edited.TruncateBy(count);
        edited.ToLower();
        // Comparison must stay antisymmetric after insert, truncate and lowercase.
        if (edited.Compare(s, false) != -s.Compare(edited, false)) {
            std::abort();
        }
        CheckRoundTrip(s);
    }
}

void ReadSettingsLines(std::vector<std::uint8_t>& data) {
    TGBufferStream stream(static_cast<std::int32_t>(data.size()), data.data(), TGBufferStream::DIRECTION_READ, false);
    char line[256];
    // Bounded by the input size plus one, so the loop ends even when a read consumes nothing.
    for (std::size_t i = 0; i <= data.size() && !stream.IsAtEnd(); ++i) {
        ReadLine(stream, line, sizeof line);
        TGFree(TrimCopy(line, sizeof line));
    }
}

}  // namespace

HALVORN_FUZZ_TARGET(WideStringFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 20) {
        return 0;
    }
    // Both readers get the same bytes through a writable copy.
    std::vector<std::uint8_t> bytes(data, data + size);
    LoadStrings(bytes);
    ReadSettingsLines(bytes);
    return 0;
}

}  // namespace wide_string_fuzz
