#pragma once
// Helpers for tests of the UI toolkit: the toolkit's process-wide state reset around a test, layouts
// loaded from XML text (and the binary twin that load makes), a control class registered for a
// keyword while a scope lives, and a drawing stand-in control that shows its rectangle as one
// coloured screen quad.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math/SgRGBA.h"
#include "engine/core/object/SgPointer.h"
#include "engine/core/properties/SgProperty.h"
#include "engine/geometry/shape/SgScreenPolygon.h"
#include "framework/data/TGBinaryImporter.h"
#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGBufferStream.h"
#include "ui/TGScene.h"
#include "ui/UIClasses.h"
#include "ui/UIControlFactory.h"
#include "ui/UIDraw.h"
#include "ui/UIDrawModule.h"
#include "ui/UIFocusControl.h"
#include "ui/UIFontManager.h"
#include "ui/UITransitionList.h"

namespace halvorn::test {

// The draw stack, the running transitions, the layout version and scaling and the font scale start
// fresh, and are left fresh; the toolkit's classes are registered and the engine's default properties (which UI
// quads share) exist before an engine test starts counting objects.
class ScopedUIState {
public:
    ScopedUIState() {
        Reset();
        RegisterUIClasses();
        SgProperty::CreateDefaults();
    }
    ~ScopedUIState() { Reset(); }
    ScopedUIState(const ScopedUIState&) = delete;
    ScopedUIState& operator=(const ScopedUIState&) = delete;

private:
    static void Reset() {
        UIDraw::Reset();
        UITransitionList::Instance().Clear();
        TGScene::ResetProcessState();
        // Every layout load sets the font scale; a test starts at the layouts' own size.
        if (UIFontManager::Instance().GetScale() != 1.0f) {
            UIFontManager::Instance().SetScale(1.0f);
        }
    }
};

// Sets the class of a keyword while it lives; the class before it comes back afterwards.
class ScopedControlClass {
public:
    ScopedControlClass(std::string_view keyword, UIControlCreate create)
        : keyword_(keyword), previous_(UIGetControlClass(keyword)) {
        UISetControlClass(keyword_, create);
    }
    ~ScopedControlClass() { UISetControlClass(keyword_, previous_); }
    ScopedControlClass(const ScopedControlClass&) = delete;
    ScopedControlClass& operator=(const ScopedControlClass&) = delete;

private:
    std::string keyword_;
    UIControlCreate previous_;
};

// Empties a scene when it goes out of scope. Declared after the controls a test adds to the scene
// without handing them over, it runs before they go, so neither the scene nor a control's own
// clean-up meets the other freed.
class ScopedSceneClear {
public:
    explicit ScopedSceneClear(TGScene& scene) : scene_(scene) {}
    ~ScopedSceneClear() { scene_.DestroyAll(); }
    ScopedSceneClear(const ScopedSceneClear&) = delete;
    ScopedSceneClear& operator=(const ScopedSceneClear&) = delete;

private:
    TGScene& scene_;
};

// Loads a layout from XML text through the XML reader; with `twin`, the binary twin of that read
// is made in memory too.
inline bool LoadLayoutXml(TGScene& scene, const std::string& xml, std::vector<std::uint8_t>* twin = nullptr) {
    std::string text = xml;
    TGBufferStream stream(static_cast<std::int32_t>(text.size()), text.data(), TGBufferStream::DIRECTION_READ, false);
    stream.SetName("memory.uix");
    TGXMLImporter reader;
    reader.SetConversion(twin != nullptr ? TGXMLImporter::Conversion::TO_MEMORY : TGXMLImporter::Conversion::OFF, twin);
    if (!reader.OpenStream(stream, nullptr)) {
        return false;
    }
    const bool loaded = scene.LoadLayoutFrom(reader, false);
    reader.Close();
    return loaded;
}

// Loads a layout from the bytes of a binary twin.
inline bool LoadLayoutTwin(TGScene& scene, const std::vector<std::uint8_t>& twin) {
    TGBinaryImporter reader;
    if (!reader.OpenBytes(twin)) {
        return false;
    }
    const bool loaded = scene.LoadLayoutFrom(reader, false);
    reader.Close();
    return loaded;
}

// A navigable control that draws its rectangle as one untextured quad of its colour through the UI
// draw stack, so that tests can see where a control lands on the screen.
class QuadControl : public UIFocusControl {
public:
    QuadControl() : quad_(UIDrawModule::CreateScreenQuad(nullptr)) {}

    static UIControl* Make() { return new QuadControl; }

    void SetColor(const float (&color)[4]) override { color_ = SgRGBA(color[0], color[1], color[2], color[3]); }
    void GetColor(float (&color)[4]) const override {
        color[0] = color_.r;
        color[1] = color_.g;
        color[2] = color_.b;
        color[3] = color_.a;
    }
    void Draw() override {
        if (!IsHiddenOrDisabled()) {
            UIDraw::DrawQuad(*quad_, static_cast<float>(GetX()), static_cast<float>(GetY()),
                             static_cast<float>(GetWidth()), static_cast<float>(GetHeight()), color_);
        }
    }
    SgScreenPolygon* GetQuad() const { return quad_.Get(); }

private:
    SgPointer<SgScreenPolygon> quad_;
    SgRGBA color_{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace halvorn::test
