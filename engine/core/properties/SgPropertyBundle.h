#pragma once
// The render-state properties in force at one drawable: one counted property per kind, indexed by
// the kind's type number. Kinds that no scene-graph object sets hold the kind's default property.

#include <array>
#include <cstdint>

#include "engine/core/object/SgPointer.h"
#include "engine/core/object/SgRefObject.h"
#include "engine/core/properties/SgProperty.h"

class SgMaterialProperty;

class SgPropertyBundle : public SgRefObject {
public:
    static constexpr std::uint32_t kSlotCount = SgProperty::kTypeCount;

    // Every slot holds the default property of its kind.
    SgPropertyBundle();
    // The same properties as `other`, each with one more reference.
    SgPropertyBundle(const SgPropertyBundle& other);
    SgPropertyBundle& operator=(const SgPropertyBundle&) = delete;
    // Releases the twelve references.
    ~SgPropertyBundle() override;

    // Sets every slot to the default property of its kind; a slot that holds it already is left
    // alone.
    void ResetToDefaults();

    // The property of a kind; null for a type number of 12 or more.
    SgProperty* GetProperty(std::uint32_t type) const { return type < kSlotCount ? slots_[type].Get() : nullptr; }
    // The property of the kind of class T (T::kType), as a T.
    template <class T>
    T* Get() const {
        return static_cast<T*>(slots_[T::kType].Get());
    }
    // Replaces the property of a kind. Refused (false, nothing changes) for a type number of 12 or
    // more and for a property of another kind; a null property empties the slot.
    bool SetProperty(std::uint32_t type, SgProperty* property);
    // Puts `property` in the slot of its own kind (the override step of the property pass); a null
    // property is ignored.
    void ApplyProperty(SgProperty* property);

    // The material in force (slot 3). When its changed bit is set, clears the bit and adds one to
    // its revision, so that a renderer can cache per material revision. Null when the slot holds
    // no material.
    SgMaterialProperty* CommitMaterialChange();

private:
    std::array<SgPointer<SgProperty>, kSlotCount> slots_;
};
