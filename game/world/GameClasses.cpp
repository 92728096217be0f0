/*
 * Maps a "Type" text to a class id by a linear, case-blind search of a fixed table, wraps the
 * factory's checked cast for three classes, and registers a create function per class id with the
 * type-id factory. The name table and the registration stand apart: the table lists eight game
 * classes, while the registration covers ten, adding BaseObj and GameConnectionData, which no
 * "Type" text selects.
 */
#include "game/world/GameClasses.h"

#include "framework/core/TGObjectFactory.h"
#include "game/world/GameConnectionData.h"
#include "game/world/objects/BaseObj.h"
#include "game/world/objects/ComponentObj.h"
#include "game/world/objects/GrabbableObj.h"
#include "game/world/objects/Grapple.h"
#include "game/world/objects/KeyframeObj.h"
#include "game/world/objects/MovingObj.h"
#include "game/world/objects/PlayerObj.h"
#include "game/world/objects/Projectile.h"
#include "game/world/objects/StaticObj.h"
#include "platform/AsciiCase.h"

namespace {

// One row of the name table: the text a "Type" value must match, ignoring ASCII case, and the id
// it yields.
struct TypeName {
    const char* text;
    std::int32_t classId;
};

// In the order the object-type file's names are tried.
constexpr TypeName kTypeNames[] = {
    {"MovingObj", MovingObj::TYPE_ID}, {"ComponentObj", ComponentObj::TYPE_ID}, {"StaticObj", StaticObj::TYPE_ID},
    {"PlayerObj", PlayerObj::TYPE_ID}, {"Projectile", Projectile::TYPE_ID},     {"KeyframeObj", KeyframeObj::TYPE_ID},
    {"Grapple", Grapple::TYPE_ID},     {"GrabbableObj", GrabbableObj::TYPE_ID},
};

}  // namespace

// The table is walked in order and the first match wins, e.g. "playerobj" passes the first three
// rows and matches the fourth, giving PlayerObj::TYPE_ID; no row holds 0, so 0 always means null
// or an unknown name.
std::int32_t GameClassIdForTypeName(const char* name) {
    if (name == nullptr) {
        return 0;
    }
    for (const TypeName& entry : kTypeNames) {
        if (platform::EqualsIgnoringAsciiCase(name, entry.text)) {
            return entry.classId;
        }
    }
    return 0;
}

// The is-a test itself is done by TGObjectCast; these wrappers only fix the target class.
BaseObj* AsBaseObj(TGObject* object) { return TGObjectCast<BaseObj>(object); }

MovingObj* AsMovingObj(TGObject* object) { return TGObjectCast<MovingObj>(object); }

Grapple* AsGrapple(TGObject* object) { return TGObjectCast<Grapple>(object); }

// Each call pairs a TYPE_ID with the create template of the same class, so a mismatched pair would
// make the factory build the wrong class for that id.
void RegisterWorldClasses() {
    TGObjectFactory::Register(GameConnectionData::TYPE_ID, &TGCreateObject<GameConnectionData>);
    TGObjectFactory::Register(BaseObj::TYPE_ID, &TGCreateObject<BaseObj>);
    TGObjectFactory::Register(MovingObj::TYPE_ID, &TGCreateObject<MovingObj>);
    TGObjectFactory::Register(Projectile::TYPE_ID, &TGCreateObject<Projectile>);
    TGObjectFactory::Register(ComponentObj::TYPE_ID, &TGCreateObject<ComponentObj>);
    TGObjectFactory::Register(PlayerObj::TYPE_ID, &TGCreateObject<PlayerObj>);
    TGObjectFactory::Register(KeyframeObj::TYPE_ID, &TGCreateObject<KeyframeObj>);
    TGObjectFactory::Register(StaticObj::TYPE_ID, &TGCreateObject<StaticObj>);
    TGObjectFactory::Register(Grapple::TYPE_ID, &TGCreateObject<Grapple>);
    TGObjectFactory::Register(GrabbableObj::TYPE_ID, &TGCreateObject<GrabbableObj>);
}
