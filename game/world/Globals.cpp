/*
 * Loads the game settings from an XML data file into the Globals singleton. Load opens the file,
 * enters the "Globals" element and calls ReadKeys, which reads every key once, in the order of
 * kKeyOrder; a key that is absent keeps its built-in default. The helpers differ in what a value
 * must pass: texts are cut to their fixed arrays, while file names and the language go through a
 * validity check and keep the old value on failure. The grapple angle is stored as a cosine
 * computed by FastCosine.
 */
#include "game/world/Globals.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "framework/data/TGImporter.h"
#include "framework/files/TGFile.h"
#include "framework/memory/TGMemory.h"
#include "framework/platform/TGDataName.h"
#include "framework/platform/TGPlatform.h"
#include "framework/trace/TGTrace.h"

namespace {

constexpr float kGlobalsPi = std::numbers::pi_v<float>;

// A missing element leaves all three values as they were; inside it, each of Easy, Medium and Hard
// is read on its own, so a missing child keeps just its value.
void ReadPerDifficulty(TGDataReader& reader, const char* name, float (&values)[3]) {
    if (!reader.EnterElement(name)) {
        return;
    }
    reader.ReadFloat("Easy", values[0]);
    reader.ReadFloat("Medium", values[1]);
    reader.ReadFloat("Hard", values[2]);
    reader.LeaveElement();
}

// Copies a read text into a fixed array, cut to the array and always terminated.
template <std::size_t N>
void ReadGlobalText(TGDataReader& reader, const char* name, char (&out)[N]) {
    // A failed read leaves `out` untouched, but a read that yields null empties it.
    const char* text = nullptr;
    if (!reader.ReadString(name, text)) {
        return;
    }
    // The cut keeps room for the terminator, e.g. a 70-character text into the 64-byte serverIP
    // keeps 63 characters.
    const std::size_t length = text != nullptr ? std::min(std::strlen(text), N - 1) : 0;
    if (length > 0) {
        std::memcpy(out, text, length);
    }
    out[length] = '\0';
}

// A file name from the settings must stay a data name inside the installation folder.
template <std::size_t N>
void ReadDataName(TGDataReader& reader, const char* name, char (&out)[N]) {
    // `read` starts as a copy of the current value, so an absent key or an unchanged value returns
    // early and skips the name check; the text is cut to N-1 before it is checked.
    char read[N] = {};
    std::memcpy(read, out, N);
    ReadGlobalText(reader, name, read);
    if (std::strcmp(read, out) == 0) {
        return;
    }
    // An invalid name is traced and dropped, so `out` keeps the previous, already accepted name.
    if (!TGDataName(read).IsValid()) {
        TGTRACE(TGSYSTEM, "Globals: %s \"%s\" is not a name inside the installation; kept \"%s\"\n", name, read, out);
        return;
    }
    std::memcpy(out, read, N);
}

}  // namespace

// 42 names, listed in the same order in which ReadKeys reads them; the two must be changed
// together.
const char* const Globals::kKeyOrder[] = {"SpinTime",
                                          "ShieldTime",
                                          "RefireTime",
                                          "EnemyInaccuracyMultiplier",
                                          "GrappleTime",
                                          "GrappleAngle",
                                          "ServerIP",
                                          "ServerPublicKey",
                                          "WaitForServerSynchronization",
                                          "CreateSecondPlayer",
                                          "WebCamFrequency",
                                          "WebCamMaxSequence",
                                          "Language",
                                          "UIWidth",
                                          "UIHeight",
                                          "Fullscreen",
                                          "MultiplayerMission",
                                          "TrainingMission",
                                          "WebCamURL",
                                          "AuthenticateURL",
                                          "CertificateURL",
                                          "UpdateURL",
                                          "MinWIQWait",
                                          "WIQExitTime",
                                          "ScoreDeduction",
                                          "SpawnMoteInterval",
                                          "MoteScoreMultiplier",
                                          "MoteScoreMultiplierMethod",
                                          "BatteryScoreMultiplier",
                                          "BatteryScoreMultiplierMethod",
                                          "BatteryScoreCap",
                                          "IgnoreProxy",
                                          "Debug",
                                          "SoundDampen",
                                          "SaveNetPlayerFile",
                                          "AwardThreshhold1",
                                          "AwardThreshhold2",
                                          "AwardThreshhold3",
                                          "AwardThreshhold4",
                                          "AwardThreshhold5",
                                          "NumRetries",
                                          "UpdatePublicKey"};
// The element count derived from the array, 42 at present.
const int Globals::kKeyCount = static_cast<int>(sizeof(kKeyOrder) / sizeof(kKeyOrder[0]));

// A function-local static, built with the defaults on the first call and shared by every caller.
Globals& Globals::Instance() {
    static Globals globals;
    return globals;
}

Globals::Globals() = default;

// The only member that owns heap memory is the SaveNetPlayerFile copy.
Globals::~Globals() { TGFree(saveNetPlayerFile); }

// Only EASY and MEDIUM index directly; every other number, e.g. -1 or 7, reads the HARD slot, so
// the index never leaves the array.
float Globals::GetEnemyInaccuracyMultiplier(int difficulty) const {
    if (difficulty == EASY || difficulty == MEDIUM) {
        return enemyInaccuracyMultiplier[difficulty];
    }
    return enemyInaccuracyMultiplier[HARD];
}

float Globals::FastCosine(float radians) {
    // NaN or infinity would turn into NaN through std::remainder; such input gives 1.0, the cosine
    // of 0.
    if (!std::isfinite(radians)) {
        return 1.0f;
    }
    // The polynomial holds on [-pi, pi] only: the shifted angle is brought into it from both sides.
    float y = radians + kGlobalsPi * 0.5f;
    y = std::remainder(y, 2.0f * kGlobalsPi);
    if (y > kGlobalsPi) {
        y -= 2.0f * kGlobalsPi;
    } else if (y < -kGlobalsPi) {
        y += 2.0f * kGlobalsPi;
    }
    // Worked case: radians 0 gives y = 1.5708, t = -0.9414, and the result is about 1.000; 60
    // degrees (1.0472) gives y = 2.618 and about 0.4997.
    const float t = 0.03973248f * y * y - 1.039461f;
    return y * ((t * t + t + 1.914016f) * t * t + 1.035402f * t - 0.03611523f);
}

bool Globals::Load(const char* fileName) {
    char path[TGPlatform::kMaxPath + 1] = {};
    // A null name or a path that cannot be built leaves `built` false, and the importer is then
    // opened with null.
    const bool built = fileName != nullptr && TGPlatform::Instance().BuildPath(path, fileName);
    TGImporter reader;
    if (!reader.Open(built ? path : nullptr)) {
        TGFile probe;
        // The probe only decides which trace to write: a file that opens but did not import is
        // unreadable, a bad-file-type error means it is no regular file, and any other failure,
        // such as a missing file, is silent; every branch returns false with no value changed.
        if (built && probe.Open(path, TGFile::MODE_READ, 0)) {
            TGTRACE(TGSYSTEM, "Globals: %s cannot be read; the built-in settings stay\n", fileName);
        } else if (built && probe.GetErrorCode() == platform::ERROR_BAD_FILE_TYPE) {
            TGTRACE(TGSYSTEM, "Globals: %s is not a regular file; the built-in settings stay\n", fileName);
        }
        return false;
    }
    // Without the root element no key is read; the reader is closed before the early return.
    if (!reader.EnterElement("Globals")) {
        TGTRACE(TGSYSTEM, "Globals: %s has no Globals element; the built-in settings stay\n", fileName);
        reader.Close();
        return false;
    }
    // ReadKeys runs while "Globals" is entered; the element is left and the file closed only
    // afterwards.
    ReadKeys(reader);
    reader.LeaveElement();
    reader.Close();
    return true;
}

void Globals::ReadKeys(TGDataReader& reader) {
    ReadPerDifficulty(reader, "SpinTime", spinTime);
    ReadPerDifficulty(reader, "ShieldTime", shieldTime);
    ReadPerDifficulty(reader, "RefireTime", refireTime);
    ReadPerDifficulty(reader, "EnemyInaccuracyMultiplier", enemyInaccuracyMultiplier);
    reader.ReadFloat("GrappleTime", grappleTime);
    float degrees = 0.0f;
    // Only a present key replaces grappleCosine; degrees become radians before the cosine, e.g. 60
    // gives 1.0472 rad and about 0.5.
    if (reader.ReadFloat("GrappleAngle", degrees)) {
        grappleCosine = FastCosine(degrees * kGlobalsPi * (1.0f / 180.0f));
    }
    ReadGlobalText(reader, "ServerIP", serverIP);
    ReadGlobalText(reader, "ServerPublicKey", serverPublicKey);
    reader.ReadBool("WaitForServerSynchronization", waitForServerSynchronization);
    reader.ReadBool("CreateSecondPlayer", createSecondPlayer);
    reader.ReadFloat("WebCamFrequency", webCamFrequency);
    reader.ReadInt("WebCamMaxSequence", webCamMaxSequence);
    // The region folder is set only through SetRegionFolder; when it refuses the name, the trace
    // reports the folder that stays in use.
    const char* language = nullptr;
    if (reader.ReadString("Language", language) && language != nullptr &&
        !TGPlatform::Instance().SetRegionFolder(language)) {
        TGTRACE(TGSYSTEM, "Globals: Language \"%s\" is not a plain folder name; kept \"%s\"\n", language,
                TGPlatform::Instance().GetRegionFolder());
    }
    reader.ReadInt("UIWidth", uiWidth);
    reader.ReadInt("UIHeight", uiHeight);
    reader.ReadBool("Fullscreen", fullscreen);
    // Both mission names go through ReadDataName, so a rejected name keeps the built-in mission
    // file.
    ReadDataName(reader, "MultiplayerMission", multiplayerMission);
    ReadDataName(reader, "TrainingMission", trainingMission);
    ReadGlobalText(reader, "WebCamURL", webCamURL);
    ReadGlobalText(reader, "AuthenticateURL", authenticateURL);
    ReadGlobalText(reader, "CertificateURL", certificateURL);
    ReadGlobalText(reader, "UpdateURL", updateURL);
    reader.ReadFloat("MinWIQWait", minWIQWait);
    reader.ReadFloat("WIQExitTime", wiqExitTime);
    ReadPerDifficulty(reader, "ScoreDeduction", scoreDeduction);
    reader.ReadFloat("SpawnMoteInterval", spawnMoteInterval);
    reader.ReadFloat("MoteScoreMultiplier", moteScoreMultiplier);
    reader.ReadInt("MoteScoreMultiplierMethod", moteScoreMultiplierMethod);
    reader.ReadFloat("BatteryScoreMultiplier", batteryScoreMultiplier);
    reader.ReadInt("BatteryScoreMultiplierMethod", batteryScoreMultiplierMethod);
    reader.ReadInt("BatteryScoreCap", batteryScoreCap);
    reader.ReadBool("IgnoreProxy", ignoreProxy);
    reader.ReadBool("Debug", debug);
    reader.ReadFloat("SoundDampen", soundDampen);
    const char* saveFile = nullptr;
    // A valid name is copied into fresh memory before the old copy is freed, so saveNetPlayerFile
    // always points at a whole string or stays null; an invalid name leaves the earlier copy in
    // place.
    if (reader.ReadString("SaveNetPlayerFile", saveFile) && saveFile != nullptr) {
        if (TGDataName(saveFile).IsValid()) {
            const std::size_t length = std::strlen(saveFile);
            char* copy = static_cast<char*>(TGMalloc(length + 1));
            std::memcpy(copy, saveFile, length + 1);
            TGFree(saveNetPlayerFile);
            saveNetPlayerFile = copy;
        } else {
            TGTRACE(TGSYSTEM, "Globals: SaveNetPlayerFile \"%s\" is not a name inside the installation; ignored\n",
                    saveFile);
        }
    }
    static const char* const kAwards[] = {"AwardThreshhold1", "AwardThreshhold2", "AwardThreshhold3",
                                          "AwardThreshhold4", "AwardThreshhold5"};
    // Five keys fill awardThreshold[0] to [4] in order; a missing key keeps its default, e.g.
    // 100000 for the second.
    for (int i = 0; i < 5; ++i) {
        reader.ReadInt(kAwards[i], awardThreshold[i]);
    }
    reader.ReadInt("NumRetries", numRetries);
    ReadGlobalText(reader, "UpdatePublicKey", updatePublicKey);
}
