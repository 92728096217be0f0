#pragma once
// How the game's loaders reach their files: data files by their data name below the installation
// folder, and the files those data files name (scenes, sequences), which must be data names too.

#include <optional>
#include <string>

#include "framework/data/TGImporter.h"

// Opens the data file `name` (for example "Data/types.xml") with the reader: the path is built
// below the installation folder. False, with nothing open, when no path can be built from the
// name or neither the file nor its twin opens.
bool OpenGameDataFile(TGImporter& reader, const char* name);

// Opens the data file `name` as OpenGameDataFile does and reads it with `table.Load(reader)`;
// false when it does not open.
template <class Table>
bool ReadGameDataFile(Table& table, const char* name) {
    TGImporter reader;
    if (!OpenGameDataFile(reader, name)) {
        return false;
    }
    table.Load(reader);
    reader.Close();
    return true;
}

// The path of a file that a data file names, resolved below the installation folder with each
// element matched ignoring case. Nothing for null or empty; nothing, with a trace line naming
// `owner`, for a name that could lead out of the folder (absolute, a drive, "..").
std::optional<std::string> ResolveNamedFile(const char* name, const char* owner);
