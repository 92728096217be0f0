/*
 * Reads and writes the colour; all four forms pass r, g, b in that order through LoadFields or
 * SaveFields, so the byte-stream and scene-stream layouts match. The SgStream save drops the write
 * result, as its void return requires.
 */
#include "engine/core/math/SgRGB.h"

#include "engine/core/object/SgByteStream.h"
#include "engine/core/object/SgFloatFields.h"
#include "engine/core/object/SgStream.h"

namespace {

// One field order for both the byte-stream and the scene-stream forms.
template <class Stream>
bool LoadFields(Stream& stream, SgRGB& c) {
    return SgReadFloatFields(stream, {&c.r, &c.g, &c.b});
}

template <class Stream>
bool SaveFields(Stream& stream, const SgRGB& c) {
    return SgWriteFloatFields(stream, {c.r, c.g, c.b});
}

}  // namespace

bool SgRGB::LoadBinary(SgByteStream& stream) { return LoadFields(stream, *this); }

bool SgRGB::SaveBinary(SgByteStream& stream) const { return SaveFields(stream, *this); }

bool SgRGB::LoadFromStream(SgStream& stream) { return LoadFields(stream, *this); }

void SgRGB::SaveToStream(SgStream& stream) const { SaveFields(stream, *this); }
