#pragma once
// Reading and writing the float fields of the math records in order, one 32-bit float per call,
// through an SgByteStream or a scene-file SgStream.

#include <initializer_list>
#include <type_traits>

// Reads every field in order; false when any read came up short (that field is then 0). Later
// fields are still read, so a record always consumes its full size when the bytes are there.
template <class Stream>
bool SgReadFloatFields(Stream& stream, std::initializer_list<float*> fields) {
    bool ok = true;
    for (float* field : fields) {
        ok = stream.ReadFloat(*field) && ok;
    }
    return ok;
}

// Writes every value in order; false when a write was short (streams that keep their own write
// state report true here and the failure through that state).
template <class Stream>
bool SgWriteFloatFields(Stream& stream, std::initializer_list<float> values) {
    bool ok = true;
    for (const float value : values) {
        if constexpr (std::is_same_v<decltype(stream.WriteFloat(value)), bool>) {
            ok = stream.WriteFloat(value) && ok;
        } else {
            stream.WriteFloat(value);
        }
    }
    return ok;
}
