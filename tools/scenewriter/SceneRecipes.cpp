#include "tools/scenewriter/SceneRecipes.h"

#include <cstring>
#include <string>

#include "engine/core/SgExtraData.h"
#include "engine/core/SgStream.h"
#include "engine/core/SgStringExtraData.h"
#include "engine/core/SgVertWeightsExtraData.h"

namespace {

SgExtraData* Raw(const char* bytes, SgExtraData* next = nullptr) {
    auto* record = new SgExtraData;
    record->SetData({reinterpret_cast<const std::uint8_t*>(bytes), std::strlen(bytes)});
    record->SetNext(next);
    return record;
}

SgStringExtraData* Text(const char* text, SgExtraData* next = nullptr) {
    auto* record = new SgStringExtraData;
    record->SetString(text);
    record->SetNext(next);
    return record;
}

SgVertWeightsExtraData* Weights(std::span<const float> weights, SgExtraData* next = nullptr) {
    auto* record = new SgVertWeightsExtraData;
    record->SetWeights(weights);
    record->SetNext(next);
    return record;
}

void BuildEmpty(SgStream&) {}

void BuildExtraData(SgStream& stream) { stream.InsertTopObject(Raw("halvorn")); }

void BuildExtraDataChain(SgStream& stream) {
    static constexpr float kWeights[] = {1.0f, 0.5f, 0.25f, 0.0f};
    stream.InsertTopObject(Raw("raw block", Text("text record", Weights(kWeights))));
}

void BuildStrings(SgStream& stream) {
    // Two chains sharing their tail, a record without text, and an empty top-level slot.
    SgExtraData* shared = Text("shared tail");
    stream.InsertTopObject(Text("first", shared));
    stream.InsertTopObject(Text("second", shared));
    stream.InsertTopObject(Text(nullptr));
    stream.InsertTopObject(nullptr);
}

constexpr SceneRecipe kRecipes[] = {
    {"empty", "no objects", &BuildEmpty},
    {"extra-data", "one raw extra-data record", &BuildExtraData},
    {"extra-data-chain", "a raw, a text and a vertex-weight record in one chain", &BuildExtraDataChain},
    {"strings", "text records: two chains sharing a tail, one without text, an empty slot", &BuildStrings},
};

}  // namespace

std::span<const SceneRecipe> GetSceneRecipes() { return kRecipes; }

const SceneRecipe* FindSceneRecipe(const char* name) {
    for (const SceneRecipe& recipe : kRecipes) {
        if (std::strcmp(recipe.name, name) == 0) {
            return &recipe;
        }
    }
    return nullptr;
}
