/*
 * Brings the sound library up, keeps it running each frame and takes it down. Create registers the
 * factory types, class tables and handler names through RegisterSoundTypes, then starts the
 * manager and records whether that worked. Start binds the handlers to their class tables, OnIdle
 * runs the manager's update with 3D placement, and Shutdown empties the manager before deleting
 * the play groups.
 */
#include "audio/sound/TGSoundModule.h"

#include "audio/sound/TGMusic.h"
#include "audio/sound/TGMusicFadeEvent.h"
#include "audio/sound/TGPlayGroup.h"
#include "audio/sound/TGSoundManager.h"
#include "audio/sound/TGSoundRegion.h"
#include "framework/core/TGEventHandlerTable.h"
#include "framework/core/TGObjectFactory.h"
#include "framework/module/TGProfileScope.h"
#include "framework/trace/TGTrace.h"

namespace {
// The nothrow form makes an allocation failure come back to the factory as null instead of
// throwing.
TGObject* CreateSoundManager(std::uint32_t id) { return new (std::nothrow) TGSoundManager(id); }
TGObject* CreateMusic(std::uint32_t id) { return new (std::nothrow) TGMusic(id); }
TGObject* CreateFadeEvent(std::uint32_t id) { return new (std::nothrow) TGMusicFadeEvent(id); }
// The region starts with a null name, so it enters no region map until LoadFromStream reads its
// name.
TGObject* CreateRegion(std::uint32_t id) { return new (std::nothrow) TGSoundRegion(nullptr, id); }
}  // namespace

void TGSoundModule::RegisterSoundTypes() {
    TGObjectFactory::Register(TGSoundManager::TYPE_ID, &CreateSoundManager);
    TGObjectFactory::Register(TGMusic::TYPE_ID, &CreateMusic);
    TGObjectFactory::Register(TGMusicFadeEvent::TYPE_ID, &CreateFadeEvent);
    TGObjectFactory::Register(TGSoundRegion::TYPE_ID, &CreateRegion);
    TGEventHandlerTable::RegisterClassTable(&TGSoundManager::ClassHandlerTable());
    TGEventHandlerTable::RegisterClassTable(&TGMusic::ClassHandlerTable());
    // Instance creates each singleton here, so it already exists when its handlers are registered
    // just below.
    TGSoundManager::Instance();
    TGMusic::Instance();
    TGSoundManager::RegisterHandlers();
    TGMusic::RegisterHandlers();
}

void TGSoundModule::Create(std::int32_t argument) {
    // Any non-zero argument returns before anything is registered or started.
    if (argument != 0) {
        return;
    }
    RegisterSoundTypes();
    // The registrations must come first: the factory types and handler names are in place before
    // the manager starts.
    soundStarted_ = TGSoundManager::Instance().Startup(window_, kRedistDirectory);
    if (!soundStarted_) {
        // A machine without a sound device still plays, silently.
        TGTRACE(TGSOUND, "No sound output could be started; the game runs without sound\n");
    }
}

void TGSoundModule::Start() {
    TGModule::Start();
    // A class table keeps its bindings across a stop and a new start: each is made once.
    const auto bind = [](TGEventHandlerTable& table, std::int32_t eventId, const char* name) {
        // Without this check, a stop followed by a new start would add the same handler to the
        // chain a second time.
        if (table.FindChain(eventId) == nullptr) {
            table.AddHandlerByName(eventId, name);
        }
    };
    bind(TGSoundManager::ClassHandlerTable(), TGSoundManager::EVENT_DELETE_SOUND,
         TGSoundManager::kDeleteSoundHandlerName);
    bind(TGMusic::ClassHandlerTable(), TGMusicFadeEvent::EVENT_ID, TGMusic::kFadeHandlerName);
    bind(TGMusic::ClassHandlerTable(), TGMusic::EVENT_MUSIC_DONE, TGMusic::kDoneHandlerName);
}

void TGSoundModule::OnIdle() {
    TGProfileScope scope("TGSoundModule::OnIdle");
    TGSoundManager::Instance().Update(true);
}

void TGSoundModule::Shutdown() {
    // The manager is shut down first, so every sound is deleted before the play groups go.
    TGSoundManager::Instance().Shutdown();
    TGPlayGroup::DeleteAll();
    soundStarted_ = false;
}
