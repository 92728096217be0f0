// Feeds arbitrary bytes to a part's properties text and a fire point's weapon number, then turns
// the part toward a few points within the limits that were read.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/scene/SgNode.h"
#include "framework/trace/TGTrace.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/world/objects/Component.h"

namespace component_properties_fuzz {

HALVORN_FUZZ_INITIALIZE(ComponentPropertiesFuzz)(int*, char***) {
    TGTrace::Shutdown();
    RegisterEngineClasses();
    return 0;
}

HALVORN_FUZZ_TARGET(ComponentPropertiesFuzz)(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SgPointer<SgNode> parent(new SgNode);
    SgPointer<SgNode> node(new SgNode);
    node->SetName("Turret_1");
    parent->AttachChild(node.Get());
    Component component;
    component.SetKind(Component::TURRET);
    component.SetNode(node.Get());
    component.ParseProperties(text);
    static_cast<void>(Component::ParseWeaponNumber(text));
    for (const SgVector3& point : {SgVector3{10, 0, 0}, SgVector3{0, 0, 10}, SgVector3{-5, -5, 0}, SgVector3{}}) {
        component.AimAt(point);
    }
    static_cast<void>(component.TakeDamage(1.0f));
    component.Reset();
    return 0;
}

}  // namespace component_properties_fuzz
