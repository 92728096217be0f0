/*
 * Registers TGScene with the object factory, ties each layout control keyword to a factory for its
 * class and each icon kind to a factory for its descriptor, then sets up the line-break tables.
 */
#include "ui/UIClasses.h"

#include <new>

#include "framework/core/TGObjectFactory.h"
#include "ui/TGScene.h"
#include "ui/UIButton.h"
#include "ui/UIControlFactory.h"
#include "ui/UIIcon.h"
#include "ui/UIIconDesc.h"
#include "ui/UIListBox.h"
#include "ui/UIPage.h"
#include "ui/UIProgressBar.h"
#include "ui/UISliderBar.h"
#include "ui/UIStaticIconDesc.h"
#include "ui/UIString.h"
#include "ui/UITextEntry.h"
#include "ui/UITextLayout.h"

namespace {

template <class T>
UIControl* MakeControl() {
    // The nothrow form yields null on allocation failure instead of throwing, so callers of these
    // factories must check for null.
    return new (std::nothrow) T;
}

template <class T>
UIIconDesc* MakeIcon() {
    return new (std::nothrow) T;
}

}  // namespace

void RegisterUIClasses() {
    TGObjectFactory::Register(TGScene::TYPE_ID, &TGCreateObject<TGScene>);
    UISetControlClass("BUTTON", &MakeControl<UIButton>);
    UISetControlClass("LISTBOX", &MakeControl<UIListBox>);
    UISetControlClass("PROGRESSBAR", &MakeControl<UIProgressBar>);
    UISetControlClass("PAGE", &MakeControl<UIPage>);
    UISetControlClass("SLIDERBAR", &MakeControl<UISliderBar>);
    UISetControlClass("TEXTENTRY", &MakeControl<UITextEntry>);
    UISetControlClass("STRING", &MakeControl<UIString>);
    UISetControlClass("ICON", &MakeControl<UIIcon>);
    UISetIconClass(UI_ICON_STATIC, &MakeIcon<UIStaticIconDesc>);
    UISetIconClass(UI_ICON_ANIMATED, &MakeIcon<UIAnimatedIconDesc>);
    // This runs after every class is registered.
    InitLineBreakTables();
}
