/*
 * Copying into an input event accepts only other input events.
 */
#include "framework/input/TGIEvent.h"

bool TGIEvent::CopyFrom(const TGEvent& other) { return other.IsA(TYPE_ID) && TGEvent::CopyFrom(other); }
