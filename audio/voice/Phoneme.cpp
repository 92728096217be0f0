/*
 * Reads one phoneme's number, start time and duration from the data reader.
 */
#include "audio/voice/Phoneme.h"

#include "framework/data/TGDataReader.h"

bool Phoneme::Serialize(TGDataReader& reader) {
    // Each read is done on its own, without short-circuiting, so a missing value does not stop the
    // reads that follow it.
    const bool n = reader.ReadInt("PhonemeNumber", number);
    const bool s = reader.ReadFloat("StartTime", startTime);
    const bool d = reader.ReadFloat("Duration", duration);
    return n && s && d;
}
