#pragma once
// TGConfig: the user's settings, named sections of named typed values, kept in "config.cfg".

#include <cstdint>
#include <span>
#include <vector>

#include "framework/containers/TGTIndexedStringMap.h"
#include "framework/memory/TGArena.h"
#include "framework/text/TGString.h"

// Section names and keys compare ignoring the case of 'A' to 'Z'. Files are read in two forms: the
// plain form (a "[name]" line per section, then "key|int", "key+real", "key=text" and "key-" with
// UTF-16LE characters, one per line), and an escaped form for the names and values that the plain
// form cannot hold (a file that uses it starts with the line kHeader). Save writes every entry in
// the plain form when the plain form reads back to the same entry, so a saved file loads to the
// same store and saves again to the same bytes.
class TGConfig {
public:
    // Types of a value.
    enum : std::uint32_t {
        TYPE_REAL = 0,    // 32-bit float, from a loaded file only
        TYPE_INT = 1,     // signed 32-bit
        TYPE_NARROW = 2,  // 8-bit text, from a loaded file only
        TYPE_WIDE = 3,    // 16-bit text
    };

    // One stored value. Only the member of its type is meaningful.
    struct Value {
        std::uint32_t type = TYPE_INT;
        std::int32_t integer = 0;
        float real = 0.0f;
        char* narrow = nullptr;  // TGMalloc block owned by the value
        TGString wide;
    };
    // A section: its entries by key, their nodes taken from `memory`.
    struct Section {
        explicit Section(std::pmr::memory_resource* memory) : entries(37, memory) {}
        TGTIndexedStringMap<Value*> entries;
    };

    // First line of a file that holds escaped lines.
    static constexpr const char* kHeader = "#HalvornConfig 2";
    // Largest file Load reads; a larger one is refused as not a settings file.
    static constexpr std::uint32_t kMaxFileSize = 16u << 20;

    // The program's store.
    static TGConfig& Instance();

    TGConfig();
    ~TGConfig();
    TGConfig(const TGConfig&) = delete;
    TGConfig& operator=(const TGConfig&) = delete;

    // Frees every value and section; the store is empty. Its memory stays for the next load and is
    // given back when the store ends.
    void Clear();

    // Reads the file into the store: loaded entries replace those of the same key, nothing is
    // removed. True when the file was opened and read (an empty file included); false for a
    // missing, unreadable or oversized file, which leaves the store as it was.
    bool Load(const char* fileName);
    // Writes the whole store. False when the name does not end in ".cfg" (case-sensitive), or
    // when the file cannot be written; the old file then stays as it was.
    bool Save(const char* fileName) const;

    // Load and Save without a file: Parse merges the bytes of a settings file into the store (a
    // last line without a line feed included); Serialize gives the bytes Save writes.
    void Parse(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> Serialize() const;

    // The integer of an integer entry; 0 when the section or key is missing or of another type.
    std::int32_t GetInt(const char* section, const char* key) const;
    // The text of a wide-text entry; null when missing or of another type. The store keeps it.
    const TGString* GetString(const char* section, const char* key) const;
    // The entry of any type; null when missing.
    const Value* FindValue(const char* section, const char* key) const;
    // True when the section exists and holds the key.
    bool HasKey(const char* section, const char* key) const;

    // Store an integer or a wide text under the key, creating the section when missing; an
    // existing entry of the key becomes this value (whatever its type was). Null names do
    // nothing; a null text stores the empty text.
    void SetInt(const char* section, const char* key, std::int32_t value);
    void SetString(const char* section, const char* key, const char16_t* text);
    void SetString(const char* section, const char* key, const TGString& text);
    // Removes the entry; a missing section or key is ignored.
    void RemoveKey(const char* section, const char* key);

    // The section or null.
    Section* FindSection(const char* name) const;
    // The section, created empty when missing; null for a null name or when memory runs out.
    Section* FindOrCreateSection(const char* name);

    std::uint32_t GetSectionCount() const { return sections_.GetCount(); }

private:
    Value* FindOrCreateValue(const char* section, const char* key);
    Value* NewValue();
    void FreeValue(Value* value);
    void FreeSection(Section* section);
    void StoreValue(Section* section, const char* key, Value* value);

    // Sections, entries, their map nodes and keys: a large file is many small objects, which one
    // arena hands out and frees whole far faster than the heap does one by one.
    TGArena arena_;
    TGTIndexedStringMap<Section*> sections_{37, &arena_};
};
