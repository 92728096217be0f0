#pragma once
// Base of the render-state properties: a 16-bit flags word whose bits each kind defines, a fixed
// type number per kind, and one program-wide default instance per kind.

#include <cstdint>

#include "engine/core/object/SgObjectNET.h"

class SgProperty : public SgObjectNET {
    SG_DECLARE_CLASS(SgProperty, SgObjectNET)

public:
    // Type numbers: the alphabetical order of the property classes, and the slot index of each
    // kind in SgPropertyBundle.
    enum Type : std::uint32_t {
        ALPHA = 0,
        DITHER = 1,
        FOG = 2,
        MATERIAL = 3,
        RENDERER_SPECIFIC = 4,
        SHADE = 5,
        SPECULAR = 6,
        STENCIL = 7,
        TEXTURING = 8,
        VERTEX_COLOR = 9,
        WIREFRAME = 10,
        ZBUFFER = 11,
    };
    static constexpr std::uint32_t kTypeCount = 12;

    // The kind's type number, 0 to 11.
    virtual std::uint32_t GetType() const = 0;
    // Updates every time controller of the property's chain with `time`, first controller first.
    // A property without controllers does nothing.
    virtual void UpdateControllers(float time);

    std::uint16_t GetFlags() const { return flags_; }
    void SetFlags(std::uint16_t flags) { flags_ = flags; }

    // Record after the SgObjectNET part: the flags word (16 bits).
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgObjectNET lines and "--- SgProperty ---"; the base adds no field line.
    void AddViewerStrings(SgViewerStrings& lines) const override;

    // --- Program-wide default properties --------------------------------------------------------
    // The default property of a kind: what a bundle holds where no scene-graph object sets that
    // kind. Null for a type number of 12 or more, and for a kind whose class is not built in this
    // program. Builds the defaults when CreateDefaults has not run yet.
    static SgProperty* GetDefault(std::uint32_t type);
    // Makes one default instance of every kind, each with its constructor's values, and holds a
    // reference to each. Kinds that already have a default keep it. The start-up calls it (through
    // RegisterEngineClasses) before the first scene graph is built.
    static void CreateDefaults();
    // Releases the defaults (program exit). A later GetDefault builds them again.
    static void ReleaseDefaults();

protected:
    explicit SgProperty(std::uint16_t flags = 0) : flags_(flags) {}

    // The SgObjectNET copy step, then the flags word. Every kind's copy step calls it first.
    void CopyMembersTo(SgProperty* copy);

    // The bit field of `width` bits starting at bit `shift` of the flags word.
    std::uint16_t GetFlagField(unsigned shift, unsigned width) const {
        return static_cast<std::uint16_t>((flags_ >> shift) & FieldMask(width));
    }
    // Stores `value` (cut to `width` bits) in that bit field; the other bits stay.
    void SetFlagField(unsigned shift, unsigned width, std::uint32_t value) {
        const std::uint32_t mask = FieldMask(width) << shift;
        flags_ = static_cast<std::uint16_t>((flags_ & ~mask) | ((value << shift) & mask));
    }
    bool GetFlagBit(unsigned bit) const { return GetFlagField(bit, 1) != 0; }
    void SetFlagBit(unsigned bit, bool on) { SetFlagField(bit, 1, on ? 1u : 0u); }

private:
    static constexpr std::uint32_t FieldMask(unsigned width) { return (1u << width) - 1u; }

    std::uint16_t flags_;
};
