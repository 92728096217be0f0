#pragma once
// The game's classes as the type-id factory knows them: the class a "Type" text of the object-type
// file selects, the checked casts game code uses, and the registration of the create functions.

#include <cstdint>

class BaseObj;
class Grapple;
class MovingObj;
class TGObject;

// The class id selected by a "Type" text, compared without regard to case: "MovingObj" 0x8014,
// "ComponentObj" 0x8013, "StaticObj" 0x8015, "PlayerObj" 0x8016, "Projectile" 0x8018,
// "KeyframeObj" 0x8017, "Grapple" 0x8019, "GrabbableObj" 0x801A; 0 for null or any other text.
std::int32_t GameClassIdForTypeName(const char* name);

// The object when its is-a test accepts the class (BaseObj, MovingObj, Grapple); null otherwise
// and for null.
BaseObj* AsBaseObj(TGObject* object);
MovingObj* AsMovingObj(TGObject* object);
Grapple* AsGrapple(TGObject* object);

// Registers the create functions of GameConnectionData and of the game object classes (BaseObj to
// GrabbableObj) with the type-id factory. The six game connection event kinds are the network
// library's (RegisterGameEventClasses), so each id is registered once. Calling it again changes
// nothing.
void RegisterWorldClasses();
