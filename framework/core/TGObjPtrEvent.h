#pragma once
// TGObjPtrEvent: an event carrying a 32-bit object reference (an object id), passed on unchanged.

#include <cstdint>

#include "framework/core/TGEvent.h"

class TGObjPtrEvent : public TGEvent {
public:
    static constexpr std::int32_t TYPE_ID = 267;

    // Reference 0.
    explicit TGObjPtrEvent(std::uint32_t objectId = 0) : TGEvent(objectId) {}

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGEvent::IsA(typeId); }
    // Both forms: the event's fields, then the reference in 4 bytes, unchanged.
    bool SaveToStream(TGStream& stream) const override;
    bool LoadFromStream(TGStream& stream) override;
    const char* GetClassName() const override { return "TGObjPtrEvent"; }
    bool CopyFrom(const TGEvent& other) override;
    bool WriteToNetStream(TGStream& stream) const override;
    bool ReadFromNetStream(TGStream& stream) override;

    // The reference as it travels; what it means is for the event's users to agree on.
    std::uint32_t GetReference() const { return reference_; }
    void SetReference(std::uint32_t reference) { reference_ = reference; }
    // Convenience for references that are object ids: the object's id (0 for null), and the
    // object entered under the reference (null when none).
    void SetObject(const TGObject* object) { reference_ = object != nullptr ? object->GetObjectId() : 0; }
    TGObject* GetObject() const { return FindObjectById(reference_); }

private:
    std::uint32_t reference_ = 0;
};
