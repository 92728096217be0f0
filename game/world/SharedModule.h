#pragma once
// SharedModule: the game's module whose start-up makes the game classes known to the type-id
// factory, names engine copies after their sources and registers the networked player's class.

#include "framework/module/TGModule.h"

class SharedModule : public TGModule {
public:
    // The program's one module.
    static SharedModule& Instance();

    SharedModule() = default;

    void Create(std::int32_t) override {}
    // In order: clones take their source's name; the game classes' create functions are
    // registered (RegisterWorldClasses); the networked player's class is registered with the
    // network library. Then the module counts as started. The network event class list is the
    // network library's (RegisterGameEventClasses).
    void Start() override;
    void Shutdown() override {}
};
