/*
 * Maps each update message kind to the dialog text key the view shows. A value outside the
 * enumeration falls past the switch and gets null.
 */
#include "game/screens/update/ClientUpdateView.h"

const char* UpdateMessageKey(UpdateMessage kind) {
    switch (kind) {
        case UpdateMessage::kUpToDate:
            return "mdUpToDate";
        case UpdateMessage::kBeginDownload:
            return "mdBeginDownload";
        case UpdateMessage::kUpdateCompleted:
            return "mdUpdateCompleted";
        case UpdateMessage::kUpdateError:
            return "mdUpdateError";
        case UpdateMessage::kApplyUpdates:
            return "mdApplyUpdates";
        case UpdateMessage::kCancelWarning:
            return "mdCancelWarning";
    }
    return nullptr;
}
