/*
 * Loads a voice file into sets of lines keyed by trigger name, and turns triggers into a
 * time-ordered queue of lines, each queue entry optionally owning an event to post once its line
 * is done. Triggers come from the "Always" fire at load time, from the trigger event handler or
 * from direct calls. Each frame, Update finishes the current line, decides whether the HUD panel
 * stays open, and asks the hooks to open the panel for the next due line. The HUD then calls
 * PlayNextQueuedLine, which moves the queue's front into current_. Sets own their lines, while
 * queue entries and current_ hold raw pointers into them, so any removal of a set must first purge
 * those pointers.
 */
#include "audio/voice/VoiceManager.h"

#include <algorithm>
#include <cstring>

#include "audio/voice/VoiceLine.h"
#include "framework/core/TGBufferEvent.h"
#include "framework/core/TGEvent.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGHandlerEntry.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/data/TGImporter.h"
#include "framework/data/TGStringTableRegistry.h"
#include "framework/trace/TGTrace.h"

namespace {
// ASCII-only case-insensitive equality; lengths must match first. For example, "Pilot" equals
// "PILOT", while bytes outside A-Z are compared as they are.
bool SamePopup(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}
}  // namespace

VoiceManager::VoiceManager(std::uint32_t objectId) : TGEventHandlerObject(objectId) {}

VoiceManager::~VoiceManager() { Clear(); }

bool VoiceManager::RegisterHandlers() {
    // The name registered here is the one LoadVoiceSets binds the trigger event to.
    return RegisterHandlerFunction(&TGMemberHandler<&VoiceManager::HandleTriggerVoiceSet>, kTriggerHandlerName);
}

bool VoiceManager::LoadVoiceSets(const char* fileName) {
    TGImporter reader;
    // A null name is checked before Open and traced as "(null)".
    if (fileName == nullptr || !reader.Open(fileName)) {
        TGTRACE(TGSOUND, "Could not open voice file %s\n", fileName != nullptr ? fileName : "(null)");
        return false;
    }
    const bool ok = LoadVoiceSets(reader);
    reader.Close();
    return ok;
}

bool VoiceManager::LoadVoiceSets(TGDataReader& reader) {
    // Without the root element it returns false and leaves the table and sets untouched.
    if (!reader.EnterElement("VoiceLines")) {
        return false;
    }
    const char* tgl = nullptr;
    // A given table wins; when none is given and the file names none, table_ keeps whatever it
    // held.
    if (givenTable_ != nullptr) {
        table_ = givenTable_;
    } else if (reader.ReadString("TGL", tgl) && tgl != nullptr) {
        table_ = TGStringTableRegistry::Acquire(tgl, true);
    }
    while (reader.EnterElement("VoiceSet")) {
        const char* trigger = nullptr;
        // Stays -1 when "Interval" is absent, which makes the set fire once.
        float interval = -1.0f;
        const bool named = reader.ReadString("Trigger", trigger) && trigger != nullptr;
        const std::string triggerName = named ? trigger : "";
        reader.ReadFloat("Interval", interval);
        std::vector<VoiceLine*> lines;
        while (reader.EnterElement("VoiceLine")) {
            auto* line = new VoiceLine();
            // A line failing Read is deleted, yet LeaveElement still runs so the reader returns to
            // the set's level.
            if (line->Read(reader, table_, animations_)) {
                lines.push_back(line);
            } else {
                delete line;
            }
            reader.LeaveElement();
        }
        reader.LeaveElement();
        // Sets without a "Trigger" are dropped together with their lines.
        if (named) {
            AddVoiceSet(triggerName.c_str(), interval, std::move(lines));
        } else {
            for (VoiceLine* line : lines) {
                delete line;
            }
        }
    }
    reader.LeaveElement();
    // Does nothing when the file has no "Always" set.
    TriggerVoiceSet(kAlwaysTrigger, 0.0f, nullptr, false);
    // Binds only once, so a second load adds no second handler; Clear resets bound_.
    if (!bound_) {
        bound_ = TGEventManager::Instance().GetHandlerMap().AddHandler(
            EVENT_TRIGGER_VOICE_SET, this, kTriggerHandlerName, true, TGHandlerEntry::AnyObject());
    }
    return true;
}

void VoiceManager::AddVoiceSet(const char* trigger, float interval, std::vector<VoiceLine*> lines) {
    auto set = std::make_unique<VoiceSet>();
    set->trigger = trigger != nullptr ? trigger : "";
    set->interval = interval;
    for (VoiceLine* line : lines) {
        set->lines.emplace_back(line);
    }
    // A second set of the same trigger replaces the first; lines of the old one may be queued.
    auto old = sets_.find(set->trigger);
    if (old != sets_.end()) {
        for (const auto& line : old->second->lines) {
            // Entries pointing at the old set's lines are removed and their events released,
            // because assigning the map slot below destroys those lines.
            queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                                        [&](QueueEntry& e) {
                                            if (e.line != line.get()) {
                                                return false;
                                            }
                                            ReleaseEntry(e);
                                            return true;
                                        }),
                         queue_.end());
            // The playing line of the old set is stopped, and its event is released rather than
            // posted.
            if (current_.line == line.get()) {
                current_.line->Stop();
                ReleaseEntry(current_);
            }
        }
    }
    sets_[set->trigger] = std::move(set);
}

void VoiceManager::Insert(VoiceLine* line, float time, TGEvent* event) {
    // upper_bound puts the entry after those of equal time, so equal times keep insertion order.
    // Queue times 1, 2, 2, 3 take a new 2 at index 3.
    auto at =
        std::upper_bound(queue_.begin(), queue_.end(), time, [](float t, const QueueEntry& e) { return t < e.time; });
    queue_.insert(at, QueueEntry{line, event, time});
}

// Releases the event without posting it and empties the entry.
void VoiceManager::ReleaseEntry(QueueEntry& entry) {
    if (entry.event != nullptr) {
        entry.event->Release();
    }
    entry = QueueEntry{};
}

void VoiceManager::TriggerVoiceSet(const char* trigger, float time, TGEvent* event, bool clearQueue) {
    // A null or unknown trigger releases the event, so every event passed in is either queued or
    // released.
    auto it = trigger != nullptr ? sets_.find(trigger) : sets_.end();
    if (it == sets_.end()) {
        if (event != nullptr) {
            event->Release();
        }
        return;
    }
    VoiceSet& set = *it->second;
    // With interval 10 and lastFire 5, time 12 is not due and time 15 is; lastFire starts at -1e9,
    // so the first trigger is always due. An interval of 0 or below is due only until the set has
    // fired.
    const bool due = set.interval > 0.0f ? time - set.lastFire >= set.interval : !set.fired;
    if (!due || set.lines.empty()) {
        if (event != nullptr) {
            event->Release();
        }
        return;
    }
    // Pending events are released unposted; the current line is untouched.
    if (clearQueue) {
        for (QueueEntry& entry : queue_) {
            ReleaseEntry(entry);
        }
        queue_.clear();
    }
    // New lines start after the front run of the current conversation. At time 10, with such
    // entries at 12 and 14, base becomes 14.001; the loop stops at the first entry of another
    // conversation.
    float base = time;
    for (const QueueEntry& entry : queue_) {
        if (entry.line->GetConversation() != currentConversation_) {
            break;
        }
        base = std::max(base, entry.time + 0.001f);
    }
    const bool queued = set.interval > 0.0f ? QueueNextGroup(set, base, event) : QueueFireOnce(set, base, event);
    // lastFire moves only when a group queued, so a group that did not fit is tried again at the
    // next trigger.
    if (queued && set.interval > 0.0f) {
        set.lastFire = time;
    }
    if (!queued && event != nullptr) {
        event->Release();
    }
    linesWaiting_ = true;
}

bool VoiceManager::QueueFireOnce(VoiceSet& set, float base, TGEvent* event) {
    if (set.lines.size() >= 2) {
        // Lines of other conversations that would start inside this set's first line move back
        // behind it, a conversation at a time.
        float t = base + set.lines.front()->GetStartTime();
        std::size_t i = 0;
        while (i < queue_.size() && queue_[i].line->GetConversation() == currentConversation_) {
            ++i;
        }
        while (i < queue_.size()) {
            const std::int32_t conversation = queue_[i].line->GetConversation();
            std::size_t end = i;
            while (end < queue_.size() && queue_[end].line->GetConversation() == conversation) {
                ++end;
            }
            if (queue_[i].time >= t) {
                break;
            }
            const float shift = t - queue_[i].time + 0.001f;
            for (std::size_t k = i; k < end; ++k) {
                queue_[k].time += shift;
            }
            t = queue_[end - 1].time;
            i = end;
        }
        std::stable_sort(queue_.begin(), queue_.end(),
                         [](const QueueEntry& a, const QueueEntry& b) { return a.time < b.time; });
    }
    // The event follows the line that plays last, which need not be the last one in the file.
    std::size_t last = 0;
    for (std::size_t k = 1; k < set.lines.size(); ++k) {
        if (set.lines[k]->GetStartTime() >= set.lines[last]->GetStartTime()) {
            last = k;
        }
    }
    for (std::size_t k = 0; k < set.lines.size(); ++k) {
        Insert(set.lines[k].get(), base + set.lines[k]->GetStartTime(), k == last ? event : nullptr);
    }
    // Marks the set so a fire-once set is never queued again.
    set.fired = true;
    return true;
}

bool VoiceManager::QueueNextGroup(VoiceSet& set, float base, TGEvent* event) {
    // After the last group the set starts again with its first.
    if (set.nextGroup >= set.lines.size()) {
        set.nextGroup = 0;
    }
    // A group is the run of consecutive lines sharing the first line's conversation; conversations
    // 1, 1, 2 with nextGroup 0 give end = 2. Length sums GetPosition, which is each line's length
    // when no sound plays.
    const std::int32_t conversation = set.lines[set.nextGroup]->GetConversation();
    std::size_t end = set.nextGroup;
    float length = 0.0f;
    while (end < set.lines.size() && set.lines[end]->GetConversation() == conversation) {
        length += set.lines[end]->GetPosition();
        ++end;
    }
    const float start = base + set.lines[set.nextGroup]->GetStartTime();
    // Only the first queued entry of another conversation is checked. A group starting at 5 with
    // length 4 is refused when that entry is at 8.
    for (const QueueEntry& entry : queue_) {
        if (entry.line->GetConversation() != conversation) {
            // A group that does not fit waits for the next trigger: nothing moves on.
            if (start + length > entry.time) {
                return false;
            }
            break;
        }
    }
    for (std::size_t k = set.nextGroup; k < end; ++k) {
        // The event rides on the group's last line in file order.
        Insert(set.lines[k].get(), base + set.lines[k]->GetStartTime(), k + 1 == end ? event : nullptr);
    }
    set.nextGroup = end;
    return true;
}

void VoiceManager::HandleTriggerVoiceSet(TGEvent* event) {
    // Non-buffer events and null buffers are only passed on. The name "Alpha" with a word takes 4
    // + 5 + 4 = 13 bytes. With 9 bytes the word stays 0 and no event is made, and a negative size
    // counts as 0.
    auto* buffer = TGObjectCast<TGBufferEvent>(event);
    if (buffer != nullptr && buffer->GetBuffer() != nullptr) {
        const std::uint8_t* bytes = buffer->GetBuffer();
        const auto size = static_cast<std::size_t>(std::max(buffer->GetSize(), 0));
        std::int32_t length = -1;
        if (size >= 4) {
            std::memcpy(&length, bytes, 4);
        }
        if (length < 0 || length > kMaxTriggerName || size < 4 + static_cast<std::size_t>(length)) {
            TGTRACE(TGSOUND, "Voice trigger event with a bad name length %d\n", length);
        } else {
            const std::string trigger(reinterpret_cast<const char*>(bytes + 4), static_cast<std::size_t>(length));
            std::uint32_t word = 0;
            if (size >= 8 + static_cast<std::size_t>(length)) {
                std::memcpy(&word, bytes + 4 + length, 4);
            }
            TGEvent* after = nullptr;
            if (word != 0) {
                // The word names the event to post once the set's last line is done.
                after = new TGEvent();
                after->SetEventId(static_cast<std::int32_t>(word));
            }
            TriggerVoiceSet(trigger.c_str(), event->GetTime(), after, false);
        }
    }
    // Every event is passed on, whatever was done with it.
    CallNextHandler(event);
}

void VoiceManager::FinishCurrent() {
    VoiceLine* line = current_.line;
    bool keepOpen = false;
    // A line started at 20 with position 3 keeps the panel open for a next line at 23.2, since
    // 23.2 < 23.25. Both lines need popups that match case-insensitively and the same hero flag.
    if (panelOpen_ && !queue_.empty()) {
        const QueueEntry& next = queue_.front();
        keepOpen = line->HasPopup() && next.line->HasPopup() && SamePopup(line->GetPopup(), next.line->GetPopup()) &&
                   line->IsHero() == next.line->IsHero() &&
                   next.time < current_.time + line->GetPosition() + kConversationGap;
    }
    if (!keepOpen) {
        if (hooks_ != nullptr) {
            hooks_->CloseVoicePanel(true);
        }
        panelOpen_ = false;
    }
    // The pointer is cleared before posting, so the reset below does not touch the event.
    if (current_.event != nullptr) {
        TGEvent* event = current_.event;
        current_.event = nullptr;
        TGEventManager::Instance().PostEvent(event);
    }
    current_ = QueueEntry{};
    // What remains queued waits for its panel.
    linesWaiting_ = !queue_.empty();
}

void VoiceManager::Update(float time) {
    // The first Update gives a frame time of 0.
    const float frameTime = hasLastTime_ ? time - lastTime_ : 0.0f;
    hasLastTime_ = true;
    lastTime_ = time;
    if (current_.line != nullptr) {
        current_.line->AdvanceClock(frameTime);
        if (current_.line->IsFinished()) {
            FinishCurrent();
        }
    }
    // One line at a time: the next panel opens only once the current line is done.
    if (current_.line == nullptr && linesWaiting_ && !queue_.empty() && queue_.front().time < time) {
        VoiceLine& line = *queue_.front().line;
        // first holds only for a line with a popup while the panel was closed. The panel counts as
        // open even for lines without a popup, and clearing linesWaiting_ makes the request once
        // until FinishCurrent or a trigger sets it again.
        const bool first = line.HasPopup() && !panelOpen_;
        panelOpen_ = true;
        linesWaiting_ = false;
        if (hooks_ != nullptr) {
            hooks_->OpenVoicePanel(line, first);
        }
    }
}

void VoiceManager::PlayNextQueuedLine() {
    // With an empty queue, nothing happens and the current line stays.
    if (queue_.empty()) {
        return;
    }
    // A line still current is stopped, and its event is released rather than posted.
    if (current_.line != nullptr) {
        current_.line->Stop();
        ReleaseEntry(current_);
    }
    current_ = queue_.front();
    queue_.erase(queue_.begin());
    current_.line->Start();
    // This conversation decides the base in TriggerVoiceSet and which front run QueueFireOnce
    // leaves in place.
    currentConversation_ = current_.line->GetConversation();
}

void VoiceManager::PauseCurrentLine(bool paused) {
    if (current_.line != nullptr) {
        current_.line->SetPaused(paused);
    }
}

void VoiceManager::Clear() {
    // Queue and current are emptied before sets_ is cleared, because destroying the sets deletes
    // the lines they point to; events are released, not posted.
    if (current_.line != nullptr) {
        current_.line->Stop();
    }
    ReleaseEntry(current_);
    for (QueueEntry& entry : queue_) {
        ReleaseEntry(entry);
    }
    queue_.clear();
    sets_.clear();
    // Only a table acquired from the file is released, never the given one.
    if (table_ != nullptr && table_ != givenTable_) {
        TGStringTableRegistry::Release(table_, true);
    }
    table_ = nullptr;
    // Handler removal is skipped when the event manager no longer exists.
    if (bound_ && TGEventManager::IsAlive()) {
        TGEventManager::Instance().GetHandlerMap().RemoveHandlersOf(this);
    }
    bound_ = false;
    currentConversation_ = -1;
    linesWaiting_ = false;
    panelOpen_ = false;
}
