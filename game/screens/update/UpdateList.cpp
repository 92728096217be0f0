/*
 * Reads and writes the update's checksum list. Parse fills entries_ in document order through the
 * XML importer, and Add keeps index_ mapping each name to its first position for Find.
 * SignedDigest hashes the entries for the signature, and ToXml writes them back with attribute
 * values escaped. ToHex and FromHex turn signature and key bytes into text and back.
 */
#include "game/screens/update/UpdateList.h"

#include <memory>

#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGBufferStream.h"

namespace {

// Attribute values go into double quotes: the characters XML gives meaning there are escaped.
std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // Any other character, such as a space or a sign, marks the text as not hex.
    return -1;
}

}  // namespace

std::string ToHex(std::span<const std::uint8_t> bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        // The high half of the byte gives the first digit and the low half the second, so 0xA7
        // gives "a7".
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

bool FromHex(std::string_view hex, std::vector<std::uint8_t>& out) {
    out.clear();
    // Each byte needs two digits, so an odd length cannot be decoded.
    if (hex.size() % 2 != 0) {
        return false;
    }
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexValue(hex[i]);
        const int low = HexValue(hex[i + 1]);
        if (high < 0 || low < 0) {
            // The vector is cleared so a failure never leaves a partly decoded value; "a7" gives
            // 167 (10*16+7), but "0g" gives false and an empty vector.
            out.clear();
            return false;
        }
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
}

bool UpdateList::Parse(std::span<const std::uint8_t> text, std::string* error) {
    // Clearing first keeps an earlier parse from mixing with this one; fail clears again to drop
    // entries read before the failure.
    entries_.clear();
    index_.clear();
    signature_.clear();
    const auto fail = [&](const char* reason) {
        entries_.clear();
        index_.clear();
        signature_.clear();
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    };
    if (text.empty()) {
        return fail("the list is empty");
    }
    if (text.size() > static_cast<std::size_t>(TGXMLImporter::kMaxDocumentSize)) {
        return fail("the list is too large");
    }
    // The stream reads from the caller's bytes and never writes them.
    TGBufferStream stream(static_cast<std::int32_t>(text.size()), const_cast<std::uint8_t*>(text.data()),
                          TGBufferStream::DIRECTION_READ, false);
    stream.SetName("UpdateChecksum.xml");
    TGXMLImporter reader;
    reader.SetConversion(TGXMLImporter::Conversion::OFF);
    if (!reader.OpenStream(stream, nullptr)) {
        return fail("the list is not well-formed XML");
    }
    if (!reader.EnterElement("Files")) {
        reader.Close();
        return fail("the list has no Files element");
    }
    const char* signature = nullptr;
    // The signature is optional; without it signature_ stays empty, which Verify reports as an
    // unsigned list.
    if (reader.ReadStringAttribute("Signature", signature) && signature != nullptr) {
        signature_ = signature;
    }
    while (reader.EnterElement("Entry")) {
        const char* file = nullptr;
        const char* checksum = nullptr;
        const char* sha256 = nullptr;
        const bool complete = reader.ReadStringAttribute("File", file) && file != nullptr &&
                              reader.ReadStringAttribute("Checksum", checksum) && checksum != nullptr;
        // SHA256 is optional; when it is absent sha256 stays null and becomes an empty string in
        // the entry.
        reader.ReadStringAttribute("SHA256", sha256);
        reader.LeaveElement();
        if (!complete) {
            continue;
        }
        // The check runs before each complete entry is added, so exactly kMaxEntries entries are
        // accepted and the next complete one fails the whole parse; skipped incomplete entries
        // never count.
        if (entries_.size() == kMaxEntries) {
            reader.Close();
            return fail("the list has too many entries");
        }
        Add(UpdateEntry{file, checksum, sha256 != nullptr ? sha256 : ""});
    }
    reader.Close();
    return true;
}

const UpdateEntry* UpdateList::Find(std::string_view file) const {
    const auto found = index_.find(std::string(file));
    return found == index_.end() ? nullptr : &entries_[found->second];
}

void UpdateList::Add(UpdateEntry entry) {
    // emplace keeps the first position of a repeated name, so a duplicate stays in Entries but
    // Find returns the earlier entry.
    index_.emplace(entry.file, entries_.size());
    entries_.push_back(std::move(entry));
}

platform::MessageDigest::Sha256Digest UpdateList::SignedDigest() const {
    platform::MessageDigest digest;
    digest.Start("sha256");
    const auto feed = [&digest](std::string_view text) {
        digest.Process({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    };
    static constexpr std::uint8_t kNul = 0;
    static constexpr std::uint8_t kLineFeed = '\n';
    for (const UpdateEntry& entry : entries_) {
        feed(entry.file);
        // A NUL after each field and an LF after each entry keep the boundaries in the hashed
        // bytes: file "a" with checksum "bc" hashes differently from file "ab" with checksum "c".
        digest.Process({&kNul, 1});
        feed(entry.checksum);
        digest.Process({&kNul, 1});
        feed(entry.sha256);
        digest.Process({&kLineFeed, 1});
    }
    platform::MessageDigest::Sha256Digest out{};
    digest.Finish(out);
    return out;
}

std::string UpdateList::ToXml() const {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Files";
    // The signature and each SHA256 attribute are written only when they are non-empty, so a list
    // parsed from the plain form is written back in the plain form.
    if (!signature_.empty()) {
        xml += " Signature=\"" + Escaped(signature_) + "\"";
    }
    xml += ">\n";
    for (const UpdateEntry& entry : entries_) {
        xml += "  <Entry File=\"" + Escaped(entry.file) + "\" Checksum=\"" + Escaped(entry.checksum) + "\"";
        if (!entry.sha256.empty()) {
            xml += " SHA256=\"" + Escaped(entry.sha256) + "\"";
        }
        xml += "/>\n";
    }
    return xml + "</Files>\n";
}
