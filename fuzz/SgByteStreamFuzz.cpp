// Line reads and math-record loads over hostile bytes: every read stays inside the data and the
// buffer, a line never outgrows its maximum, and a record either loads whole or reports a short read.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgPlaneEq.h"
#include "engine/core/math/SgQuat.h"
#include "engine/core/math/SgRGB.h"
#include "engine/core/math/SgRGBA.h"
#include "engine/core/math/SgSphereBound.h"
#include "engine/core/math/SgVector3.h"
#include "engine/core/math/SgXform.h"
#include "engine/core/object/SgMemoryByteStream.h"
#include "fuzz/support/FuzzTarget.h"

namespace sg_byte_stream_fuzz {

namespace {

using MemoryStream = SgMemoryReader;

// Predicts success as whether at least floats * 4 bytes remain, so each float is taken as 4 bytes;
// SgXform's 13 floats need 52. A LoadBinary result that differs from this prediction aborts,
// whether it fails with enough bytes or succeeds with too few.
template <class Record>
void LoadRecord(MemoryStream& stream, std::size_t floats) {
    const bool whole = stream.Remaining() >= floats * 4;
    Record record;
    if (record.LoadBinary(stream) != whole) {
        std::abort();
    }
}

}  // namespace

HALVORN_FUZZ_TARGET(SgByteStreamFuzz)(const std::uint8_t* data, std::size_t size) {
    // The first 16 bytes, or fewer if the input is shorter, form the step script. The rest is the
    // payload the stream reads, so script bytes never reach the stream.
    FuzzedDataProvider script(data, size);
    std::vector<std::uint8_t> steps = script.ConsumeBytes<std::uint8_t>(16);
    const std::vector<std::uint8_t> payload = script.ConsumeRemainingBytes<std::uint8_t>();
    MemoryStream stream(payload);

    for (const std::uint8_t step : steps) {
        // Residues 0 to 2 read a line and 3 to 9 load one record each, so step 47 loads an SgQuat.
        switch (step % 10) {
            case 0:
            case 1:
            case 2: {
                const std::uint32_t maximum = step / 10;  // 0 to 25
                // At least one char, so data() is usable when maximum is 0. The 'Z' fill leaves no
                // zero byte, so strlen runs past the buffer unless ReadLine writes a terminator.
                std::vector<char> buffer(std::max<std::uint32_t>(maximum, 1), 'Z');
                const std::size_t before = stream.Remaining();
                const std::uint32_t consumed = stream.ReadLine(buffer.data(), maximum);
                // The stream may not report more consumed bytes than it held. With maximum 5 the
                // text may be at most 4 chars long. With maximum 0 the buffer is not checked.
                if (consumed > before || (maximum > 0 && std::strlen(buffer.data()) >= maximum)) {
                    std::abort();
                }
                break;
            }
            case 3:
                LoadRecord<SgVector3>(stream, 3);
                break;
            case 4:
                LoadRecord<SgRGBA>(stream, 4);
                break;
            case 5:
                LoadRecord<SgMatrix3x3>(stream, 9);
                break;
            case 6:
                LoadRecord<SgXform>(stream, 13);
                break;
            case 7:
                LoadRecord<SgQuat>(stream, 4);
                break;
            case 8:
                LoadRecord<SgSphereBound>(stream, 4);
                break;
            // Only step % 10 == 9 reaches here.
            default:
                LoadRecord<SgPlaneEq>(stream, 4);
                break;
        }
    }
    return 0;
}

}  // namespace sg_byte_stream_fuzz
