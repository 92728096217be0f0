// Reads arbitrary bytes as a network bit stream: the stream itself chooses each next read (ints,
// signed ints, unit floats, flags, raw bits, strings, byte buffers, connection-table strings, key
// blobs and certificates), so every reader meets every kind of malformed field.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/support/FuzzTarget.h"
#include "net/AsymmetricKey.h"
#include "net/BitStream.h"
#include "net/Certificate.h"
#include "net/ConnectionStringTable.h"

namespace bit_stream_read_fuzz {

HALVORN_FUZZ_TARGET(BitStreamReadFuzz)(const std::uint8_t* data, std::size_t size) {
    // Larger inputs are skipped; 4096 bytes already give up to 32768 bits to read.
    if (size > 4096) {
        return 0;
    }
    std::vector<std::uint8_t> bytes(data, data + size);
    HNet::BitStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0);
    HNet::ConnectionStringTable strings;
    // One byte more than the longest string the stream allows, which leaves room for the
    // terminator that the strlen check below relies on.
    char text[HNet::BitStream::kMaxStringLength + 1];
    // The cap of 2000 steps ends the loop even when reads stop moving the position, and no step
    // runs once the stream reports itself invalid.
    for (int step = 0; step < 2000 && stream.isValid(); ++step) {
        // Each step spends 4 bits on an op (0 to 15) and 5 bits on a width of 1 to 32; for
        // example, op 2 with a 5-bit value of 7 reads a unit float of 8 bits.
        const std::uint32_t op = stream.getInt(4);
        const std::uint32_t width = stream.getInt(5) + 1;
        switch (op) {
            case 0:
                (void)stream.getInt(width);
                break;
            case 1:
                (void)stream.getSignedInt(width);
                break;
            case 2: {
                const float f = stream.getUnitFloat(width);
                if (!(f >= 0.0f && f <= 1.0f)) {
                    std::abort();
                }
                break;
            }
            case 3: {
                const float f = stream.getSignedUnitFloat(width);
                if (!(f >= -1.0f && f <= 1.0f)) {
                    std::abort();
                }
                break;
            }
            case 4:
                (void)stream.getFlag();
                break;
            case 5: {
                // Four bytes hold the largest possible width, 32 bits.
                std::uint8_t out[4];
                (void)stream.getBits(width, out);
                break;
            }
            // Ops 6 and 7 both read a string, which gives strings two of the sixteen op values.
            case 6:
            case 7:
                if (stream.getString(text) && std::strlen(text) > HNet::BitStream::kMaxStringLength) {
                    std::abort();
                }
                break;
            case 8: {
                HNet::ByteBuffer buffer;
                if (stream.getByteBuffer(buffer) && buffer.getBufferSize() > HNet::BitStream::kMaxByteBufferSize) {
                    std::abort();
                }
                break;
            }
            case 9:
                (void)strings.readStringTableEntry(stream);
                break;
            case 10: {
                HNet::RefPtr<HNet::AsymmetricKey> key(new HNet::AsymmetricKey(stream));
                (void)key->isValid();
                break;
            }
            case 11: {
                HNet::RefPtr<HNet::Certificate> certificate(new HNet::Certificate(stream));
                (void)certificate->isValid();
                break;
            }
            // Ops 12 to 15 skip to the next byte boundary, so the reads that follow start on a
            // whole byte.
            default:
                stream.alignToByte();
                break;
        }
        // The position is compared only while the stream still reports itself valid; a valid
        // stream must never have read past its limit.
        if (stream.isValid() && stream.getBitPosition() > stream.getMaxReadBitPosition()) {
            std::abort();
        }
    }
    return 0;
}

}  // namespace bit_stream_read_fuzz
