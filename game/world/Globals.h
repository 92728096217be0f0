#pragma once
// Globals: the game's fixed settings (times and multipliers per difficulty, scoring rules, the
// server address, mission files, web addresses, award thresholds, switches), loaded once at start
// from "data/globals.xml" and read directly by every subsystem.

#include <cstdint>

class TGDataReader;

class Globals {
public:
    // Difficulties, the order of a per-difficulty value.
    enum Difficulty : int { EASY = 0, MEDIUM = 1, HARD = 2 };

    // The program's settings (built with the defaults on first use).
    static Globals& Instance();

    // All defaults.
    Globals();
    virtual ~Globals();
    Globals(const Globals&) = delete;
    Globals& operator=(const Globals&) = delete;

    // Reads the data file `fileName` (a data name below the installation folder). A missing file
    // or a missing "Globals" element changes nothing and reports nothing; a file that cannot be
    // parsed changes nothing and leaves a trace line. Keys that are missing keep their values.
    // File names and "Language" must be plain names inside the installation folder: others are
    // traced and ignored. Returns true when the "Globals" element was read.
    bool Load(const char* fileName);

    // The Easy, Medium or Hard value; any other number gives the Hard value.
    float GetEnemyInaccuracyMultiplier(int difficulty) const;

    // The fast cosine of the grapple angle, for any angle (reduced into [-pi, pi] first).
    static float FastCosine(float radians);

    // The load's key order; a sample writer names its elements in this order, since the reader
    // only moves forward.
    static const char* const kKeyOrder[];
    static const int kKeyCount;

    // --- Values (the keys of the file) ---
    float spinTime[3] = {3.0f, 3.0f, 3.0f};
    float shieldTime[3] = {3.0f, 3.0f, 3.0f};
    float refireTime[3] = {3.0f, 3.0f, 3.0f};
    float enemyInaccuracyMultiplier[3] = {1.0f, 1.0f, 1.0f};
    float grappleTime = 0.25f;
    float grappleCosine = 1.0f;  // "GrappleAngle", stored as the cosine of the angle
    char serverIP[64] = "127.0.0.1:5432";
    // Hex of the game server's public key blob; the client connects only to the server holding
    // its private half. Empty: no server is trusted.
    char serverPublicKey[512] = "";
    bool waitForServerSynchronization = false;
    bool createSecondPlayer = false;
    float webCamFrequency = 1.0f;
    std::int32_t webCamMaxSequence = 10;
    std::int32_t uiWidth = 1024;
    std::int32_t uiHeight = 768;
    bool fullscreen = false;
    char multiplayerMission[128] = "data/KellTimeLine.xml";
    char trainingMission[128] = "data/TrainingTimeLine.xml";
    char webCamURL[256] = "";
    char authenticateURL[256] = "";
    char certificateURL[256] = "";
    char updateURL[256] = "";
    float minWIQWait = 45.0f;
    float wiqExitTime = 30.0f;
    float scoreDeduction[3] = {0.0f, 0.0f, 0.0f};
    float spawnMoteInterval = 1.0f;
    float moteScoreMultiplier = 1.25f;
    std::int32_t moteScoreMultiplierMethod = 1;
    float batteryScoreMultiplier = 1.25f;
    std::int32_t batteryScoreMultiplierMethod = 1;
    std::int32_t batteryScoreCap = 10000;
    bool ignoreProxy = false;
    bool debug = false;
    float soundDampen = 0.5f;
    char* saveNetPlayerFile = nullptr;  // TGMalloc copy, owned
    std::int32_t awardThreshold[5] = {1, 100000, 50000, 10, 30};
    std::int32_t numRetries = 3;
    // Hex of the public key blob whose private half signs the update lists; empty: no update
    // check runs.
    char updatePublicKey[512] = "";

    // --- Run-time flags no key sets ---
    // Set by a menu choice of the title screen: the two-player mission runs without a server.
    bool practice = false;
    // Set by the network front while a game with a partner is arranged.
    bool partnered = false;

private:
    void ReadKeys(TGDataReader& reader);
};
