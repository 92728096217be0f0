// Feeds arbitrary bytes to the localized text table loader and looks keys up in what it loads;
// the same bytes are read as the registry's saved list of tables.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/data/TGStringTable.h"
#include "framework/data/TGStringTableRegistry.h"
#include "framework/files/TGBufferStream.h"
#include "framework/trace/TGTrace.h"
#include "fuzz/support/FuzzTarget.h"

namespace string_table_fuzz {

// Refused inputs are traced; the messages would only slow the run down.
HALVORN_FUZZ_INITIALIZE(StringTableFuzz)(int*, char***) {
    TGTrace::Shutdown();
    return 0;
}

HALVORN_FUZZ_TARGET(StringTableFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 20) {
        return 0;
    }
    {
        // No archive is mounted, so every named table is missing and the list read stops there.
        TGBufferStream list(static_cast<std::int32_t>(size), const_cast<std::uint8_t*>(data),
                            TGBufferStream::DIRECTION_READ, false);
        (void)TGStringTableRegistry::LoadFromStream(list);
        TGStringTableRegistry::ReleaseAll();
    }
    TGStringTable table;
    if (!table.LoadBytes({data, size}, "fuzz.tbl")) {
        if (table.GetEntryCount() != 0 || &table.Lookup("Hello") != &TGStringTable::EmptyEntry()) {
            std::abort();
        }
        return 0;
    }
    for (const char* key : {"Hello", "hello", "TimeLeftSeconds", "K", "", "Missing"}) {
        const TGStringTable::Entry& entry = table.Lookup(key);
        (void)entry.text.GetLength();
        const char* audio = table.GetAudioName(key);
        if (audio != nullptr) {
            (void)std::strlen(audio);
        }
    }
    for (std::uint16_t group = 0; group <= table.GetAudioGroupCount(); ++group) {
        const char* name = table.GetAudioGroupName(group);
        if (name != nullptr) {
            (void)std::strlen(name);
        }
    }
    return 0;
}

}  // namespace string_table_fuzz
