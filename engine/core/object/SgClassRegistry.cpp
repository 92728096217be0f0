/*
 * The name-to-create-function table and the generation counter live in one function-local static.
 * Registrations made while other files are being statically initialised therefore find it already
 * constructed.
 */
#include "engine/core/object/SgClassRegistry.h"

#include "engine/core/containers/SgTStringMap.h"

namespace {

struct Registry {
    SgTStringMap<SgCreateFunction> loaders;
    std::uint32_t generation = 0;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

std::uint32_t SgClassRegistry::RegisterLoader(const char* className, SgCreateFunction create) {
    if (className != nullptr && create != nullptr) {
        Registry& registry = TheRegistry();
        registry.loaders.Set(className, create);
        // The generation rises even when an existing name is replaced, so it can change while the
        // loader count stays the same.
        ++registry.generation;
    }
    return 0;
}

SgCreateFunction SgClassRegistry::FindLoader(std::string_view className) {
    const SgCreateFunction* create = TheRegistry().loaders.Find(className);
    return create != nullptr ? *create : nullptr;
}

std::size_t SgClassRegistry::GetLoaderCount() { return TheRegistry().loaders.GetCount(); }

std::uint32_t SgClassRegistry::GetGeneration() { return TheRegistry().generation; }
