#pragma once
// OnlineFront: the screens' side of the network front. It answers the front's questions and
// reports through the online screens that are shown, keeps the player's buddy list and links it
// to the server, and holds the front itself once the game made it (null before: offline).

#include <cstdint>

#include "game/screens/online/BuddyList.h"
#include "net/game/NetHandlerHooks.h"

class Authenticate;
class NetHandler;
class PasswordStore;
class SceneManager;
class TGConfig;

// Main thread only. Lives as long as the screen manager it reports to.
class OnlineFront : public NetFrontScreens, public BuddyServerLink {
public:
    OnlineFront(SceneManager& screens, TGConfig& config);
    virtual ~OnlineFront();
    OnlineFront(const OnlineFront&) = delete;
    OnlineFront& operator=(const OnlineFront&) = delete;

    // --- What the game sets ---
    void SetNetHandler(NetHandler* handler) { net_ = handler; }
    NetHandler* GetNetHandler() const { return net_; }
    // The saved-password store; null: passwords are not saved.
    void SetPasswordStore(PasswordStore* store) { passwords_ = store; }
    PasswordStore* GetPasswordStore() const { return passwords_; }

    // The front exists and its connection stands.
    virtual bool IsConnected() const;
    // Connects the front when it has no standing connection; false without a front.
    bool StartNetwork();
    // The front drops its connection (which saves the buddy list); nothing without a front.
    void Disconnect();
    BuddyList& GetBuddies() { return buddies_; }
    // The craft type (0..5) the player chose for online games.
    void SetOwnCraft(std::int32_t craft) { ownCraft_ = craft >= 0 && craft < 6 ? craft : 0; }
    std::int32_t GetOwnCraft() const { return ownCraft_; }
    TGConfig& GetConfig() { return config_; }
    // The disconnect reaction shared by the online screens: the disconnect dialog, unless shown.
    void ShowServerDisconnect();

    // --- NetFrontScreens ---
    bool GetLoginName(TGString& name) override;
    bool GetLoginPassword(TGString& password) override;
    bool GetCallsign(TGString& callsign) override;
    bool IsConnectingShown() override;
    void ReportLoginError(const char* key) override;
    void ReportCallsignError(const TGString& first, const TGString& second, const TGString& third) override;
    void RequestCallsign() override;
    void LoadBuddyListAndContinue() override;
    bool IsLobbyShown() override;
    void ShowInvite(const TGString& inviter) override;
    void ShowBuddyState(const TGString& name, std::int32_t state) override;
    bool IsWaitInviteShown() override;
    void ShowInviteRejected() override;
    void BeginGame() override;
    // The partner's quick-chat message, on the HUD when it is shown (dropped otherwise).
    void ShowQuickChat(std::int32_t message) override;

    // --- BuddyServerLink ---
    void SendAddBuddy(const TGString& name) override;
    void SendRemoveBuddy(const TGString& name) override;
    TGString GetOwnCallsign() override;

private:
    Authenticate* GetAuthenticate() const;

    SceneManager& screens_;
    TGConfig& config_;
    NetHandler* net_ = nullptr;
    PasswordStore* passwords_ = nullptr;
    std::int32_t ownCraft_ = 0;
    BuddyList buddies_;
};
