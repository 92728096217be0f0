/*
 * Keeps the single program-wide record, built on first use.
 */
#include "game/world/flow/DebriefingRecord.h"

DebriefingRecord& DebriefingRecord::Instance() {
    static DebriefingRecord record;
    return record;
}
