#pragma once
// UIIconDesc: a named picture of a layout (an "Icon" element): the base of the static and animated
// icon descriptors from which controls make their sprites.

#include <cstdint>
#include <string>

class TGDataReader;
class TGScene;

// Descriptor kinds (the "Type" of an "Icon" element).
enum : std::int32_t { UI_ICON_STATIC = 1, UI_ICON_ANIMATED = 2 };

class UIIconDesc {
public:
    static constexpr std::size_t kMaxName = 31;

    UIIconDesc() = default;
    virtual ~UIIconDesc() = default;
    UIIconDesc(const UIIconDesc&) = delete;
    UIIconDesc& operator=(const UIIconDesc&) = delete;

    // The descriptor's kind (UI_ICON_STATIC or UI_ICON_ANIMATED).
    virtual std::int32_t GetKind() const = 0;
    // Reads the descriptor from its "Icon" element; the scene supplies the layout's textures.
    virtual void Load(TGScene& scene, TGDataReader& reader) = 0;
    // Frees the engine resources it holds.
    virtual void Release() {}

    const std::string& GetName() const { return name_; }
    // Cut to kMaxName characters.
    void SetName(const std::string& name) { name_ = name.substr(0, kMaxName); }

private:
    std::string name_;
};

// Makes an empty descriptor of a kind.
using UIIconDescCreate = UIIconDesc* (*)();
// The class of a descriptor kind; false (nothing changes) for a kind other than 1 and 2.
bool UISetIconClass(std::int32_t kind, UIIconDescCreate create);
// A new descriptor of the kind, or null when the kind is unknown or has no class.
UIIconDesc* UICreateIconDesc(std::int32_t kind);
