#pragma once
// TGStringTableRegistry: the loaded localized text tables, shared by file name with use counts.

#include <cstdint>

class TGStream;
class TGStringTable;

// Main thread only. The registry deletes every table it still holds when the program ends.
class TGStringTableRegistry {
public:
    // The table registered under the name (names compare exactly), its use count raised when
    // `countUse` is set; otherwise the table is loaded (through the archive manager) and registered
    // with a use count of 1. Null when the name is null or the table cannot be loaded.
    static TGStringTable* Acquire(const char* fileName, bool countUse);
    // Lowers the table's use count (not below 0); at 0 uses and with `destroy` set the table is
    // unregistered and deleted. Tables the registry does not hold are ignored.
    static void Release(TGStringTable* table, bool destroy);
    // Sets every use count to 0, then unregisters and deletes every table.
    static void ReleaseAll();

    // The table's use count; -1 when it is not registered.
    static std::int32_t GetUseCount(const TGStringTable* table);
    static void SetUseCount(TGStringTable* table, std::int32_t count);
    static std::uint32_t GetCount();

    // Writes the count of tables, then each table's name (WriteCString) and use count.
    static bool SaveToStream(TGStream& stream);
    // Reads what SaveToStream wrote: each named table is acquired and takes the stored use
    // count. False when the data end early, a count is negative or a table cannot be loaded;
    // the tables acquired so far stay.
    static bool LoadFromStream(TGStream& stream);
};
