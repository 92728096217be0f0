#include "ui/UIClasses.h"

#include <new>

#include "framework/core/TGObjectFactory.h"
#include "ui/TGScene.h"
#include "ui/UIControlFactory.h"
#include "ui/UIPage.h"

namespace {

template <class T>
UIControl* MakeControl() {
    return new (std::nothrow) T;
}

}  // namespace

void RegisterUIClasses() {
    TGObjectFactory::Register(TGScene::TYPE_ID, &TGCreateObject<TGScene>);
    UISetControlClass("PAGE", &MakeControl<UIPage>);
}
