/*
 * Loads one scene file through SgStream after registering the engine classes, then prints each
 * top-level slot's class name and its object's viewer lines.
 */
#include "tools/scenedump/SceneDump.h"

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"

int DumpScene(const char* path, std::ostream& out, std::ostream& errors) {
    // Registration comes before Load so the stream can build the engine's classes; it runs on
    // every call, once per file dumped.
    RegisterEngineClasses();
    SgStream stream;
    if (const SgLoadResult result = stream.Load(path); !result) {
        errors << path << ": error " << result.code << ": " << result.text;
        if (!result.detail.empty()) {
            errors << " (" << result.detail << ")";
        }
        errors << "\n";
        return 1;
    }
    out << path << ": " << stream.GetTopObjectCount() << " top-level objects\n";
    for (std::uint32_t i = 0; i < stream.GetTopObjectCount(); ++i) {
        const SgObject* object = stream.GetTopObject(i);
        // A slot may hold no object; it prints as "(empty)" and has no viewer lines.
        out << "top-level object " << i << ": " << (object != nullptr ? object->GetClassInfo().GetName() : "(empty)")
            << "\n";
        if (object != nullptr) {
            SgViewerStrings lines;
            object->AddViewerStrings(lines);
            for (const std::string& line : lines) {
                out << line << "\n";
            }
        }
    }
    return 0;
}
