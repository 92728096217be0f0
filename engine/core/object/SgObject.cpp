/*
 * Implements the base object's stream, equality and viewer parts. Also holds the clone map that
 * one graph-wide Clone shares with every CreateClone it reaches.
 */
#include "engine/core/object/SgObject.h"

#include <cstring>
#include <memory>
#include <unordered_map>

#include "engine/core/object/SgStream.h"

namespace {

// The clone map exists only while a Clone call runs. A nested Clone (a CreateClone that clones a
// separate graph) shares the outer map, which is released by the outermost call.
using CloneMap = std::unordered_map<const SgObject*, SgObject*>;
CloneMap* g_cloneMap = nullptr;

}  // namespace

void SgObject::LoadFromStream(SgStream& stream) {
    // Only files older than kLinksAreTablePositions carry the identity word.
    if (stream.GetVersion() < SgStream::kLinksAreTablePositions) {
        std::uint32_t identity = 0;
        if (!stream.ReadUInt32(identity)) {
            // A short read returns before the object enters the object table.
            return;
        }
        stream.RecordIdentity(identity);
    }
    stream.AppendLoadedObject(this);
}

bool SgObject::RegisterForSave(SgStream& stream) { return stream.RegisterObject(this); }

void SgObject::SaveToStream(SgStream& stream) { stream.WriteString(GetClassInfo().GetName()); }

bool SgObject::IsEqualTo(const SgObject* other) const {
    // Classes are compared by the text of their names, not by the address of the type record.
    return other != nullptr && std::strcmp(GetClassInfo().GetName(), other->GetClassInfo().GetName()) == 0;
}

void SgObject::AddViewerStrings(SgViewerStrings& lines) const {
    lines.push_back(SgViewerHeaderString("SgObject"));
    lines.push_back(SgViewerStringPointer("this", this));
    lines.push_back(SgViewerStringU32("m_uiRefCount", GetRefCount()));
}

SgObject* SgObject::Clone() {
    std::unique_ptr<CloneMap> ownMap;
    // Only the outermost Clone makes the map and later clears it. Nested calls add to the same
    // map.
    if (g_cloneMap == nullptr) {
        ownMap = std::make_unique<CloneMap>();
        g_cloneMap = ownMap.get();
    }
    SgObject* copy = CreateClone();
    // FixupClone runs while the map is still set, so FindClone can map references to their copies.
    FixupClone();
    if (ownMap) {
        g_cloneMap = nullptr;
    }
    return copy;
}

void SgObject::RecordClone(const SgObject* source, SgObject* copy) {
    if (g_cloneMap != nullptr && source != nullptr) {
        (*g_cloneMap)[source] = copy;
    }
}

SgObject* SgObject::FindClone(const SgObject* source) {
    if (g_cloneMap == nullptr || source == nullptr) {
        return nullptr;
    }
    const auto it = g_cloneMap->find(source);
    return it != g_cloneMap->end() ? it->second : nullptr;
}
