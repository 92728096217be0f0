/*
 * Copies the base event, then the position, radius and remaining count, only from another event of
 * this type.
 */
#include "game/world/mission/SpecialTargetDestroyedEvent.h"

bool SpecialTargetDestroyedEvent::CopyFrom(const TGEvent& other) {
    if (!TGEvent::CopyFrom(other) || !other.IsA(TYPE_ID)) {
        return false;
    }
    const auto& source = static_cast<const SpecialTargetDestroyedEvent&>(other);
    position = source.position;
    radius = source.radius;
    remaining = source.remaining;
    return true;
}
