#pragma once
// BuddyList: the player's buddies, at most 16 names kept in name order (ignoring the case of
// 'A' to 'Z'), each with the online state the server reports and the craft it flies. Loaded from
// the settings under the player's callsign after login, edited on the lobby, written back when
// the connection ends. Adding and removing tell the server through its link.

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/text/TGString.h"
#include "net/game/NetHandlerHooks.h"

class TGConfig;

// What the list asks of the server connection; the network front answers it in the game.
class BuddyServerLink {
public:
    virtual void SendAddBuddy(const TGString& name) = 0;
    virtual void SendRemoveBuddy(const TGString& name) = 0;
    // The player's own callsign (empty before it is known).
    virtual TGString GetOwnCallsign() = 0;

protected:
    ~BuddyServerLink() = default;
};

// Main thread only.
class BuddyList : public NetBuddyList {
public:
    static constexpr std::int32_t kMaxBuddies = 16;
    // The states the server reports.
    enum State : std::int32_t { STATE_OFFLINE = 0, STATE_ONLINE = 1, STATE_BUSY = 2, STATE_AVAILABLE = 3 };
    // The lobby's row icons.
    enum Icon : std::int32_t { ICON_OFFLINE = 0, ICON_BUSY = 1, ICON_ONLINE = 2 };

    struct Entry {
        TGString name;
        std::int32_t state = STATE_OFFLINE;
        std::int32_t craft = 1;
    };

    // `config` outlives the list; `link` may be null (nothing is sent).
    BuddyList(TGConfig& config, BuddyServerLink* link);
    virtual ~BuddyList();
    BuddyList(const BuddyList&) = delete;
    BuddyList& operator=(const BuddyList&) = delete;

    void SetLink(BuddyServerLink* link) { link_ = link; }

    // The icon a state shows: only a buddy ready for a game shows online; connected but not ready
    // shows busy; offline and any unknown state show offline.
    static Icon IconForState(std::int32_t state);

    // Empties the list, takes the owner and reads "Buddy0", "Buddy1", ... of the owner's section
    // up to the first missing key (at most 16 names; blank or repeated ones are skipped).
    void Load(const TGString& callsign);
    // Trims white space around the name; refuses an empty name, a full list and the player's own
    // callsign; a new name is inserted in order and sent. True when the name is in the list after.
    bool Add(const TGString& name);
    // A listed name is sent and removed; true when it was listed.
    bool Remove(const TGString& name);
    Entry* Find(const TGString& name);
    const Entry* GetEntry(std::int32_t index) const;
    const TGString& GetOwner() const { return owner_; }
    void Clear();

    // --- What the network front uses ---
    std::int32_t GetCount() override { return static_cast<std::int32_t>(entries_.size()); }
    TGString GetName(std::int32_t index) override;
    void SetState(const TGString& name, std::int32_t state) override;
    void SetCraft(const TGString& name, std::int32_t craft) override;
    // Removes the owner's "Buddy%d" keys while they exist, writes the list when it and the owner
    // are not empty, then empties the list and forgets the owner.
    void Save() override;

private:
    // The first entry not ordered before the name.
    std::vector<std::unique_ptr<Entry>>::iterator LowerBound(const TGString& name);
    bool InsertSorted(const TGString& name);

    TGConfig& config_;
    BuddyServerLink* link_;
    TGString owner_;
    std::vector<std::unique_ptr<Entry>> entries_;
};
