// Fuzz target of the scene-file loader: any input must load or fail cleanly, a failure with its
// reason. A file that loads is
// also saved, loaded again and saved again to the same bytes, cloned, compared and described, and every engine object it made must
// be gone once the stream is.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "engine/core/object/SgByteStream.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgMemoryByteStream.h"
#include "engine/core/object/SgStream.h"
#include "fuzz/support/FuzzTarget.h"
#include "tests/support/SgTestObjects.h"

namespace scene_load_fuzz {

namespace {

// The input delivered without its size, as a file inside an archive would be.
using UnsizedStream = SgMemoryReader;

void Exercise(SgStream& stream) {
    std::vector<std::uint8_t> saved;
    if (!stream.SaveToMemory(saved)) {
        std::abort();
    }
    SgStream again;
    if (!again.LoadFromMemory(saved) || again.GetTopObjectCount() != stream.GetTopObjectCount()) {
        std::abort();  // what the stream saved must load
    }
    for (std::uint32_t i = 0; i < stream.GetTopObjectCount(); ++i) {
        SgObject* object = stream.GetTopObject(i);
        if (object == nullptr) {
            continue;
        }
        SgPointer<SgObject> copy = object->Clone();
        SgViewerStrings lines;
        copy->AddViewerStrings(lines);
        object->AddViewerStrings(lines);
        object->IsEqualTo(again.GetTopObject(i));
    }
    std::vector<std::uint8_t> resaved;
    if (!again.SaveToMemory(resaved) || resaved != saved) {
        std::abort();  // a saved file must save again to the same bytes
    }
}

}  // namespace

HALVORN_FUZZ_TARGET(SceneLoadFuzz)(const std::uint8_t* data, std::size_t size) {
    static const bool registered = [] {
        RegisterEngineClasses();
        halvorn::test::RegisterTestClasses();
        return true;
    }();
    (void)registered;
    const std::uint32_t live = SgRefObject::GetLiveObjectCount();
    const std::span<const std::uint8_t> bytes(data, size);
    {
        SgStream stream;
        if (const SgLoadResult result = stream.LoadFromMemory(bytes); result) {
            Exercise(stream);
        } else if (result.text.empty()) {
            std::abort();  // a refused file always says why
        }
        UnsizedStream unsized(bytes);
        SgStream other;
        other.LoadFromFile(&unsized);
    }
    if (SgRefObject::GetLiveObjectCount() != live) {
        std::abort();  // a load leaked or lost engine objects
    }
    return 0;
}

}  // namespace scene_load_fuzz
