#pragma once
// TGHandlerFunctionRegistry: every handler function of the program under its name
// ("Class::Function"), found again by name, by the name's HashString value, or by address.

#include <cstdint>

#include "framework/core/TGHandlerEntry.h"

// Main thread only. Every handler function is registered before anything binds it; the records
// stay until Clear (the event module's shut-down).
class TGHandlerFunctionRegistry {
public:
    // Records the function under the name's hash. Registering a name again keeps the first record
    // (true). A name whose hash is already held by another name is refused and logged (false),
    // since bindings stored in files know a function only by that hash. A null function or name,
    // or running out of memory, gives false.
    static bool Register(TGHandlerFunction function, const char* name);
    // The function registered under exactly this name, or null.
    static TGHandlerFunction FindByName(const char* name);
    // The function of the first record with the hash, or null.
    static TGHandlerFunction FindByHash(std::uint32_t hash);
    // The hash of the first record of the function; false when it is not registered.
    static bool FindHash(TGHandlerFunction function, std::uint32_t& hash);
    static std::uint32_t GetCount();
    // Frees every record.
    static void Clear();
};

// RegisterHandlerFunction (function, name): TGHandlerFunctionRegistry::Register.
bool RegisterHandlerFunction(TGHandlerFunction function, const char* name);
