#pragma once
// TGStreamValues: fixed-width little-endian fields on a TGStream that report a short read or
// write as false instead of throwing or answering 0.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "framework/files/TGStream.h"

struct TGStreamValues {
    // Each read stores the value only when every byte of it arrived; false otherwise (the value
    // is then left as it was).
    static bool ReadU8(TGStream& stream, std::uint8_t& value) { return ReadLE(stream, value); }
    static bool ReadU16(TGStream& stream, std::uint16_t& value) { return ReadLE(stream, value); }
    static bool ReadI16(TGStream& stream, std::int16_t& value) { return ReadLE(stream, value); }
    static bool ReadU32(TGStream& stream, std::uint32_t& value) { return ReadLE(stream, value); }
    static bool ReadI32(TGStream& stream, std::int32_t& value) { return ReadLE(stream, value); }
    static bool ReadF32(TGStream& stream, float& value) {
        std::uint32_t bits = 0;
        if (!ReadLE(stream, bits)) {
            return false;
        }
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    // Exactly `count` bytes, or false.
    static bool ReadBytes(TGStream& stream, void* buffer, std::int32_t count) {
        return count <= 0 || stream.Read(buffer, count) == count;
    }

    // Each write is true only when every byte was taken.
    static bool WriteU8(TGStream& stream, std::uint8_t value) { return WriteLE(stream, value); }
    static bool WriteU16(TGStream& stream, std::uint16_t value) { return WriteLE(stream, value); }
    static bool WriteI16(TGStream& stream, std::int16_t value) { return WriteLE(stream, value); }
    static bool WriteU32(TGStream& stream, std::uint32_t value) { return WriteLE(stream, value); }
    static bool WriteI32(TGStream& stream, std::int32_t value) { return WriteLE(stream, value); }
    static bool WriteF32(TGStream& stream, float value) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return WriteLE(stream, bits);
    }
    static bool WriteBytes(TGStream& stream, const void* buffer, std::int32_t count) {
        return count <= 0 || stream.Write(buffer, count) == count;
    }

private:
    template <typename T>
    static bool ReadLE(TGStream& stream, T& value) {
        unsigned char bytes[sizeof(T)];
        if (stream.Read(bytes, static_cast<std::int32_t>(sizeof bytes)) != static_cast<std::int32_t>(sizeof bytes)) {
            return false;
        }
        using U = std::make_unsigned_t<T>;
        U bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            bits = static_cast<U>(bits | static_cast<U>(static_cast<U>(bytes[i]) << (8 * i)));
        }
        value = static_cast<T>(bits);
        return true;
    }

    template <typename T>
    static bool WriteLE(TGStream& stream, T value) {
        using U = std::make_unsigned_t<T>;
        const auto bits = static_cast<U>(value);
        unsigned char bytes[sizeof(T)];
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
        }
        return stream.Write(bytes, static_cast<std::int32_t>(sizeof bytes)) == static_cast<std::int32_t>(sizeof bytes);
    }
};
