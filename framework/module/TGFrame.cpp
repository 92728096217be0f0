/*
 * Runs one frame: pumps platform events, steps the started and enabled modules, then drains queued
 * events.
 */
#include "framework/module/TGFrame.h"

#include "framework/core/TGEventManager.h"
#include "framework/module/TGModule.h"
#include "platform/EventPump.h"

bool TGRunFrame() {
    platform::EventPump::Instance().Pump();
    TGModule::IdleAll();
    return TGEventManager::Instance().ProcessEvents();
}
