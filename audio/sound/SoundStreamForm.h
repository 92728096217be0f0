#pragma once
// What the sound library's stream forms share: names as counted texts with their terminator, and
// the check that a count read from a stream can be met by the bytes the stream still holds, made
// before anything is allocated for it.

#include <cstdint>
#include <string>

class TGStream;

// The name's length with its terminator (32-bit), its characters and the terminator. False when the
// stream took fewer bytes or the name is longer than a stored length can say.
bool WriteSoundName(TGStream& stream, const std::string& name);
// A name in that form. False, leaving `name` as it was, for a short read, a length below 1, a last
// byte that is not the terminator or a zero byte inside the name. Memory grows only as the
// characters arrive.
bool ReadSoundName(TGStream& stream, std::string& name);

// The bytes the stream holds behind its position, or -1 when it cannot tell. A memory buffer
// counts them itself; other streams are taken to give the whole data's size and their position
// in it (files, and buffers in front of them).
std::int64_t StreamBytesLeft(TGStream& stream);
// False when `count` records of at least `recordBytes` bytes each cannot fit in what the stream
// still holds. A stream that cannot tell passes: its records then fail at the first short read,
// and readers never reserve room from a count.
bool StreamCountFits(TGStream& stream, std::uint32_t count, std::uint32_t recordBytes);
