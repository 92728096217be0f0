#include "game/app/ClientStartup.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/GameApplication.h"
#include "audio/objects/SgAudioClasses.h"
#include "audio/objects/SgSoundSystem.h"
#include "audio/sound/TGSoundModule.h"
#include "engine/core/object/SgBufferedFile.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgMessageBox.h"
#include "engine/core/object/SgRefObject.h"
#include "engine/geometry/image/SgImageLoader.h"
#include "framework/config/TGConfig.h"
#include "framework/core/TGEventModule.h"
#include "framework/input/TGInputModule.h"
#include "framework/module/TGDebugModule.h"
#include "framework/platform/TGClientLock.h"
#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGResourceModule.h"
#include "framework/trace/TGTrace.h"
#include "game/world/Globals.h"
#include "net/game/GameConnection.h"
#include "net/game/GameConnectionEvent.h"
#include "net/game/NetworkModule.h"
#include "platform/ThreadPriority.h"
#include "ui/UIClasses.h"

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

platform::WindowHandle MainWindow() {
    EngineApplication* application = EngineApplication::GetActive();
    return application != nullptr ? application->GetMainWindow() : nullptr;
}

// "./cmdline.txt": line ends become blanks, at most 1023 bytes, a zero byte ends it.
bool ReadCommandFile(std::string& text) {
    SgBufferedFile file("./cmdline.txt", SgBufferedFile::READ, 10240);
    if (!file.IsGood()) {
        std::error_code error;
        if (std::filesystem::exists("./cmdline.txt", error) &&
            !std::filesystem::is_regular_file("./cmdline.txt", error)) {
            TGTRACE(TGSYSTEM, "./cmdline.txt is not a regular file and is not read\n");
        }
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

// The frame loop never sleeps while the window is active; above normal priority keeps its frames
// even on a busy machine. A system that refuses (no privilege to raise it) costs nothing but a line.
void RaiseMainThreadPriority() {
    const platform::ThreadPriorityResult result = platform::RaiseCurrentThreadPriority();
    if (!result.granted) {
        TGTRACE(TGSYSTEM, "The main thread keeps its normal priority: the system refused a higher one (%s)\n",
                result.refusal.c_str());
    }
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
    // The game object classes are registered by the shared module when it starts; then the
    // network's events.
    RegisterGameEventClasses();
    // The game connection's class records and RPCs (the front-end module creates the network
    // front itself, whose one message table needs no registration).
    GameConnection::registerClasses();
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

std::size_t RepairSettings(TGConfig& config) {
    std::size_t repaired = 0;
    for (const DefaultSetting& setting : kDefaults) {
        const TGConfig::Value* value = config.FindValue(setting.section, setting.key);
        if (value == nullptr || (value->type == TGConfig::TYPE_INT && value->integer >= setting.minimum &&
                                 value->integer <= setting.maximum)) {
            continue;
        }
        TGTRACE(TGSYSTEM, "config.cfg: %s of [%s] is not a whole number from %d to %d; its default %d is used\n",
                setting.key, setting.section, setting.minimum, setting.maximum, setting.value);
        config.SetInt(setting.section, setting.key, setting.value);
        ++repaired;
    }
    return repaired;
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
    if (config.GetSectionCount() == 0) {
        // An empty file is a fresh one; bytes that hold no section at all are no settings file.
        std::error_code error;
        const bool empty = std::filesystem::file_size(path, error) == 0 && !error;
        if (!empty) {
            TGTRACE(TGSYSTEM,
                    "config.cfg is damaged (it holds no section); the default settings are used and saved "
                    "at exit\n");
        }
        WriteDefaultSettings(config);
        return empty;
    }
    // A value out of its range costs that value alone: the user's names, callsigns, awards and
    // high scores in the other sections stay, and are written back at exit.
    return RepairSettings(config) == 0;
}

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

int RunClient(const char* processCommandLine, ClientHooks& hooks) {
    if (EngineApplication::GetActive() != nullptr) {
        SgMessageBox("Application already active", kCaption);
        return 0;
    }
    TGClientLock lock;
    std::string lockProblem;
    if (!lock.Acquire(nullptr, &lockProblem)) {
        if (lockProblem.empty()) {
            // Another client (or the updater) works on this installation.
            SgMessageBox("Application already active", kCaption);
        } else {
            // Nothing runs; the installation itself is in the way, and only a person can mend it.
            TGTRACE(TGSYSTEM, "the client cannot start: %s\n", lockProblem.c_str());
            SgMessageBox(("Unable to start: " + lockProblem).c_str(), kCaption);
        }
        return 0;
    }
    // The application leaves a fresh image loader current when it goes: one is current before the
    // count is taken, so the count at exit does not report its successor as leaked.
    SgImageLoader::GetCurrent();
    const std::uint32_t initialCount = SgRefObject::GetLiveObjectCount();

    std::string commandLine;
    if (!ReadCommandFile(commandLine)) {
        commandLine = processCommandLine != nullptr ? processCommandLine : "";
    }
    EngineApplication::SetCommandLine(commandLine.c_str());

    RaiseMainThreadPriority();
    // The resource module resolves data names before any other module exists.
    TGResourceModule::Instance().Enable();
    TGResourceModule::Instance().Create(0);
    Globals::Instance().Load("data/globals.xml");
    LoadSettings();
    TGNetwork::NetworkModule::SetDirectAccess(Globals::Instance().ignoreProxy);

    TGDebugModule::SetMainWindowSource(&MainWindow);
    auto application =
        std::make_unique<GameApplication>(Globals::Instance().uiWidth, Globals::Instance().uiHeight, &hooks);
    application->ReadRendererOptions();
    int exitCode = 0;
    if (!application->CreateMainWindow()) {
        SgMessageBox("Unable to create application", kCaption);
    } else {
        hooks.AttachMainWindow(application->GetMainWindow());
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
