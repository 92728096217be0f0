/*
 * Loads and saves a vector's three components through both stream kinds. Each member forwards to
 * one template pair, so the byte-stream and scene-stream forms share the x, y, z order.
 */
#include "engine/core/math/SgVector3.h"

#include "engine/core/object/SgByteStream.h"
#include "engine/core/object/SgFloatFields.h"
#include "engine/core/object/SgStream.h"

namespace {

// One field order for both the byte-stream and the scene-stream forms.
template <class Stream>
bool LoadFields(Stream& stream, SgVector3& v) {
    // The components are passed as pointers so that the reader stores each value in place, in the
    // listed order.
    return SgReadFloatFields(stream, {&v.x, &v.y, &v.z});
}

template <class Stream>
bool SaveFields(Stream& stream, const SgVector3& v) {
    return SgWriteFloatFields(stream, {v.x, v.y, v.z});
}

}  // namespace

bool SgVector3::LoadBinary(SgByteStream& stream) { return LoadFields(stream, *this); }

bool SgVector3::SaveBinary(SgByteStream& stream) const { return SaveFields(stream, *this); }

bool SgVector3::LoadFromStream(SgStream& stream) { return LoadFields(stream, *this); }

void SgVector3::SaveToStream(SgStream& stream) const { SaveFields(stream, *this); }
