#pragma once
// Texturing: which textures are applied to the geometry below the property and how. A base map
// and the further maps of multi-texturing (dark, detail, gloss, glow, bump and any number of decal
// maps) sit in fixed slots; each map has its texture, clamp and filter modes and coordinate set.
// One apply mode, which the renderer interprets, serves the whole property.

#include <cstdint>
#include <memory>

#include "engine/core/containers/SgTArray.h"
#include "engine/core/object/SgPointer.h"
#include "engine/core/properties/SgProperty.h"

class SgPixelData;
class SgTexture;

class SgTexturingProperty : public SgProperty {
    SG_DECLARE_CLASS(SgTexturingProperty, SgProperty)

public:
    static constexpr std::uint32_t kType = TEXTURING;

    // How texture coordinates outside 0..1 are treated in S and T.
    enum ClampMode : std::uint32_t {
        CLAMP_S_CLAMP_T = 0,
        CLAMP_S_WRAP_T = 1,
        WRAP_S_CLAMP_T = 2,
        WRAP_S_WRAP_T = 3,
    };
    static constexpr const char* kClampModeNames[] = {"CLAMP_S_CLAMP_T", "CLAMP_S_WRAP_T", "WRAP_S_CLAMP_T",
                                                      "WRAP_S_WRAP_T"};
    static constexpr std::uint32_t kClampModeCount = 4;

    enum FilterMode : std::uint32_t {
        FILTER_NEAREST = 0,
        FILTER_BILERP = 1,
        FILTER_TRILERP = 2,
        FILTER_NEAREST_MIPNEAREST = 3,
        FILTER_NEAREST_MIPLERP = 4,
        FILTER_BILERP_MIPNEAREST = 5,
    };
    static constexpr const char* kFilterModeNames[] = {"FILTER_NEAREST",         "FILTER_BILERP",
                                                       "FILTER_TRILERP",         "FILTER_NEAREST_MIPNEAREST",
                                                       "FILTER_NEAREST_MIPLERP", "FILTER_BILERP_MIPNEAREST"};
    static constexpr std::uint32_t kFilterModeCount = 6;

    // Map slots; every slot from DECAL_MAP on holds a decal map.
    enum MapSlot : std::uint32_t {
        BASE_MAP = 0,
        DARK_MAP = 1,
        DETAIL_MAP = 2,
        GLOSS_MAP = 3,
        GLOW_MAP = 4,
        BUMP_MAP = 5,
        DECAL_MAP = 6,
    };
    // Slots of a new property (all empty).
    static constexpr std::uint32_t kInitialSlots = 7;
    static constexpr std::uint32_t kDefaultApplyMode = 2;
    // Files from this version on have the bump-map slot; in older ones the entries from the sixth on
    // belong one slot further up.
    static constexpr std::uint32_t kBumpMapVersion = 0x0303000D;  // 3.3.0.13

    // One map: its texture (a counted reference, may be null), clamp and filter modes, coordinate
    // set, two 16-bit values and two flags that the renderer interprets.
    class Map {
    public:
        // No texture, WRAP_S_WRAP_T, FILTER_NEAREST, set 0, L 0, K -75, both flags false.
        Map() = default;
        Map(SgTexture* texture, std::uint32_t textureCoordinateSet, ClampMode clamp, FilterMode filter);
        // Releases the texture reference.
        virtual ~Map();
        Map(const Map&) = delete;
        Map& operator=(const Map&) = delete;

        // Reads the entry's fields in record order; the texture's link id goes to the stream's
        // current link record. A clamp or filter mode outside its table fails the load (false).
        virtual bool Load(SgStream& stream);
        // Writes the entry's fields, the texture as its link id.
        virtual void Save(SgStream& stream) const;
        // A new map of the same kind with every field copied; the texture is shared.
        virtual std::unique_ptr<Map> Copy() const;
        // Same kind, same texture object (not content) and equal fields.
        virtual bool IsEqualTo(const Map& other) const;
        virtual bool IsBumpMap() const { return false; }

        SgTexture* GetTexture() const { return texture_.Get(); }
        // Replaces the counted texture reference.
        void SetTexture(SgTexture* texture);
        ClampMode GetClampMode() const { return clamp_; }
        void SetClampMode(ClampMode clamp) { clamp_ = clamp; }
        FilterMode GetFilterMode() const { return filter_; }
        void SetFilterMode(FilterMode filter) { filter_ = filter; }
        std::uint32_t GetTextureCoordinateSet() const { return textureCoordinateSet_; }
        void SetTextureCoordinateSet(std::uint32_t set) { textureCoordinateSet_ = set; }
        std::int16_t GetL() const { return l_; }
        void SetL(std::int16_t l) { l_ = l; }
        std::int16_t GetK() const { return k_; }
        void SetK(std::int16_t k) { k_ = k; }
        bool GetFirstFlag() const { return firstFlag_; }
        void SetFirstFlag(bool on) { firstFlag_ = on; }
        bool GetSecondFlag() const { return secondFlag_; }
        void SetSecondFlag(bool on) { secondFlag_ = on; }

        // "m_spTexture ", "m_eClamp ", "m_eFilter ", "m_uiTexCoord ", "m_sL", "m_sK".
        void AddViewerStrings(SgViewerStrings& lines) const;

    protected:
        void CopyFieldsTo(Map& copy) const;
        bool FieldsEqual(const Map& other) const;

    private:
        SgPointer<SgTexture> texture_;
        ClampMode clamp_ = WRAP_S_WRAP_T;
        FilterMode filter_ = FILTER_NEAREST;
        std::uint32_t textureCoordinateSet_ = 0;
        std::int16_t l_ = 0;
        std::int16_t k_ = -75;
        bool firstFlag_ = false;
        bool secondFlag_ = false;
    };

    // The map of the bump slot: the map fields, then luma scale and offset and a 2x2 bump matrix.
    class BumpMap : public Map {
    public:
        // The map defaults, luma scale 1, offset 0, bump matrix ((0.5, 0), (0, 0.5)).
        BumpMap() = default;

        // The map fields, then the six floats.
        bool Load(SgStream& stream) override;
        void Save(SgStream& stream) const override;
        std::unique_ptr<Map> Copy() const override;
        // The map comparison and the six floats compared exactly.
        bool IsEqualTo(const Map& other) const override;
        bool IsBumpMap() const override { return true; }

        float GetLumaScale() const { return lumaScale_; }
        void SetLumaScale(float scale) { lumaScale_ = scale; }
        float GetLumaOffset() const { return lumaOffset_; }
        void SetLumaOffset(float offset) { lumaOffset_ = offset; }
        // Element (row, column) of the bump matrix, each 0 or 1.
        float GetBumpMat(int row, int column) const { return matrix_[row & 1][column & 1]; }
        void SetBumpMat(int row, int column, float value) { matrix_[row & 1][column & 1] = value; }

        // "m_fLumaScale", "m_fLumaOffset", "m_fBumpMat00", "m_fBumpMat01", "m_fBumpMat10", "m_fBumpMat11".
        void AddBumpViewerStrings(SgViewerStrings& lines) const;

    private:
        float lumaScale_ = 1.0f;
        float lumaOffset_ = 0.0f;
        float matrix_[2][2] = {{0.5f, 0.0f}, {0.0f, 0.5f}};
    };

    // Apply mode 2, seven empty slots, no decal maps.
    SgTexturingProperty();
    // As the default, with a base map showing the image file (texture made with the program-wide
    // default format preferences), WRAP_S_WRAP_T, FILTER_BILERP, coordinate set 0. When a renderer
    // refuses the texture the base map has none.
    explicit SgTexturingProperty(const char* imageFileName);
    // The same for pixel data held in memory.
    explicit SgTexturingProperty(SgPixelData* pixelData);
    ~SgTexturingProperty() override;

    std::uint32_t GetType() const override { return kType; }

    // Interpreted by the renderer (0 replaces the lit colour by the texture); carried as it stands.
    std::uint32_t GetApplyMode() const { return applyMode_; }
    void SetApplyMode(std::uint32_t mode) { applyMode_ = mode; }

    // One past the highest slot used (empty slots below it included).
    std::uint32_t GetMapCount() const { return maps_.GetSize(); }
    // The map in a slot; null for an empty slot or one at or beyond the map count.
    Map* GetMap(std::uint32_t slot) const { return maps_.GetAt(slot).get(); }
    Map* GetBaseMap() const { return GetMap(BASE_MAP); }
    // Puts `map` in the slot (the property owns it; the map there before is deleted); null empties
    // the slot. The bump slot takes only a bump map and every other slot only a plain map, since
    // the file form gives each slot one kind: a map of the wrong kind is deleted and the slot is
    // left as it was (false).
    bool SetMap(std::uint32_t slot, std::unique_ptr<Map> map);
    // Set the base map's clamp or filter mode; without a base map a default one is made first.
    void SetBaseClampMode(ClampMode clamp);
    void SetBaseFilterMode(FilterMode filter);
    // True when any slot from the dark map on holds a map.
    bool HasMultiTexture() const;
    // Decal maps (slot 6 and above) that were given a texture by the last load's link step; copied
    // by clones.
    std::uint32_t GetDecalMapCount() const { return decalMapCount_; }

    SgObject* CreateClone() override;
    // Record after the SgProperty part: apply mode, map count n, then n entries, each a presence
    // word and, when non-zero, the map's fields (see Map::Load). Entry i fills slot i, and the
    // bump slot holds a bump map; in files older than 3.3.0.13 entries from the sixth on fill the
    // slot above and all maps are plain. A count whose entries cannot be in the file, or a map mode
    // outside its table, fails the load.
    void LoadFromStream(SgStream& stream) override;
    // Gives each map that was loaded its texture; counts the decal maps that got one.
    void LinkFromStream(SgStream& stream) override;
    // The SgObjectNET registration, then the texture of every map.
    bool RegisterForSave(SgStream& stream) override;
    // Always in the 3.3.0.13 layout: every slot below the map count, present or not.
    void SaveToStream(SgStream& stream) override;
    // The SgObjectNET comparison, apply mode, map count and each slot (both empty, or equal maps).
    bool IsEqualTo(const SgObject* other) const override;
    // The SgProperty lines, the class header, then per map its slot line ("MultiTexture ... Map =
    // slot"), the bump floats for the bump map, and the map's lines.
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    void CopyMembersTo(SgTexturingProperty* copy);

private:
    // Stores the map (or null) in the slot, growing the array by doubling so that a long run of
    // entries costs linear time. False when the slot cannot be addressed.
    bool StoreMap(std::uint32_t slot, std::unique_ptr<Map> map);
    // The base map, made with the map defaults when there is none.
    Map& BaseMap();

    std::uint32_t applyMode_ = kDefaultApplyMode;
    SgTArray<std::unique_ptr<Map>> maps_{kInitialSlots, 1};
    std::uint32_t decalMapCount_ = 0;
};
