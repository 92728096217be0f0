#pragma once
// TGObjectModule: the module of the framework's objects: it empties the map of loaded objects
// when it starts and cleans up the object-id map at shut-down.

#include <cstdint>

#include "framework/module/TGModule.h"

class TGObjectModule : public TGModule {
public:
    // Nothing to create.
    void Create(std::int32_t argument) override;
    // Sets the started bit and empties TGLoadedObjectMap.
    void Start() override;
    // The id map's exit clean-up (TGObject::ReleaseIdMap).
    void Shutdown() override;
};
