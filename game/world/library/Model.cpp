/*
 * A Model holds a scene root, a list of proxy slots that may have gaps, and the lights it carries.
 * Proxies are nodes whose names start with the proxy prefix, or a wire box built when there are
 * none. SetScene collects the proxies, unhides their subtrees, updates the scene to read its bound
 * radius, builds the box if needed and finally hides every proxy. Picking casts a ray at each
 * proxy subtree and keeps the nearest hit. The remaining methods switch visibility of proxies or
 * the whole model and attach lights.
 */
#include "game/world/library/Model.h"

#include <cstring>

#include "engine/core/properties/SgLight.h"
#include "engine/core/properties/SgMaterialProperty.h"
#include "engine/core/properties/SgVertexColorProperty.h"
#include "engine/core/properties/SgWireframeProperty.h"
#include "engine/core/scene/SgNode.h"
#include "engine/core/scene/SgPickHit.h"
#include "engine/core/scene/SgScenePicker.h"
#include "engine/geometry/shape/SgTriShape.h"
#include "platform/AsciiCase.h"

namespace {

// This is the number of leading name characters compared with Model::kProxyPrefix. FindProxy skips
// the same count before matching.
constexpr std::size_t kPrefixLength = 6;

bool HasProxyPrefix(const char* name) {
    // The length is checked first so the view never reaches past the end of a shorter name. The
    // comparison ignores ASCII case.
    return name != nullptr && std::strlen(name) >= kPrefixLength &&
           platform::EqualsIgnoringAsciiCase(std::string_view(name, kPrefixLength), Model::kProxyPrefix);
}

// Draws `object` and everything below it.
void ShowSubtree(SgAVObject& object) {
    // Whole proxy subtrees are unculled here, so ShowProxies later only has to cull or uncull the
    // proxy node itself.
    object.SetAppCulled(false);
    if (auto* node = SgDynamicCast<SgNode>(&object)) {
        for (std::uint32_t i = 0; i < node->GetArrayCount(); ++i) {
            if (SgAVObject* child = node->GetAt(i)) {
                ShowSubtree(*child);
            }
        }
    }
}

// The box of the built proxy: corner k at (s0 e, s1 e, s2 e) with these signs, and its twelve
// triangles.
constexpr float kCornerSigns[8][3] = {{1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, -1},
                                      {1, -1, 1},  {1, 1, 1},  {-1, 1, 1},  {-1, -1, 1}};
constexpr std::uint16_t kBoxTriangles[36] = {3, 2, 1, 3, 1, 0, 0, 1, 5, 0, 5, 4, 4, 5, 6, 4, 6, 7,
                                             7, 6, 2, 7, 2, 3, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};

}  // namespace

Model::Model(ModelLibrary* library) : library_(library) {}

Model::~Model() = default;

void Model::SetScene(SgNode* root, bool rebuildProxies, bool buildVolume) {
    if (rebuildProxies) {
        // Old entries are dropped before the new root is collected. Without rebuilding, the
        // existing entries are kept.
        ClearProxies();
    }
    root_ = root;
    if (root_ == nullptr) {
        return;
    }
    if (rebuildProxies) {
        CollectProxies(*root_);
        for (std::uint32_t i = 0; i < proxies_.GetSize(); ++i) {
            if (const ProxyEntry* entry = proxies_.GetAt(i).get()) {
                ShowSubtree(*entry->node);
            }
        }
    }
    // The update computes the world bound, so it must come before the radius is read.
    root_->Update(0.0f, true);
    radius_ = root_->GetWorldBound().radius;
    // GetEffectiveSize counts filled slots, so the box is built only when no proxy is held.
    if (buildVolume && proxies_.GetEffectiveSize() == 0) {
        BuildProxyVolume();
    }
    // Proxies always end hidden, including a freshly built box.
    ShowProxies(false);
}

void Model::CollectProxies(SgNode& node) {
    for (std::uint32_t i = 0; i < node.GetArrayCount(); ++i) {
        SgAVObject* child = node.GetAt(i);
        if (child == nullptr) {
            continue;
        }
        // A proxy that is itself a node is still searched below, so prefixed children inside it
        // are collected too.
        if (HasProxyPrefix(child->GetName())) {
            auto entry = std::make_unique<ProxyEntry>();
            entry->node = child;
            proxies_.InsertAtFirstFree(std::move(entry));
        }
        // Another object's root (held by a scripted group) keeps its proxies to itself.
        if (auto* childNode = SgDynamicCast<SgNode>(child); childNode != nullptr && !IsObjectRoot(*childNode)) {
            CollectProxies(*childNode);
        }
    }
}

void Model::BuildProxyVolume() {
    // Half the radius is used as the half-extent. For example, radius 4 puts the corners at ±2,
    // giving a box 4 units wide.
    const float e = radius_ * 0.5f;
    auto vertices = std::make_unique<SgVector3[]>(8);
    for (int k = 0; k < 8; ++k) {
        vertices[k] = {kCornerSigns[k][0] * e, kCornerSigns[k][1] * e, kCornerSigns[k][2] * e};
    }
    auto list = std::make_unique<std::uint16_t[]>(36);
    std::memcpy(list.get(), kBoxTriangles, sizeof kBoxTriangles);
    auto* shape = new SgTriShape(8, std::move(vertices), nullptr, nullptr, nullptr, 12, std::move(list));
    auto* wireframe = new SgWireframeProperty;
    wireframe->SetWireframe(true);
    shape->AttachProperty(wireframe);
    auto* colors = new SgVertexColorProperty;
    // With vertex colours ignored, the material's green emittance gives the wire box its colour.
    colors->SetSourceMode(SgVertexColorProperty::SOURCE_IGNORE);
    colors->SetLightingMode(SgVertexColorProperty::LIGHTING_E);
    shape->AttachProperty(colors);
    auto* material = new SgMaterialProperty;
    material->SetEmittance({0.0f, 1.0f, 0.0f});
    shape->AttachProperty(material);
    shape->SetName(kBuiltShapeName);

    auto* node = new SgNode;
    node->SetName(kBuiltNodeName);
    node->AttachChild(shape);
    root_->AttachChild(node);
    // The new node was attached after the root's update, so its transforms and properties are
    // brought up to date here.
    node->Update(0.0f, true);
    node->UpdateProperties();
    auto entry = std::make_unique<ProxyEntry>();
    // The entry holds the shape rather than the wrapper node, so culling and picking act on the
    // shape.
    entry->node = shape;
    proxies_.InsertAtFirstFree(std::move(entry));
}

void Model::ShowProxies(bool show) {
    for (std::uint32_t i = 0; i < proxies_.GetSize(); ++i) {
        if (const ProxyEntry* entry = proxies_.GetAt(i).get()) {
            // A proxy is drawn only when shown and enabled, so ShowProxies(true) still hides
            // disabled ones.
            entry->node->SetAppCulled(!(show && entry->enabled));
        }
    }
}

void Model::EnableAllProxies() {
    for (std::uint32_t i = 0; i < proxies_.GetSize(); ++i) {
        if (ProxyEntry* entry = proxies_.GetAt(i).get()) {
            entry->enabled = true;
        }
    }
}

// The name is matched against the proxy name with its prefix skipped, ignoring case. A proxy named
// with the prefix followed by "Head" matches "head", and the first such slot wins.
Model::ProxyEntry* Model::FindProxy(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    for (std::uint32_t i = 0; i < proxies_.GetSize(); ++i) {
        ProxyEntry* entry = proxies_.GetAt(i).get();
        const char* proxyName = entry != nullptr ? entry->node->GetName() : nullptr;
        if (proxyName != nullptr && std::strlen(proxyName) >= kPrefixLength &&
            platform::EqualsIgnoringAsciiCase(proxyName + kPrefixLength, name)) {
            return entry;
        }
    }
    return nullptr;
}

void Model::ClearProxies() { proxies_.RemoveAll(); }

SgAVObject* Model::PickNearest(const SgVector3& origin, const SgVector3& direction, float& distance,
                               SgVector3& point) const {
    SgScenePicker picker;
    picker.pickMode = SgScenePicker::FIND_FIRST;
    SgAVObject* nearest = nullptr;
    for (std::uint32_t i = 0; i < proxies_.GetSize(); ++i) {
        const ProxyEntry* entry = proxies_.GetAt(i).get();
        if (entry == nullptr) {
            continue;
        }
        picker.SetRoot(entry->node);
        if (!picker.PickObjects(origin, direction, false)) {
            continue;
        }
        const SgPickHit* hit = picker.GetHit(0);
        if (hit != nullptr && (nearest == nullptr || hit->distance < distance)) {
            nearest = entry->node;
            distance = hit->distance;
            point = hit->point;
        }
    }
    // The picker is left without a root once every proxy has been tried.
    picker.SetRoot(nullptr);
    return nearest;
}

float Model::PickDistance(const SgVector3& origin, const SgVector3& direction) const {
    float distance = 0.0f;
    SgVector3 point;
    // A miss gives -1, because 0 is a possible hit distance.
    return PickNearest(origin, direction, distance, point) != nullptr ? distance : -1.0f;
}

SgAVObject* Model::PickProxy(const SgVector3& origin, const SgVector3& direction, SgVector3& hitPoint) const {
    float distance = 0.0f;
    SgVector3 point;
    SgAVObject* node = PickNearest(origin, direction, distance, point);
    // On a miss the hit point is the zero vector.
    hitPoint = node != nullptr ? point : SgVector3{};
    return node;
}

void Model::Update(float time, bool runControllers) {
    if (root_ != nullptr) {
        root_->Update(time, runControllers);
    }
}

void Model::SetVisible(bool visible) {
    // The flag is kept even without a scene, while culling applies only when a root exists.
    visible_ = visible;
    if (root_ != nullptr) {
        root_->SetAppCulled(!visible);
    }
}

void Model::AddLight(SgLight* light) {
    // A null light or a model without a scene adds nothing.
    if (light == nullptr || root_ == nullptr) {
        return;
    }
    // The light is kept in lights_, hung under the root, and set to affect the root, so it lights
    // the model's whole subtree.
    lights_.Add(SgPointer<SgLight>(light));
    root_->AttachChild(light);
    light->AttachAffectedNode(root_.Get());
}
