#pragma once
// The voice sets of a mission by trigger name, the time-ordered queue of lines they fire, the line
// that plays and the decisions about the HUD's voice panel (open for a line, keep open across a
// conversation, close). The HUD answers through VoicePanelHooks. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/TGEventHandlerObject.h"

class TGDataReader;
class TGEvent;
class TGStringTable;
class VoiceAnimations;
class VoiceLine;

// What the voice manager asks of the HUD's voice panel.
class VoicePanelHooks {
public:
    virtual ~VoicePanelHooks() = default;
    // Open the panel for the line; `firstOfConversation` when the line has a popup and the panel
    // was closed (the panel slides in). The HUD calls PlayNextQueuedLine once the panel is open.
    virtual void OpenVoicePanel(VoiceLine& line, bool firstOfConversation) = 0;
    // Close the panel.
    virtual void CloseVoicePanel(bool animated) = 0;
};

class VoiceManager : public TGEventHandlerObject {
public:
    static constexpr std::int32_t TYPE_ID = 33804;
    static constexpr std::int32_t EVENT_TRIGGER_VOICE_SET = 0x80002e;
    static constexpr const char* kTriggerHandlerName = "VoiceManager::HandleTriggerVoiceSet";
    static constexpr const char* kAlwaysTrigger = "Always";
    // The gap below which the next line of the same speaker keeps the panel open.
    static constexpr float kConversationGap = 0.25f;
    // Longest trigger name an event may carry.
    static constexpr std::int32_t kMaxTriggerName = 255;

    struct QueueEntry {
        VoiceLine* line = nullptr;
        TGEvent* event = nullptr;  // posted when the line is done; owned by the entry
        float time = 0.0f;
    };

    explicit VoiceManager(std::uint32_t objectId = 0);
    ~VoiceManager() override;

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGEventHandlerObject::IsA(typeId); }
    const char* GetClassName() const override { return "VoiceManager"; }
    static bool RegisterHandlers();

    void SetHooks(VoicePanelHooks* hooks) { hooks_ = hooks; }
    // The animation library the lines of the next voice file load their animations into (null:
    // the lines keep the names only). It must outlive the lines (until Clear).
    void SetAnimations(VoiceAnimations* animations) { animations_ = animations; }

    // Reads a voice file: root "VoiceLines" with "TGL" (the text table, acquired), then "VoiceSet"
    // elements with "Trigger", optional "Interval" and "VoiceLine" children. Fires "Always" at
    // time 0 and binds the trigger handler. False when the file cannot be opened.
    bool LoadVoiceSets(const char* fileName);
    bool LoadVoiceSets(TGDataReader& reader);
    // The text table to use instead of acquiring the one the file names (null: acquire).
    void SetStringTable(TGStringTable* table) { givenTable_ = table; }

    // Queues the lines of the trigger's set at `time`; `event` (owned from now on) is posted after
    // the last of them, or released when the set queues nothing.
    void TriggerVoiceSet(const char* trigger, float time, TGEvent* event, bool clearQueue);
    // Event 0x80002e: a buffer of the trigger name (32-bit length, at most 255 characters) and a
    // 32-bit word; a non-zero word is the id of an event posted after the set's last line. The
    // time is the event's.
    void HandleTriggerVoiceSet(TGEvent* event);

    // The per-frame step at the game time: finishes the current line and decides about the panel,
    // then asks the HUD to open the panel for the first queued line once its time has come.
    void Update(float time);
    // Takes the first queued line, starts it and makes it current.
    void PlayNextQueuedLine();
    void PauseCurrentLine(bool paused);
    // Stops the current line, empties the queue, deletes the sets, releases the text table and
    // unbinds the trigger handler.
    void Clear();
    // True when no line plays and none waits.
    bool IsIdle() const { return current_.line == nullptr && queue_.empty(); }

    const std::vector<QueueEntry>& GetQueue() const { return queue_; }
    VoiceLine* GetCurrentLine() const { return current_.line; }
    bool IsPanelOpen() const { return panelOpen_; }
    // The HUD tells the manager that its panel has closed.
    void OnPanelClosed() { panelOpen_ = false; }
    std::size_t GetSetCount() const { return sets_.size(); }
    // The table the lines' texts come from: the one given, else the one the voice file named.
    TGStringTable* GetStringTable() const { return table_ != nullptr ? table_ : givenTable_; }

    // For sets built in code: adds a set of these lines (owned from now on). An interval of 0 or
    // below fires once.
    void AddVoiceSet(const char* trigger, float interval, std::vector<VoiceLine*> lines);

private:
    struct VoiceSet {
        std::string trigger;
        float interval = -1.0f;
        float lastFire = -1e9f;
        std::size_t nextGroup = 0;
        bool fired = false;
        std::vector<std::unique_ptr<VoiceLine>> lines;
    };

    void Insert(VoiceLine* line, float time, TGEvent* event);
    void FinishCurrent();
    void ReleaseEntry(QueueEntry& entry);
    bool QueueFireOnce(VoiceSet& set, float base, TGEvent* event);
    bool QueueNextGroup(VoiceSet& set, float base, TGEvent* event);

    std::map<std::string, std::unique_ptr<VoiceSet>> sets_;
    std::vector<QueueEntry> queue_;
    QueueEntry current_;
    std::int32_t currentConversation_ = -1;
    TGStringTable* table_ = nullptr;
    TGStringTable* givenTable_ = nullptr;
    bool linesWaiting_ = false;
    bool panelOpen_ = false;
    bool bound_ = false;
    bool hasLastTime_ = false;
    float lastTime_ = 0.0f;
    VoicePanelHooks* hooks_ = nullptr;
    VoiceAnimations* animations_ = nullptr;
};
