/*
 * Implements the shared helpers. The readers enter a named element of a TGDataReader, read floats
 * and leave it again, so each keeps EnterElement and LeaveElement paired. The aiming code builds a
 * rotation from right, up and forward axes, and screen projection goes through the camera's clip
 * coordinates. Small random, text and browser wrappers complete the set.
 */
#include "app/DataHelpers.h"

#include <cctype>
#include <cmath>
#include <string_view>

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgVec3.h"
#include "engine/core/properties/SgLight.h"
#include "engine/core/scene/SgAVObject.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "framework/data/TGDataReader.h"
#include "framework/platform/TGPlatform.h"
#include "platform/Browser.h"

namespace {

// Reads the "Color" inside the element `name` (when present) into `color`, starting from it.
bool ReadNamedColor(TGDataReader& reader, const char* name, SgRGB& color) {
    if (!reader.EnterElement(name)) {
        return false;
    }
    // Seeded with the current colour, so the element is read on top of it rather than from black.
    float rgb[3] = {color.r, color.g, color.b};
    ReadColor(reader, rgb);
    color = SgRGB(rgb[0], rgb[1], rgb[2]);
    reader.LeaveElement();
    return true;
}

void Aim(SgAVObject& node, SgVector3 f, const SgVector3& up) {
    using namespace SgVec3;
    Normalize(f);
    SgVector3 r = UnitCross(up, f);
    // A cross product this short gives no usable right axis from `up` and the forward direction,
    // and the node is then left untouched.
    if (SquaredLength(r) < 0.5f) {
        return;
    }
    SgVector3 u = UnitCross(f, r);
    if (SquaredLength(u) < 0.5f) {
        return;
    }
    if (const SgNode* parent = node.GetParent(); parent != nullptr) {
        // Row vector times the parent's world rotation: the directions in the parent's frame.
        const SgMatrix3x3& p = parent->GetWorldRotation();
        // Each component is the dot product with one column of the parent's world rotation. This
        // turns world directions into the parent's frame, so the local rotation points the node
        // the right way in the world.
        const auto inParent = [&p](const SgVector3& v) {
            return SgVector3(Dot(v, p.GetColumn(0)), Dot(v, p.GetColumn(1)), Dot(v, p.GetColumn(2)));
        };
        f = inParent(f);
        r = inParent(r);
        u = inParent(u);
    }
    SgMatrix3x3 rotation;
    // The columns are right, up and forward, so the node's third axis becomes the aim direction.
    rotation.SetColumns(r, u, f);
    node.SetLocalRotation(rotation);
}

}  // namespace

bool ReadColor(TGDataReader& reader, float (&color)[3]) {
    if (!reader.EnterElement("Color")) {
        return false;
    }
    reader.ReadFloat("Red", color[0]);
    reader.ReadFloat("Green", color[1]);
    reader.ReadFloat("Blue", color[2]);
    reader.LeaveElement();
    return true;
}

bool ReadDirection(TGDataReader& reader, SgAVObject& node) {
    if (!reader.EnterElement("Direction")) {
        return false;
    }
    SgVector3 d(0.0f, 0.0f, 0.0f);
    reader.ReadFloat("X", d.x);
    reader.ReadFloat("Y", d.y);
    reader.ReadFloat("Z", d.z);
    reader.LeaveElement();
    SgVec3::Normalize(d);
    const SgVector3 axis = SgVec3::Cross(SgVector3(1.0f, 0.0f, 0.0f), d);
    // The angle is minus acos(d.x), about the axis X × d. The clamp keeps rounding inside acos's
    // domain. Example: d (0, 1, 0) gives axis (0, 0, 1) and angle -π/2.
    const float angle = -std::acos(std::fmax(-1.0f, std::fmin(1.0f, d.x)));
    SgMatrix3x3 turn;
    turn.MakeRotationAboutVector(angle, axis);
    // The turn is applied after the existing local rotation. The node is then updated so that its
    // world values follow.
    node.SetLocalRotation(node.GetLocalRotation() * turn);
    node.Update(0.0f, true);
    return true;
}

bool ReadLightColor(SgLight& light, TGDataReader& reader) {
    if (!reader.EnterElement("LightColor")) {
        return false;
    }
    // Each colour is set only when its element is present; otherwise the light keeps it.
    SgRGB color = light.GetAmbientColor();
    if (ReadNamedColor(reader, "Ambient", color)) {
        light.SetAmbientColor(color);
    }
    color = light.GetDiffuseColor();
    if (ReadNamedColor(reader, "Diffuse", color)) {
        light.SetDiffuseColor(color);
    }
    color = light.GetSpecularColor();
    if (ReadNamedColor(reader, "Specular", color)) {
        light.SetSpecularColor(color);
    }
    if (reader.EnterElement("Dimmer")) {
        float dimmer = light.GetDimmer();
        reader.ReadFloat("Strength", dimmer);
        light.SetDimmer(dimmer);  // a change even when "Strength" is missing
        reader.LeaveElement();
    }
    reader.LeaveElement();
    return true;
}

bool ReadAmbientLight(TGDataReader& reader, SgLight& light) {
    if (!reader.EnterElement("AmbientLight")) {
        return false;
    }
    // The inner result is not checked, so an "AmbientLight" without "LightColor" still answers
    // true.
    ReadLightColor(light, reader);
    reader.LeaveElement();
    return true;
}

bool ReadDirectionalLight(TGDataReader& reader, SgLight& light) {
    if (!reader.EnterElement("DirectionalLight")) {
        return false;
    }
    ReadLightColor(light, reader);
    ReadDirection(reader, light);
    reader.LeaveElement();
    return true;
}

// The draw from stream 0 with range 32767 is scaled by 3.051851e-5, about 1/32767.
float RandomUnitFloat() { return static_cast<float>(TGPlatform::Instance().Random(32767, 0)) * 3.051851e-5f; }

float RandomSignedUnitFloat() { return 2.0f * RandomUnitFloat() - 1.0f; }

char* TrimToFirstWord(char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    while (*text != '\0' && std::isspace(static_cast<unsigned char>(*text))) {
        ++text;
    }
    // The terminator is written into the caller's buffer. "  ab,c d" becomes "ab,c", and the
    // returned pointer is at 'a'.
    char* end = text;
    while (*end != '\0' &&
           (std::isalnum(static_cast<unsigned char>(*end)) || std::ispunct(static_cast<unsigned char>(*end)))) {
        ++end;
    }
    *end = '\0';
    return text;
}

// A null address is refused before the platform call is made.
bool LaunchBrowser(const char* address) { return address != nullptr && platform::OpenWebAddress(address); }

void AimNodeAtPoint(SgAVObject& node, const SgVector3& up, const SgVector3& point) {
    const SgVector3 f = point - node.GetWorldTranslation();
    // A point at the node, or within 1e-5 of its world position, gives no direction, so the node
    // stays as it is.
    if (SgVec3::SquaredLength(f) < 1e-10f) {
        return;
    }
    Aim(node, f, up);
}

void AimNodeAlong(SgAVObject& node, const SgVector3& direction) { Aim(node, direction, SgVector3(0.0f, 1.0f, 0.0f)); }

bool ProjectToScreen(const SgCamera& camera, const SgVector3& point, float& x, float& y) {
    const std::array<float, 4> clip = camera.WorldToClip(point);
    const float w = clip[3];
    // The negated test also rejects a NaN w. Any w at or below 1e-5 counts as not in front of the
    // camera.
    if (!(w > 9.9999997e-6f)) {
        return false;
    }
    const float px = clip[0] / w;
    const float py = clip[1] / w;
    const SgViewPort& port = camera.GetViewPort();
    // Clip fractions from -1 to 1 map onto the viewport. With left 0, right 1, bottom 0 and top 1,
    // px 0 gives x 0.5, and py 1 gives y 0 (the top), because y is flipped to grow downward.
    x = (port.right - port.left) * px * 0.5f + (port.right + port.left) * 0.5f;
    y = 1.0f - ((port.top - port.bottom) * py * 0.5f + (port.top + port.bottom) * 0.5f);
    return true;
}
