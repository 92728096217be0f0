// The texturing property: records built byte by byte from the field tables in both slot layouts,
// saving back to the same bytes, refusal of malformed records, the constructors, the base-map
// setters, clones, equality, the slot kinds and the viewer lines.

#include "engine/core/properties/SgTexturingProperty.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "tests/support/EngineTest.h"
#include "tests/support/SceneBytes.h"
#include "tests/support/SceneRoundTrip.h"

namespace sg_texturing_property_test {

namespace {

using halvorn::test::EngineTest;
using halvorn::test::SaveOne;
using halvorn::test::SceneBytes;
using Map = SgTexturingProperty::Map;
using BumpMap = SgTexturingProperty::BumpMap;

// Same fixture pattern: the engine classes are registered once, before the suite's first test.
class SgTexturingPropertyTest : public EngineTest {
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }
};

// Version word whose four bytes are 3, 3, 0 and 12, matching the header string it is used with.
// Files of this version have no bump slot.
constexpr std::uint32_t kVersion3_3_0_12 = 0x0303000C;
// The default K of -75 as the 16-bit word written to disk.
constexpr std::uint16_t kMinus75 = static_cast<std::uint16_t>(-75);

// Object head with the name "skin", the flags word 0x0001, then the apply mode and the number of
// map entries that follow.
SceneBytes& PropertyHead(SceneBytes& b, std::uint32_t applyMode, std::uint32_t mapCount) {
    return b.ObjectHead("SgTexturingProperty", "skin").U16(0x0001).U32(applyMode).U32(mapCount);
}

// One present map entry: the presence word, then the map fields in record order.
SceneBytes& MapEntry(SceneBytes& b, std::uint32_t texture, std::uint32_t clamp, std::uint32_t filter, std::uint32_t set,
                     std::uint16_t l, std::uint16_t k, std::uint8_t first, std::uint8_t second) {
    // A presence word of 1, then texture id, clamp, filter, coordinate set, L, K and the two flag
    // bytes. An empty entry is the single word 0.
    return b.U32(1).U32(texture).U32(clamp).U32(filter).U32(set).U16(l).U16(k).U8(first).U8(second);
}

SceneBytes& Texture(SceneBytes& b, const char* file) {
    // Texture record; the loaded texture's GetFileName returns the string written here.
    return b.ObjectHead("SgSourceTexture").U8(1).String(file).U32(5).U32(2).U32(3).U8(1);
}

// A current file, laid out in the order the stream saves it: the property (id 0) with base, empty
// dark, detail without texture, empty gloss and glow, a bump map and a decal map; then its two
// textures (ids 1 and 2, the decal sharing the base's).
SceneBytes CurrentFile() {
    SceneBytes b;
    b.Header(3);
    PropertyHead(b, 0, 7);
    // Base: texture 1, with clamp 0 and filter 1 loading as CLAMP_S_CLAMP_T and FILTER_BILERP, set
    // 0, L 3, K -75, first flag on.
    MapEntry(b, 1, 0, 1, 0, 3, kMinus75, 1, 0);
    b.U32(0);
    // Detail without a texture: clamp 2 and filter 5 load as WRAP_S_CLAMP_T and
    // FILTER_BILERP_MIPNEAREST, and L 0xFFFF reads as -1.
    MapEntry(b, SceneBytes::kNone, 2, 5, 1, static_cast<std::uint16_t>(-1), 7, 0, 1);
    b.U32(0).U32(0);
    // Bump entry: texture 2 and filter 2 (FILTER_TRILERP). Then come luma scale 2, luma offset
    // 0.25, and the bump matrix entries 00, 01, 10, 11 as 0.5, -0.125, 0.125 and 0.75.
    MapEntry(b, 2, 3, 2, 0, 0, kMinus75, 0, 0).F32(2.0f).F32(0.25f).F32(0.5f).F32(-0.125f).F32(0.125f).F32(0.75f);
    // Decal that reuses texture 1. L 0x7FFF and K 0x8000 are the extremes of a signed 16-bit
    // value, 32767 and -32768.
    MapEntry(b, 1, 1, 0, 2, 0x7FFF, 0x8000, 1, 1);
    Texture(b, "textures/base.tga");
    Texture(b, "textures/bump.tga");
    // One top object, id 0.
    b.U32(1).U32(0);
    return b;
}

// When the load fails, reports the stream's detail as a test failure and returns null. A top
// object of another class also gives null through the cast.
SgPointer<SgTexturingProperty> LoadProperty(const SceneBytes& file) {
    SgStream stream;
    if (!stream.LoadFromMemory(file.Span())) {
        ADD_FAILURE() << stream.GetLastResult().detail;
        return nullptr;
    }
    return SgDynamicCast<SgTexturingProperty>(stream.GetTopObject(0));
}

// Returns null for a missing map, for a map without a texture, and for a texture that is not a
// source texture.
const char* FileOf(const Map* map) {
    const auto* texture = map != nullptr ? SgDynamicCast<SgSourceTexture>(map->GetTexture()) : nullptr;
    return texture != nullptr ? texture->GetFileName() : nullptr;
}

// Loads CurrentFile and checks each slot's fields against the bytes written for it. GetMapCount is
// the entry count 7, and the saved bytes must equal the file.
TEST_F(SgTexturingPropertyTest, CurrentRecordFillsEachSlotAndSavesToTheSameBytes) {
    const SceneBytes file = CurrentFile();
    const SgPointer<SgTexturingProperty> p = LoadProperty(file);
    ASSERT_TRUE(p);
    EXPECT_STREQ(p->GetName(), "skin");
    EXPECT_EQ(p->GetFlags(), 0x0001);
    EXPECT_EQ(p->GetApplyMode(), 0u);
    EXPECT_EQ(p->GetMapCount(), 7u);
    // Only slot 6 holds a decal here, and the count reads 1.
    EXPECT_EQ(p->GetDecalMapCount(), 1u);
    EXPECT_TRUE(p->HasMultiTexture());

    const Map* base = p->GetBaseMap();
    ASSERT_NE(base, nullptr);
    EXPECT_STREQ(FileOf(base), "textures/base.tga");
    EXPECT_EQ(base->GetClampMode(), SgTexturingProperty::CLAMP_S_CLAMP_T);
    EXPECT_EQ(base->GetFilterMode(), SgTexturingProperty::FILTER_BILERP);
    EXPECT_EQ(base->GetTextureCoordinateSet(), 0u);
    EXPECT_EQ(base->GetL(), 3);
    EXPECT_EQ(base->GetK(), -75);
    EXPECT_TRUE(base->GetFirstFlag());
    EXPECT_FALSE(base->GetSecondFlag());
    EXPECT_FALSE(base->IsBumpMap());

    EXPECT_EQ(p->GetMap(SgTexturingProperty::DARK_MAP), nullptr);
    const Map* detail = p->GetMap(SgTexturingProperty::DETAIL_MAP);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->GetTexture(), nullptr) << "a map without a texture id keeps no texture";
    EXPECT_EQ(detail->GetClampMode(), SgTexturingProperty::WRAP_S_CLAMP_T);
    EXPECT_EQ(detail->GetFilterMode(), SgTexturingProperty::FILTER_BILERP_MIPNEAREST);
    EXPECT_EQ(detail->GetTextureCoordinateSet(), 1u);
    EXPECT_EQ(detail->GetL(), -1);
    EXPECT_EQ(detail->GetK(), 7);
    EXPECT_FALSE(detail->GetFirstFlag());
    EXPECT_TRUE(detail->GetSecondFlag());
    EXPECT_EQ(p->GetMap(SgTexturingProperty::GLOSS_MAP), nullptr);
    EXPECT_EQ(p->GetMap(SgTexturingProperty::GLOW_MAP), nullptr);

    const Map* bumpMap = p->GetMap(SgTexturingProperty::BUMP_MAP);
    ASSERT_NE(bumpMap, nullptr);
    ASSERT_TRUE(bumpMap->IsBumpMap());
    const auto* bump = static_cast<const BumpMap*>(bumpMap);
    EXPECT_STREQ(FileOf(bump), "textures/bump.tga");
    EXPECT_EQ(bump->GetFilterMode(), SgTexturingProperty::FILTER_TRILERP);
    EXPECT_EQ(bump->GetLumaScale(), 2.0f);
    EXPECT_EQ(bump->GetLumaOffset(), 0.25f);
    EXPECT_EQ(bump->GetBumpMat(0, 0), 0.5f);
    EXPECT_EQ(bump->GetBumpMat(0, 1), -0.125f);
    EXPECT_EQ(bump->GetBumpMat(1, 0), 0.125f);
    EXPECT_EQ(bump->GetBumpMat(1, 1), 0.75f);

    const Map* decal = p->GetMap(SgTexturingProperty::DECAL_MAP);
    ASSERT_NE(decal, nullptr);
    EXPECT_FALSE(decal->IsBumpMap());
    // Two entries that name id 1 load as one shared texture object.
    EXPECT_EQ(decal->GetTexture(), base->GetTexture()) << "one texture record, one object";
    EXPECT_EQ(decal->GetClampMode(), SgTexturingProperty::CLAMP_S_WRAP_T);
    EXPECT_EQ(decal->GetTextureCoordinateSet(), 2u);
    EXPECT_EQ(decal->GetL(), 32767);
    EXPECT_EQ(decal->GetK(), -32768);

    EXPECT_EQ(SaveOne(p.Get()), file.Bytes());
}

// The six entries of the old file fill slots 0 to 4 and the decal slot, skipping the bump slot, so
// the map count becomes 7. Saving then writes the current layout.
TEST_F(SgTexturingPropertyTest, OlderFilesHaveNoBumpSlotAndSaveInTheCurrentLayout) {
    // Six entries of a 3.3.0.12 file: base, dark, detail, gloss, glow and a decal; the property is
    // object 1, behind the texture it uses.
    SceneBytes old;
    old.Header(2, kVersion3_3_0_12, "Scenegraph File Format, Version 3.3.0.12");
    // The texture is object 0 here, so the decal entry's texture id is 0, and the closing words
    // name object 1 as the top object.
    Texture(old, "textures/decal.tga");
    PropertyHead(old, 2, 6);
    for (std::uint32_t set = 0; set < 5; ++set) {
        MapEntry(old, SceneBytes::kNone, 3, 0, set, 0, kMinus75, 0, 0);
    }
    // Decal entry: texture 0, clamp 0, filter 4, set 5, L 1, K 2, first flag on.
    MapEntry(old, 0, 0, 4, 5, 1, 2, 1, 0);
    old.U32(1).U32(1);
    const SgPointer<SgTexturingProperty> p = LoadProperty(old);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetMapCount(), 7u);
    // Each of the first five slots holds the entry whose coordinate set equals its slot number, so
    // the entries kept their order.
    for (std::uint32_t slot = 0; slot < 5; ++slot) {
        ASSERT_NE(p->GetMap(slot), nullptr) << slot;
        EXPECT_EQ(p->GetMap(slot)->GetTextureCoordinateSet(), slot);
    }
    EXPECT_EQ(p->GetMap(SgTexturingProperty::BUMP_MAP), nullptr);
    const Map* decal = p->GetMap(SgTexturingProperty::DECAL_MAP);
    ASSERT_NE(decal, nullptr);
    EXPECT_FALSE(decal->IsBumpMap());
    EXPECT_EQ(decal->GetTextureCoordinateSet(), 5u);
    EXPECT_STREQ(FileOf(decal), "textures/decal.tga");
    EXPECT_EQ(p->GetDecalMapCount(), 1u);

    // Saved: the property first, entry 5 empty, the decal as entry 6.
    SceneBytes current;
    current.Header(2);
    // With the property saved first, the texture is renumbered from 0 to 1. The bump slot is
    // written as an empty word before the decal entry.
    PropertyHead(current, 2, 7);
    for (std::uint32_t set = 0; set < 5; ++set) {
        MapEntry(current, SceneBytes::kNone, 3, 0, set, 0, kMinus75, 0, 0);
    }
    current.U32(0);
    MapEntry(current, 1, 0, 4, 5, 1, 2, 1, 0);
    Texture(current, "textures/decal.tga");
    current.U32(1).U32(0);
    EXPECT_EQ(SaveOne(p.Get()), current.Bytes());
}

// The seven empty entries are single zero words, so the last entry's id 2 is read right after them
// and gives slot 8 the second texture. The map count stays 9, and the bytes save back unchanged.
TEST_F(SgTexturingPropertyTest, EmptyEntriesReadNothingMoreAndOnlyLoadedMapsTakeTextureIds) {
    // Nine entries, only the first and the last present, in a file where more maps than the seven
    // first slots need texture ids: each map gets the id read with it.
    SceneBytes b;
    b.Header(3);
    PropertyHead(b, 2, 9);
    MapEntry(b, 1, 3, 0, 0, 0, kMinus75, 0, 0);
    for (int i = 0; i < 7; ++i) {
        b.U32(0);
    }
    MapEntry(b, 2, 3, 0, 0, 0, kMinus75, 0, 0);
    Texture(b, "textures/a.tga");
    Texture(b, "textures/b.tga");
    b.U32(1).U32(0);
    const SgPointer<SgTexturingProperty> p = LoadProperty(b);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetMapCount(), 9u);
    EXPECT_STREQ(FileOf(p->GetBaseMap()), "textures/a.tga");
    for (std::uint32_t slot = 1; slot < 8; ++slot) {
        EXPECT_EQ(p->GetMap(slot), nullptr) << slot;
    }
    EXPECT_STREQ(FileOf(p->GetMap(8)), "textures/b.tga");
    // With slots 0 and 8 as the only maps, the decal count reads 1.
    EXPECT_EQ(p->GetDecalMapCount(), 1u);
    EXPECT_EQ(SaveOne(p.Get()), b.Bytes());
}

// Each record must fail with kErrorCannotLoad and a detail containing the given text, and must
// leave no top objects. The bump case puts a filter of 0xFFFFFFFF in the sixth entry, after five
// empty ones, so the bump map's own read is checked too.
TEST_F(SgTexturingPropertyTest, MalformedRecordsFailTheLoadWithoutReadingPastThem) {
    struct Case {
        const char* label;
        std::function<void(SceneBytes&)> record;
        const char* detail;
    };
    const Case cases[] = {
        {"clamp mode 4", [](SceneBytes& b) { MapEntry(PropertyHead(b, 2, 1), 0xFFFFFFFFu, 4, 0, 0, 0, 0, 0, 0); },
         "clamp mode"},
        {"filter mode 6", [](SceneBytes& b) { MapEntry(PropertyHead(b, 2, 1), 0xFFFFFFFFu, 3, 6, 0, 0, 0, 0, 0); },
         "filter mode"},
        {"bump map with filter 0xFFFFFFFF",
         [](SceneBytes& b) {
             PropertyHead(b, 2, 6).U32(0).U32(0).U32(0).U32(0).U32(0);
             MapEntry(b, 0xFFFFFFFFu, 3, 0xFFFFFFFFu, 0, 0, 0, 0, 0).F32(1).F32(0).F32(0.5f).F32(0).F32(0).F32(0.5f);
         },
         "filter mode"},
        {"map count beyond the file", [](SceneBytes& b) { PropertyHead(b, 2, 0xFFFFFFFFu).U32(0); }, "count"},
        {"map count one too many", [](SceneBytes& b) { PropertyHead(b, 2, 3).U32(0).U32(0); }, "ends"},
        {"texture id beyond the table", [](SceneBytes& b) { MapEntry(PropertyHead(b, 2, 1), 5, 3, 0, 0, 0, 0, 0, 0); },
         "id"},
        {"texture id naming the property itself",
         [](SceneBytes& b) { MapEntry(PropertyHead(b, 2, 1), 0, 3, 0, 0, 0, 0, 0, 0); }, "names a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // OneObjectFile builds the file around the record the case writes.
        const SceneBytes file = halvorn::test::OneObjectFile(c.record);
        SgStream stream;
        const SgLoadResult result = stream.LoadFromMemory(file.Span());
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.code, SgStream::kErrorCannotLoad);
        EXPECT_NE(result.detail.find(c.detail), std::string::npos) << result.detail;
        // A failed load leaves no top object behind.
        EXPECT_EQ(stream.GetTopObjectCount(), 0u);
    }
}

// Every prefix of CurrentFile, from empty up to one byte short, must fail to load.
TEST_F(SgTexturingPropertyTest, EveryShortenedFileFailsTheLoad) {
    const SceneBytes file = CurrentFile();
    for (std::size_t size = 0; size < file.Size(); ++size) {
        const std::vector<std::uint8_t> prefix = file.Prefix(size);
        SgStream stream;
        EXPECT_FALSE(stream.LoadFromMemory(prefix)) << size;
    }
}

// A new property has apply mode 2 and a map count of 0, yet GetMap returns null for each of the
// kInitialSlots slots. A default Map has K -75. A default BumpMap has luma scale 1, offset 0, and
// 0.5 on the diagonal of its bump matrix.
TEST_F(SgTexturingPropertyTest, NewPropertyHasSevenEmptySlotsAndApplyModeTwo) {
    const SgPointer<SgTexturingProperty> p = new SgTexturingProperty;
    EXPECT_EQ(p->GetType(), SgProperty::TEXTURING);
    EXPECT_EQ(p->GetApplyMode(), 2u);
    EXPECT_EQ(p->GetMapCount(), 0u);
    EXPECT_EQ(p->GetDecalMapCount(), 0u);
    EXPECT_FALSE(p->HasMultiTexture());
    for (std::uint32_t slot = 0; slot < SgTexturingProperty::kInitialSlots; ++slot) {
        EXPECT_EQ(p->GetMap(slot), nullptr);
    }
    const Map map;
    EXPECT_EQ(map.GetTexture(), nullptr);
    EXPECT_EQ(map.GetClampMode(), SgTexturingProperty::WRAP_S_WRAP_T);
    EXPECT_EQ(map.GetFilterMode(), SgTexturingProperty::FILTER_NEAREST);
    EXPECT_EQ(map.GetTextureCoordinateSet(), 0u);
    EXPECT_EQ(map.GetL(), 0);
    EXPECT_EQ(map.GetK(), -75);
    EXPECT_FALSE(map.GetFirstFlag());
    EXPECT_FALSE(map.GetSecondFlag());
    const BumpMap bump;
    EXPECT_EQ(bump.GetLumaScale(), 1.0f);
    EXPECT_EQ(bump.GetLumaOffset(), 0.0f);
    EXPECT_EQ(bump.GetBumpMat(0, 0), 0.5f);
    EXPECT_EQ(bump.GetBumpMat(0, 1), 0.0f);
    EXPECT_EQ(bump.GetBumpMat(1, 0), 0.0f);
    EXPECT_EQ(bump.GetBumpMat(1, 1), 0.5f);
    EXPECT_EQ(bump.GetK(), -75);
    // The default property of the texturing kind is such a property.
    const SgProperty* byDefault = SgProperty::GetDefault(SgProperty::TEXTURING);
    ASSERT_NE(SgDynamicCast<SgTexturingProperty>(byDefault), nullptr);
    EXPECT_TRUE(byDefault->IsEqualTo(p.Get()));
}

// Both constructors take the global preferences when they are built. The global is put back before
// any check, so the textures must have kept {1, 0, 1} from construction, and no failing assert can
// leave the global changed for later tests.
TEST_F(SgTexturingPropertyTest, ConstructorsMakeAWrappedBilinearBaseMap) {
    const SgTexture::FormatPreferences saved = SgTextureDefaultPrefs;
    SgTextureDefaultPrefs = {1, 0, 1};
    const SgPointer<SgTexturingProperty> fromFile = new SgTexturingProperty("textures/hull.tga");
    const SgPointer<SgTexturingProperty> fromPixels =
        new SgTexturingProperty(SgPixelData::Create(4, 4, SgPixelLayout::RGB24));
    SgTextureDefaultPrefs = saved;
    for (const SgTexturingProperty* p : {fromFile.Get(), fromPixels.Get()}) {
        const Map* base = p->GetBaseMap();
        ASSERT_NE(base, nullptr);
        ASSERT_NE(base->GetTexture(), nullptr);
        EXPECT_EQ(base->GetTexture()->GetPreferences(), (SgTexture::FormatPreferences{1, 0, 1}));
        EXPECT_EQ(base->GetClampMode(), SgTexturingProperty::WRAP_S_WRAP_T);
        EXPECT_EQ(base->GetFilterMode(), SgTexturingProperty::FILTER_BILERP);
        EXPECT_EQ(base->GetTextureCoordinateSet(), 0u);
        for (std::uint32_t slot = 1; slot < SgTexturingProperty::kInitialSlots; ++slot) {
            EXPECT_EQ(p->GetMap(slot), nullptr);
        }
        EXPECT_FALSE(p->HasMultiTexture());
        EXPECT_EQ(p->GetApplyMode(), 2u);
    }
    EXPECT_STREQ(FileOf(fromFile->GetBaseMap()), "textures/hull.tga");
    const auto* pixels = SgDynamicCast<SgSourceTexture>(fromPixels->GetBaseMap()->GetTexture());
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels->GetWidth(), 4u);
}

// On a property without a base map, either base setter makes a default one with no texture, giving
// a map count of 1, and then sets its one mode. Once a base map exists, the same object is kept
// and only the given mode changes.
TEST_F(SgTexturingPropertyTest, BaseModeSettersMakeADefaultBaseMapFirst) {
    const SgPointer<SgTexturingProperty> p = new SgTexturingProperty;
    p->SetBaseFilterMode(SgTexturingProperty::FILTER_TRILERP);
    ASSERT_NE(p->GetBaseMap(), nullptr);
    EXPECT_EQ(p->GetBaseMap()->GetTexture(), nullptr);
    EXPECT_EQ(p->GetBaseMap()->GetClampMode(), SgTexturingProperty::WRAP_S_WRAP_T);
    EXPECT_EQ(p->GetBaseMap()->GetFilterMode(), SgTexturingProperty::FILTER_TRILERP);
    EXPECT_EQ(p->GetMapCount(), 1u);

    const SgPointer<SgTexturingProperty> q = new SgTexturingProperty;
    q->SetBaseClampMode(SgTexturingProperty::CLAMP_S_CLAMP_T);
    ASSERT_NE(q->GetBaseMap(), nullptr);
    EXPECT_EQ(q->GetBaseMap()->GetClampMode(), SgTexturingProperty::CLAMP_S_CLAMP_T);
    EXPECT_EQ(q->GetBaseMap()->GetFilterMode(), SgTexturingProperty::FILTER_NEAREST);
    // With a base map there, only the mode changes.
    const Map* base = q->GetBaseMap();
    q->SetBaseFilterMode(SgTexturingProperty::FILTER_BILERP);
    EXPECT_EQ(q->GetBaseMap(), base);
    EXPECT_EQ(base->GetClampMode(), SgTexturingProperty::CLAMP_S_CLAMP_T);
}

// The bump slot takes only a BumpMap, and the decal slot refuses one. Refused calls return false
// and leave the count at 0. Slot 20 grows the count to 21, and a null map empties a slot and
// returns true.
TEST_F(SgTexturingPropertyTest, EachSlotTakesOnlyItsOwnKindOfMap) {
    const SgPointer<SgTexturingProperty> p = new SgTexturingProperty;
    EXPECT_FALSE(p->SetMap(SgTexturingProperty::BUMP_MAP, std::make_unique<Map>()));
    EXPECT_FALSE(p->SetMap(SgTexturingProperty::DECAL_MAP, std::make_unique<BumpMap>()));
    EXPECT_EQ(p->GetMapCount(), 0u);
    EXPECT_TRUE(p->SetMap(SgTexturingProperty::BUMP_MAP, std::make_unique<BumpMap>()));
    EXPECT_TRUE(p->SetMap(20, std::make_unique<Map>()));
    EXPECT_EQ(p->GetMapCount(), 21u);
    EXPECT_TRUE(p->HasMultiTexture());
    EXPECT_TRUE(p->SetMap(20, nullptr));
    EXPECT_EQ(p->GetMap(20), nullptr);
}

// A clone has the same slots, including an empty trailing one. Each map in it is newly made but
// names the same texture object and keeps its kind and bump values.
TEST_F(SgTexturingPropertyTest, CloneSharesTexturesAndOwnsNewMaps) {
    const SceneBytes file = CurrentFile();
    const SgPointer<SgTexturingProperty> p = LoadProperty(file);
    ASSERT_TRUE(p);
    // A trailing empty slot is part of the property too. (Clones are not named.)
    p->SetMap(9, nullptr);
    p->SetName(nullptr);
    ASSERT_EQ(p->GetMapCount(), 10u);
    const SgPointer<SgObject> copy = p->Clone();
    const auto* c = SgDynamicCast<SgTexturingProperty>(copy.Get());
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->IsEqualTo(p.Get()));
    EXPECT_TRUE(p->IsEqualTo(c));
    EXPECT_EQ(c->GetMapCount(), 10u);
    EXPECT_EQ(c->GetDecalMapCount(), 1u);
    for (std::uint32_t slot = 0; slot < p->GetMapCount(); ++slot) {
        const Map* a = p->GetMap(slot);
        const Map* b = c->GetMap(slot);
        ASSERT_EQ(a == nullptr, b == nullptr) << slot;
        if (a != nullptr) {
            EXPECT_NE(a, b) << slot;
            EXPECT_EQ(a->GetTexture(), b->GetTexture()) << slot;
            EXPECT_EQ(a->IsBumpMap(), b->IsBumpMap()) << slot;
        }
    }
    EXPECT_EQ(static_cast<const BumpMap*>(c->GetMap(SgTexturingProperty::BUMP_MAP))->GetBumpMat(0, 1), -0.125f);
}

// Equality follows texture identity, not the image, so a second texture made from the same file
// differs. The flags word is ignored, while every map field, the apply mode, the map count and an
// emptied slot each make a difference.
TEST_F(SgTexturingPropertyTest, EqualityComparesTextureIdentityAndEveryMapField) {
    const SgPointer<SgTexture> shared = SgSourceTexture::CreateFromFile("textures/a.tga", {});
    const SgPointer<SgTexture> sameImage = SgSourceTexture::CreateFromFile("textures/a.tga", {});
    auto make = [&] {
        SgPointer<SgTexturingProperty> p = new SgTexturingProperty;
        p->SetMap(0, std::make_unique<Map>(shared.Get(), 0, SgTexturingProperty::WRAP_S_WRAP_T,
                                           SgTexturingProperty::FILTER_BILERP));
        p->SetMap(SgTexturingProperty::BUMP_MAP, std::make_unique<BumpMap>());
        return p;
    };
    struct Case {
        const char* label;
        std::function<void(SgTexturingProperty*)> change;
        bool equal;
    };
    auto bump = [](SgTexturingProperty* p) { return static_cast<BumpMap*>(p->GetMap(SgTexturingProperty::BUMP_MAP)); };
    const Case cases[] = {
        {"nothing", [](SgTexturingProperty*) {}, true},
        {"flags word", [](SgTexturingProperty* p) { p->SetFlags(7); }, true},
        {"texture with the same image", [&](SgTexturingProperty* p) { p->GetBaseMap()->SetTexture(sameImage.Get()); },
         false},
        {"apply mode", [](SgTexturingProperty* p) { p->SetApplyMode(0); }, false},
        {"trailing empty slot", [](SgTexturingProperty* p) { p->SetMap(7, nullptr); }, false},
        {"clamp", [](SgTexturingProperty* p) { p->SetBaseClampMode(SgTexturingProperty::CLAMP_S_WRAP_T); }, false},
        {"filter", [](SgTexturingProperty* p) { p->SetBaseFilterMode(SgTexturingProperty::FILTER_NEAREST); }, false},
        {"coordinate set", [](SgTexturingProperty* p) { p->GetBaseMap()->SetTextureCoordinateSet(1); }, false},
        {"L", [](SgTexturingProperty* p) { p->GetBaseMap()->SetL(1); }, false},
        {"K", [](SgTexturingProperty* p) { p->GetBaseMap()->SetK(1); }, false},
        {"first flag", [](SgTexturingProperty* p) { p->GetBaseMap()->SetFirstFlag(true); }, false},
        {"second flag", [](SgTexturingProperty* p) { p->GetBaseMap()->SetSecondFlag(true); }, false},
        {"luma scale", [&](SgTexturingProperty* p) { bump(p)->SetLumaScale(2.0f); }, false},
        {"luma offset", [&](SgTexturingProperty* p) { bump(p)->SetLumaOffset(2.0f); }, false},
        {"bump matrix 10", [&](SgTexturingProperty* p) { bump(p)->SetBumpMat(1, 0, 2.0f); }, false},
        {"empty slot", [](SgTexturingProperty* p) { p->SetMap(0, nullptr); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const SgPointer<SgTexturingProperty> a = make();
        const SgPointer<SgTexturingProperty> b = make();
        c.change(b.Get());
        EXPECT_EQ(a->IsEqualTo(b.Get()), c.equal);
        EXPECT_EQ(b->IsEqualTo(a.Get()), c.equal);
    }
    // Comparing with null gives false.
    EXPECT_FALSE(make()->IsEqualTo(nullptr));
}

// Slot 0, the bump slot and slot 7 each get a block of lines. The bump lines come before the
// shared map lines, and the unknown clamp 9 and filter 6 print as UNKNOWN(n). Empty slots print
// nothing.
TEST_F(SgTexturingPropertyTest, ViewerLinesNameEachMapBySlot) {
    const SgPointer<SgTexturingProperty> p = new SgTexturingProperty;
    p->SetMap(0, std::make_unique<Map>(nullptr, 1, SgTexturingProperty::CLAMP_S_WRAP_T,
                                       SgTexturingProperty::FILTER_NEAREST_MIPLERP));
    p->SetMap(SgTexturingProperty::BUMP_MAP, std::make_unique<BumpMap>());
    auto decal = std::make_unique<Map>();
    decal->SetClampMode(static_cast<SgTexturingProperty::ClampMode>(9));
    decal->SetFilterMode(static_cast<SgTexturingProperty::FilterMode>(6));
    p->SetMap(7, std::move(decal));
    SgViewerStrings lines;
    p->AddViewerStrings(lines);
    // SgObject (3 lines), SgObjectNET (2), SgProperty (1), then the property's own.
    ASSERT_GE(lines.size(), 6u);
    // Skips the six base-class lines counted above.
    const std::vector<std::string> own(lines.begin() + 6, lines.end());
    // Built with SgViewerStringPointer rather than written out, so the expected text follows that
    // helper's format for a null pointer.
    const std::string none = SgViewerStringPointer("m_spTexture ", nullptr);
    const std::vector<std::string> expected = {
        "--- SgTexturingProperty ---",
        "MultiTexture Decal Map = 0",
        none,
        "m_eClamp  = CLAMP_S_WRAP_T",
        "m_eFilter  = FILTER_NEAREST_MIPLERP",
        "m_uiTexCoord  = 1",
        "m_sL = 0",
        "m_sK = -75",
        "MultiTexture Bump Map = 5",
        "m_fLumaScale = 1",
        "m_fLumaOffset = 0",
        "m_fBumpMat00 = 0.5",
        "m_fBumpMat01 = 0",
        "m_fBumpMat10 = 0",
        "m_fBumpMat11 = 0.5",
        none,
        "m_eClamp  = WRAP_S_WRAP_T",
        "m_eFilter  = FILTER_NEAREST",
        "m_uiTexCoord  = 0",
        "m_sL = 0",
        "m_sK = -75",
        "MultiTexture Decal Map = 7",
        none,
        "m_eClamp  = UNKNOWN(9)",
        "m_eFilter  = UNKNOWN(6)",
        "m_uiTexCoord  = 0",
        "m_sL = 0",
        "m_sK = -75",
    };
    EXPECT_EQ(own, expected);
}

}  // namespace

}  // namespace sg_texturing_property_test
