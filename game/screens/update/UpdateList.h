#pragma once
// UpdateList: a checksum list of the update: the root "Files" with one "Entry" per file, each with
// the text attributes "File" (a path below the installation, '/' separators) and "Checksum"
// (compared as text), and the signed form's extras, which a reader of the plain form skips: "SHA256"
// on each entry (hex of the inflated file) and "Signature" on "Files" (hex of an ECDSA signature
// over SignedDigest()).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/MessageDigest.h"

struct UpdateEntry {
    std::string file;
    std::string checksum;
    std::string sha256;  // lower- or upper-case hex; empty in the plain form
};

class UpdateList {
public:
    // Most entries a list may hold; a longer one is refused.
    static constexpr std::size_t kMaxEntries = 100000;

    // Parses a whole document. Entries lacking "File" or "Checksum" are skipped. False with a
    // reason (and an empty list) when the text is not well-formed XML, has no "Files" root, or
    // holds more than kMaxEntries entries.
    bool Parse(std::span<const std::uint8_t> text, std::string* error);

    const std::vector<UpdateEntry>& Entries() const { return entries_; }
    // The first entry of the name, or null.
    const UpdateEntry* Find(std::string_view file) const;
    const std::string& Signature() const { return signature_; }

    void Add(UpdateEntry entry);
    void SetSignature(std::string hex) { signature_ = std::move(hex); }

    // What the signature covers: the SHA-256 of each entry in order as "File", NUL, "Checksum",
    // NUL, "SHA256", LF.
    platform::MessageDigest::Sha256Digest SignedDigest() const;

    // The document, entries in order; "Signature" only when one is set.
    std::string ToXml() const;

private:
    std::vector<UpdateEntry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
    std::string signature_;
};

// Lower-case hex of bytes, and back (false for odd lengths or other characters).
std::string ToHex(std::span<const std::uint8_t> bytes);
bool FromHex(std::string_view hex, std::vector<std::uint8_t>& out);
