#pragma once
// Prints a scene file's top-level objects with their viewer lines.

#include <ostream>

// Loads `path` and writes, for each top-level object, a line "top-level object <i>: <class>" (or
// "(empty)") followed by the object's viewer lines. A file that does not load writes its error
// code, text and detail to `errors` and returns 1; success returns 0.
int DumpScene(const char* path, std::ostream& out, std::ostream& errors);
