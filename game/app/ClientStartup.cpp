#include "game/app/ClientStartup.h"

#include <memory>
#include <string>

#include "audio/objects/SgAudioClasses.h"
#include "audio/objects/SgSoundSystem.h"
#include "audio/sound/TGMusic.h"
#include "audio/sound/TGSoundManager.h"
#include "audio/sound/TGSoundModule.h"
#include "audio/voice/VoiceLine.h"
#include "audio/voice/VoiceManager.h"
#include "engine/core/object/SgBufferedFile.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgMessageBox.h"
#include "engine/core/object/SgRefObject.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "framework/config/TGConfig.h"
#include "framework/core/TGEventModule.h"
#include "framework/core/TGObjectModule.h"
#include "framework/input/TGInputModule.h"
#include "framework/module/TGDebugModule.h"
#include "framework/platform/TGClientLock.h"
#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGResourceModule.h"
#include "framework/trace/TGTrace.h"
#include "game/world/Globals.h"
#include "net/game/GameConnection.h"
#include "net/game/GameConnectionEvent.h"
#include "net/game/HitCounter.h"
#include "net/game/NetHandler.h"
#include "net/game/NetworkModule.h"
#include "ui/UIClasses.h"
#include "ui/UIDrawModule.h"

namespace {

constexpr const char* kCaption = "Halvorn";

struct DefaultSetting {
    const char* section;
    const char* key;
    std::int32_t value;
    std::int32_t minimum;
    std::int32_t maximum;
};

constexpr DefaultSetting kDefaults[] = {
    {"Sound", "SFXVolume", 10, 0, 100},         {"Sound", "MusicVolume", 10, 0, 100},
    {"Sound", "VoiceVolume", 10, 0, 100},       {"Video", "FlightWidth", 1024, 320, 16384},
    {"Video", "FlightHeight", 768, 200, 16384}, {"Video", "ColorDepth", 32, 0, 32},
    {"GameSetting", "Difficulty", 0, 0, 2},     {"GameSetting", "ShowSubtitle", 1, 0, 1},
    {"GameSetting", "ShowWebCam", 1, 0, 1},
};

// The program's modules, in the order of the start-up. Later libraries add theirs at their places.
struct ClientModules {
    TGDebugModule debug;
    TGObjectModule object;
    TGEventModule event;
    TGInputModule input;
    UIDrawModule uiDraw;
    TGSoundModule sound;
    // Shared and front-end modules come with their libraries.
};

ClientModules& Modules() {
    static ClientModules modules;
    return modules;
}

// The running mission's voice manager, whose line pauses with the game; null between missions.
VoiceManager* missionVoices = nullptr;

platform::WindowHandle MainWindow() {
    EngineApplication* application = EngineApplication::GetActive();
    return application != nullptr ? application->GetMainWindow() : nullptr;
}

// "./cmdline.txt": line ends become blanks, at most 1023 bytes, a zero byte ends it.
bool ReadCommandFile(std::string& text) {
    SgBufferedFile file("./cmdline.txt", SgBufferedFile::READ, 10240);
    if (!file.IsGood()) {
        return false;
    }
    text.clear();
    char byte = 0;
    while (text.size() < 1023 && file.Read(&byte, 1) == 1) {
        if (byte == '\0') {
            break;
        }
        text.push_back(byte == '\r' || byte == '\n' ? ' ' : byte);
    }
    return true;
}

}  // namespace

void RegisterAllClasses() {
    // Front end, screens and game singletons: no stream-loadable classes of their own yet.
    // The core and animation classes with the animation key kinds.
    RegisterEngineClasses();
    RegisterAudioClasses();
    // The one sound system exists before the start-up counts the live engine objects, so the
    // count at exit does not report it as leaked.
    SgSoundSystem::Get();
    RegisterEventClasses();
    // The UI toolkit: the layout class and the control classes of the factory.
    RegisterUIClasses();
    TGInputModule::RegisterEventClasses();
    // Game world and game object classes register here as they come; then the network's events.
    RegisterGameEventClasses();
    // The game connection's class records and RPCs, and the network front's handler names and
    // bindings (the front-end module creates the front itself).
    GameConnection::RegisterClasses();
    NetHandler::RegisterHandlers();
    // The sound library: its type ids, class handler tables, handler names, manager and music.
    TGSoundModule::RegisterSoundTypes();
}

void WriteDefaultSettings(TGConfig& config) {
    for (const DefaultSetting& setting : kDefaults) {
        config.SetInt(setting.section, setting.key, setting.value);
    }
}

bool SettingsAreSound(const TGConfig& config, bool fileWasEmpty) {
    if (!fileWasEmpty && config.GetSectionCount() == 0) {
        return false;
    }
    for (const DefaultSetting& setting : kDefaults) {
        const TGConfig::Value* value = config.FindValue(setting.section, setting.key);
        if (value == nullptr) {
            continue;
        }
        if (value->type != TGConfig::TYPE_INT || value->integer < setting.minimum || value->integer > setting.maximum) {
            return false;
        }
    }
    return true;
}

bool LoadSettings() {
    TGConfig& config = TGConfig::Instance();
    char path[TGPlatform::kMaxPath + 1] = {};
    const bool built = TGPlatform::Instance().BuildPath(path, "config.cfg");
    config.Clear();
    if (!config.Load(built ? path : nullptr)) {
        WriteDefaultSettings(config);
        return false;
    }
    const bool empty = config.GetSectionCount() == 0;
    if (!SettingsAreSound(config, empty)) {
        TGTRACE(TGSYSTEM, "config.cfg is damaged; the default settings are used and saved at exit\n");
        config.Clear();
        WriteDefaultSettings(config);
        return false;
    }
    if (empty) {
        WriteDefaultSettings(config);
    }
    return true;
}

GameApplication::Services MakeClientServices() {
    ClientModules& modules = Modules();
    GameApplication::Services services;
    services.modules = {&modules.debug, &modules.object,      &modules.event,
                        &modules.input, &modules.uiDraw,      &TGNetwork::NetworkModule::Instance(),
                        &modules.sound, nullptr /* shared */, nullptr /* front end */};
    services.resourceModule = &TGResourceModule::Instance();
    services.setMasterVolume = [](float volume) {
        TGSoundManager& manager = TGSoundManager::Instance();
        if (manager.IsStarted()) {
            manager.SetMasterVolume(volume);
        }
    };
    services.pauseVoiceLine = [](bool pause) {
        if (missionVoices != nullptr) {
            missionVoices->PauseCurrentLine(pause);
        }
    };
    services.updateMusic = [](double time) { TGMusic::Instance().Update(static_cast<float>(time)); };
    // Network, HUD and screen handler names join these, in that order, as their libraries come.
    services.registerHandlerNames = [] {
        VoiceLine::RegisterHandlers();
        VoiceManager::RegisterHandlers();
    };
    services.startHitCounter = [] { HitCounter::Instance().Initialize(Globals::Instance().ignoreProxy); };
    services.stopHitCounter = [] { HitCounter::Instance().Shutdown(); };
    // Until the screens draw, a frame is the cleared window.
    services.renderFrame = [](GameApplication& application) {
        SgRenderer* renderer = application.GetRenderer();
        if (renderer != nullptr) {
            renderer->ClearBuffer(nullptr, SgRenderer::kClearColor | SgRenderer::kClearDepth);
            renderer->DisplayFrame();
        }
    };
    return services;
}

void SetMissionVoiceManager(VoiceManager* voices) { missionVoices = voices; }

std::string JoinCommandLine(int argc, const char* const* argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (!text.empty()) {
            text.push_back(' ');
        }
        const std::string_view word(argv[i]);
        const bool quote = word.empty() || word.find_first_of(" \t") != std::string_view::npos;
        if (quote)
            text.push_back('"');
        text.append(word);
        if (quote)
            text.push_back('"');
    }
    return text;
}

int RunClient(const char* processCommandLine, GameApplication::Services services) {
    if (EngineApplication::GetActive() != nullptr) {
        SgMessageBox("Application already active", kCaption);
        return 0;
    }
    TGClientLock lock;
    if (!lock.Acquire()) {
        // Another client (or the updater) works on this installation.
        SgMessageBox("Application already active", kCaption);
        return 0;
    }
    const std::uint32_t initialCount = SgRefObject::GetLiveObjectCount();

    std::string commandLine;
    if (!ReadCommandFile(commandLine)) {
        commandLine = processCommandLine != nullptr ? processCommandLine : "";
    }
    EngineApplication::SetCommandLine(commandLine.c_str());

    // The resource module resolves data names before any other module exists.
    TGResourceModule::Instance().Enable();
    TGResourceModule::Instance().Create(0);
    Globals::Instance().Load("data/globals.xml");
    LoadSettings();
    TGNetwork::NetworkModule::SetDirectAccess(Globals::Instance().ignoreProxy);

    TGDebugModule::SetMainWindowSource(&MainWindow);
    auto application = std::make_unique<GameApplication>(Globals::Instance().uiWidth, Globals::Instance().uiHeight,
                                                         std::move(services));
    application->ReadRendererOptions();
    int exitCode = 0;
    if (!application->CreateMainWindow()) {
        SgMessageBox("Unable to create application", kCaption);
    } else {
        Modules().sound.SetWindow(application->GetMainWindow());
        if (application->Initialize()) {
            exitCode = application->Run();
        }
    }
    application->Terminate();
    application.reset();
    TGDebugModule::SetMainWindowSource(nullptr);

    const std::uint32_t finalCount = SgRefObject::GetLiveObjectCount();
    TGTRACE(TGSYSTEM, "\nScenegraph SgRefObject counts:  initial = %u, final = %u. ", initialCount, finalCount);
    if (finalCount > initialCount) {
        TGTRACE(TGSYSTEM, "Application is leaking %u objects\n\n", finalCount - initialCount);
    } else {
        TGTRACE(TGSYSTEM, "\n");
    }
    return exitCode;
}
