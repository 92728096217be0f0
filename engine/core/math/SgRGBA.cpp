/*
 * Reads and writes the colour with alpha; all four forms pass r, g, b, a in that order through
 * LoadFields or SaveFields, so the byte-stream and scene-stream layouts match. The SgStream save
 * drops the write result, as its void return requires.
 */
#include "engine/core/math/SgRGBA.h"

#include "engine/core/object/SgByteStream.h"
#include "engine/core/object/SgFloatFields.h"
#include "engine/core/object/SgStream.h"

namespace {

// One field order for both the byte-stream and the scene-stream forms.
template <class Stream>
bool LoadFields(Stream& stream, SgRGBA& c) {
    return SgReadFloatFields(stream, {&c.r, &c.g, &c.b, &c.a});
}

template <class Stream>
bool SaveFields(Stream& stream, const SgRGBA& c) {
    return SgWriteFloatFields(stream, {c.r, c.g, c.b, c.a});
}

}  // namespace

bool SgRGBA::LoadBinary(SgByteStream& stream) { return LoadFields(stream, *this); }

bool SgRGBA::SaveBinary(SgByteStream& stream) const { return SaveFields(stream, *this); }

bool SgRGBA::LoadFromStream(SgStream& stream) { return LoadFields(stream, *this); }

void SgRGBA::SaveToStream(SgStream& stream) const { SaveFields(stream, *this); }
