#pragma once
// KeyframeObj: a world object moved by the keyframe animation of its scene and scripted by the
// text keys of that animation: each key that names a command becomes a timed command that shows or
// hides the object or its parts, starts or stops its guns, picks a target, plays effects,
// animations and sounds, destroys or repairs parts, swaps the sky box, ends the mission, or waits
// for a set of objects to be destroyed before acting.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math/SgVector3.h"
#include "game/world/objects/ComponentObj.h"

class KeyframeObj : public ComponentObj {
public:
    static constexpr std::int32_t TYPE_ID = 0x8017;
    // The server's order to run one command of a keyframe object (the command's index).
    static constexpr std::int32_t EVENT_DELAYED_COMMAND = 0x800018;
    // Limits on a text key: longer texts, longer lists and deeper nesting make no command.
    static constexpr std::size_t kMaxTextLength = 1024;
    static constexpr std::size_t kMaxNameLength = 255;
    static constexpr std::size_t kMaxListItems = 64;
    // Most commands one object keeps.
    static constexpr std::size_t kMaxCommands = 1024;

    // The commands, by the text key's leading name (ignoring case); the value is the row.
    enum CommandKind : std::int32_t {
        START_FIRE,
        STOP_FIRE,
        VISIBLE,
        INVISIBLE,
        WHEN_DESTROYED,
        IS_ALL_DESTROYED,
        IS_NOT_ALL_DESTROYED,
        SPECIAL_TARGET,
        TARGET,
        PLAY_EFFECT,
        PLAY_ANIMATION,
        DESTROY_COMPONENT,
        SET_COMPONENT_HIT_POINTS,
        SET_DESTRUCTIBLE,
        HIDE_COMPONENT,
        SWAP_STARSPHERE,
        END_MISSION,
        PLAY_SOUND,
        MULTIPLIER,
        SET_INDESTRUCTIBLE,
        COMMAND_KINDS
    };
    enum ConditionMode : std::int32_t {
        CONDITION_NONE = 0,
        CONDITION_ALL_DESTROYED = 1,
        CONDITION_NOT_ALL_DESTROYED = 2
    };
    enum Action : std::int32_t {
        ACTION_NONE = 0,
        ACTION_ACTIVATE = 1,
        ACTION_DEACTIVATE = 2,
        ACTION_VISIBLE = 3,
        ACTION_INVISIBLE = 4,
        ACTION_START_FIRE = 5,
        ACTION_STOP_FIRE = 6,
        ACTION_TARGET = 7,
        ACTION_PLAY_EFFECT = 8,
        ACTION_HIDE_LISTED = 9,
        ACTION_HIDE_COMPONENT = 10,
        ACTION_PLAY_ANIMATION = 11,
        ACTION_DESTROY_COMPONENT = 12,
        ACTION_SET_HIT_POINTS = 13,
        ACTION_SHOW_LISTED = 14,
        ACTION_SET_DESTRUCTIBLE = 15,
        ACTION_SWAP_STARSPHERE = 16,
        ACTION_END_MISSION = 17,
        ACTION_PLAY_SOUND = 18,
        ACTION_SELF_DESTRUCT = 19,
        ACTION_SET_INDESTRUCTIBLE = 20,
    };

    // One row of the command table.
    struct CommandRow {
        const char* name;
        std::int32_t action;  // -1 for none
        std::int32_t mode;
        bool rearm;
        bool local;
    };
    static const CommandRow kCommands[COMMAND_KINDS];

    // A target of a command: an object (by id; 0 for a part of this object), a part of it, and the
    // hit points a "SetComponentHitPoints" entry gives.
    struct Target {
        std::uint32_t objectId = 0;
        // The part's index in its object's list; -1 for the object itself.
        std::int32_t component = -1;
        float value = 0.0f;
    };
    struct ActionEntry {
        std::int32_t code = ACTION_NONE;
        std::vector<Target> targets;
    };
    struct CommandInfo {
        std::int32_t kind = START_FIRE;
        std::int32_t mode = CONDITION_NONE;
        float time = 0.0f;
        std::int32_t number = 0;
        std::string name;
        bool rearm = false;
        bool local = false;
        std::vector<Target> targets;
        std::vector<ActionEntry> actions;
    };

    explicit KeyframeObj(std::uint32_t objectId = 0) : ComponentObj(objectId) {}
    explicit KeyframeObj(ObjStats* stats) : ComponentObj(stats) {}

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || ComponentObj::IsA(typeId); }
    const char* GetClassName() const override { return "KeyframeObj"; }

    // A text key that begins with a command name becomes a command at `time`; any other text, and a
    // malformed or oversized key (with a trace line), makes none. The first command becomes the
    // next one to run.
    void AddCommand(const char* text, float time) override;
    // The ComponentObj reset, the commands and armed conditions dropped, velocity zero.
    void Reset() override;
    // The velocity from the path keys (or the root's movement), the ComponentObj update, the armed
    // conditions tried, then every command whose time has come, in list order.
    void Update(float time) override;
    // Once: the base destruction, then, where the world decides locally and the type is an
    // enemy's, the batteries (and the villain of a type that releases it).
    void Destroy(BaseObj* killer, std::int32_t kind) override;
    SgVector3 GetVelocity() const override { return velocity_; }
    SgVector3 SetVelocity(const SgVector3& velocity) override;

    // Runs every action of the command at `time`; the number of nonzero actions run.
    std::int32_t Execute(const CommandInfo& command, float time);
    // The command's condition checked and its actions run where this client may decide them (a
    // shared, non-local command waits for the server elsewhere). True when it ran.
    bool TryExecute(const CommandInfo& command);
    // The server's order: the command at `index` runs at `time`. False for an index outside the
    // list.
    bool RunCommandAt(std::int32_t index, float time);
    // The handler of event 0x800018, bound in the class's own table: an integer event addressed
    // to a keyframe object runs that object's command of the event's index at the world time;
    // then the event goes on to the handlers above.
    void HandleDelayedCommand(TGEvent* event);
    static constexpr const char* kDelayedCommandHandlerName = "KeyframeObj::HandleDelayedCommand";
    // Registers the handler by name and binds it to event 0x800018 in the class table, once.
    static bool RegisterHandlers();
    static TGEventHandlerTable& ClassHandlerTable();
    TGEventHandlerTable* GetClassHandlerTable() const override { return &ClassHandlerTable(); }

    std::size_t GetCommandCount() const { return commands_.size(); }
    const CommandInfo* GetCommand(std::size_t index) const {
        return index < commands_.size() ? commands_[index].get() : nullptr;
    }
    std::size_t GetArmedCount() const { return armed_.size(); }

private:
    // The command of a text key, or null (with the reason) when it is malformed.
    std::unique_ptr<CommandInfo> ParseCommand(std::string_view text, float time, const char*& error);
    bool ParseComponentItems(std::string_view list, std::vector<Target>& targets, const char*& error) const;
    bool ParseWorldTargets(std::string_view list, std::vector<Target>& targets, const char*& error) const;
    bool ParseHitPointEntries(std::string_view list, std::vector<Target>& targets, const char*& error) const;
    bool ParseActions(std::string_view list, std::vector<ActionEntry>& actions, const char*& error) const;
    bool IsTargetDestroyed(const Target& target) const;
    bool IsConditionMet(const CommandInfo& command) const;
    void RunAction(const ActionEntry& action, const CommandInfo& command, float time);
    void ComputeVelocity();
    void ShowComponents(const std::vector<Target>& targets, bool show);
    void SetFiringOf(const std::vector<Target>& targets, bool firing);
    void RestartParticles(SgNode& node, float time);

    SgVector3 velocity_;
    SgVector3 previousPosition_;
    bool hasPrevious_ = false;
    std::size_t next_ = 0;
    std::vector<std::unique_ptr<CommandInfo>> commands_;
    // Commands waiting for their condition (they stay in commands_).
    std::vector<const CommandInfo*> armed_;
};
