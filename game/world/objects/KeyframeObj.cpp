/*
 * Turns an animation's text keys into timed commands and runs them as the animation plays.
 * AddCommand hands each key to ParseCommand, which matches a name from kCommands and parses its
 * arguments with the list helpers into targets and actions; SpecialTarget and Multiplier apply
 * their settings right away, during parsing. Parsed commands are kept in commands_ in the order
 * they were added. Each Update first estimates the velocity from the keyframe path, then retries
 * the waiting commands in armed_, then moves next_ past every command whose time has come.
 * TryExecute checks the command's condition, and Execute hands each of its actions to RunAction.
 */
#include "game/world/objects/KeyframeObj.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/animation/SgKeyframeController.h"
#include "engine/geometry/particle/SgParticleSystemController.h"
#include "framework/core/TGEventHandlerTable.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/core/TGIntEvent.h"
#include "framework/trace/TGTrace.h"
#include "game/world/library/AnimationLibrary.h"
#include "game/world/library/EffectLibrary.h"
#include "game/world/library/Model.h"
#include "game/world/library/ObjStats.h"
#include "game/world/mission/WorldServices.h"
#include "platform/AsciiCase.h"

using platform::EqualsIgnoringAsciiCase;
using platform::LowerAsciiInPlace;

// ParseCommand takes a row's position as the command kind and compares it with the kind constants,
// so the row order has to match them. Each row holds the name, the action appended after parsing
// (-1 for none), the condition, whether a command that fails is kept waiting, and a flag
// TryExecute reads. Only WhenDestroyed is kept waiting. PlayEffect, SwapStarsphere and PlaySound
// are the only rows with the last flag set.
const KeyframeObj::CommandRow KeyframeObj::kCommands[COMMAND_KINDS] = {
    {"StartFire", ACTION_START_FIRE, CONDITION_NONE, false, false},
    {"StopFire", ACTION_STOP_FIRE, CONDITION_NONE, false, false},
    {"Visible", ACTION_VISIBLE, CONDITION_NONE, false, false},
    {"Invisible", ACTION_INVISIBLE, CONDITION_NONE, false, false},
    {"WhenDestroyed", -1, CONDITION_ALL_DESTROYED, true, false},
    {"IsAllDestroyed", -1, CONDITION_ALL_DESTROYED, false, false},
    {"IsNotAllDestroyed", -1, CONDITION_NOT_ALL_DESTROYED, false, false},
    {"SpecialTarget", -1, CONDITION_NONE, false, false},
    {"Target", ACTION_TARGET, CONDITION_NONE, false, false},
    {"PlayEffect", ACTION_PLAY_EFFECT, CONDITION_NONE, false, true},
    {"PlayAnimation", ACTION_PLAY_ANIMATION, CONDITION_NONE, false, false},
    {"DestroyComponent", ACTION_DESTROY_COMPONENT, CONDITION_NONE, false, false},
    {"SetComponentHitPoints", ACTION_SET_HIT_POINTS, CONDITION_NONE, false, false},
    {"SetDestructible", ACTION_SET_DESTRUCTIBLE, CONDITION_NONE, false, false},
    {"HideComponent", ACTION_HIDE_COMPONENT, CONDITION_NONE, false, false},
    {"SwapStarsphere", ACTION_SWAP_STARSPHERE, CONDITION_NONE, false, true},
    {"EndMission", ACTION_END_MISSION, CONDITION_NONE, false, false},
    {"PlaySound", ACTION_PLAY_SOUND, CONDITION_NONE, false, true},
    {"Multiplier", -1, CONDITION_NONE, false, false},
    {"SetIndestructible", ACTION_SET_INDESTRUCTIBLE, CONDITION_NONE, false, false},
};

namespace {

// A name accepted in an "Action=" list and the action code it maps to.
struct ActionName {
    const char* name;
    std::int32_t code;
};

// Here "HideComponent" means ACTION_HIDE_LISTED, which hides the parts in its own parentheses. The
// command of the same name in kCommands gives ACTION_HIDE_COMPONENT, which works on the command's
// targets.
constexpr ActionName kActionNames[] = {
    {"NoAction", KeyframeObj::ACTION_NONE},
    {"Activate", KeyframeObj::ACTION_ACTIVATE},
    {"Deactivate", KeyframeObj::ACTION_DEACTIVATE},
    {"Visible", KeyframeObj::ACTION_VISIBLE},
    {"Invisible", KeyframeObj::ACTION_INVISIBLE},
    {"HideComponent", KeyframeObj::ACTION_HIDE_LISTED},
    {"ShowComponent", KeyframeObj::ACTION_SHOW_LISTED},
    {"SelfDestruct", KeyframeObj::ACTION_SELF_DESTRUCT},
};

// Strips spaces, tabs, CR and LF from both ends. The result is a view into the same text, so it
// stays valid only while that text does.
std::string_view TrimKey(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Splits a list at the commas outside parentheses into trimmed items. False for unbalanced or
// nested parentheses, an empty item, or more than the item limit.
bool SplitList(std::string_view list, std::vector<std::string_view>& items, const char*& error) {
    items.clear();
    int depth = 0;
    std::size_t start = 0;
    // The loop runs one step past the end and treats the end as a comma, so the last item is
    // flushed like the others. "a, b(c,d)" gives "a" and "b(c,d)", because the comma inside the
    // parentheses sits at depth 1.
    for (std::size_t i = 0; i <= list.size(); ++i) {
        const char c = i < list.size() ? list[i] : ',';
        if (c == '(') {
            if (++depth > 1) {
                error = "nested parentheses";
                return false;
            }
        } else if (c == ')') {
            if (--depth < 0) {
                error = "unbalanced parentheses";
                return false;
            }
        } else if (c == ',' && depth == 0) {
            // Two commas in a row fail here, as in "a,,b". So does an empty list, since "" yields
            // one empty item at the end.
            const std::string_view item = TrimKey(list.substr(start, i - start));
            if (item.empty()) {
                error = "an empty list item";
                return false;
            }
            // The check comes before the push, so at most kMaxListItems items are kept.
            if (items.size() >= KeyframeObj::kMaxListItems) {
                error = "too long a list";
                return false;
            }
            items.push_back(item);
            start = i + 1;
        }
    }
    // "a(b" ends at depth 1 and is rejected here.
    if (depth != 0) {
        error = "unbalanced parentheses";
        return false;
    }
    return true;
}

// "Name" or "Name(inner)": the trimmed name and the inner text (empty without parentheses).
bool SplitItem(std::string_view item, std::string_view& name, std::string_view& inner, bool& hasInner,
               const char*& error) {
    // SplitList has already limited the nesting to one level. "Hull(12.5)" gives the name "Hull"
    // and the inner text "12.5".
    const std::size_t open = item.find('(');
    hasInner = open != std::string_view::npos;
    if (!hasInner) {
        name = TrimKey(item);
        inner = {};
    } else {
        // The item was trimmed by SplitList, so "a(b)c" fails here but "a(b)  " does not.
        if (item.back() != ')') {
            error = "text after a closing parenthesis";
            return false;
        }
        name = TrimKey(item.substr(0, open));
        inner = TrimKey(item.substr(open + 1, item.size() - open - 2));
    }
    if (name.empty() || name.size() > KeyframeObj::kMaxNameLength) {
        error = "a missing or too long name";
        return false;
    }
    return true;
}

// The whole trimmed text must be consumed, so "12x" and "" fail. std::from_chars takes no leading
// '+', and it reports an out-of-range value as an error.
bool ReadInt(std::string_view text, std::int32_t& out) {
    text = TrimKey(text);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc{} && end == text.data() + text.size() && !text.empty();
}

// std::from_chars accepts "inf" and "nan", so isfinite rejects them afterward.
bool ReadFloat(std::string_view text, float& out) {
    text = TrimKey(text);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc{} && end == text.data() + text.size() && !text.empty() && std::isfinite(out);
}

// Only the root's own controllers are searched, not those of its children. The walk stops after
// 256 controllers. Returns null when there is no root.
SgKeyframeController* FirstKeyframeController(const SgNode* root) {
    int guard = 0;
    for (SgTimeController* controller = root != nullptr ? root->GetControllers() : nullptr;
         controller != nullptr && guard < 256; controller = controller->GetNext(), ++guard) {
        if (auto* keyframes = SgDynamicCast<SgKeyframeController>(controller)) {
            return keyframes;
        }
    }
    return nullptr;
}

// Used before SetVelocity, so a NaN or infinite estimate leaves the current velocity unchanged.
bool IsFinite(const SgVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// --- Text keys ---

void KeyframeObj::AddCommand(const char* text, float time) {
    // A null or empty key is ignored and not traced.
    if (text == nullptr || *text == '\0') {
        return;
    }
    const char* error = nullptr;
    std::unique_ptr<CommandInfo> command = ParseCommand(text, time, error);
    // A null result with no error means the key was not a command at all, and it is not traced.
    if (command == nullptr) {
        if (error != nullptr) {
            TGTRACE(TGTRACE_GAME_GENERAL, "KeyframeObj %s: text key at %g makes no command: %s\n",
                    GetName().GetNarrow(), static_cast<double>(time), error);
        }
        return;
    }
    // The limit is checked after parsing. A SpecialTarget or Multiplier key past the limit has
    // therefore already applied its settings.
    if (commands_.size() >= kMaxCommands) {
        TGTRACE(TGTRACE_GAME_GENERAL, "KeyframeObj %s: more than %zu commands, the rest are skipped\n",
                GetName().GetNarrow(), kMaxCommands);
        return;
    }
    // Update runs the commands in this order of addition.
    commands_.push_back(std::move(command));
}

std::unique_ptr<KeyframeObj::CommandInfo> KeyframeObj::ParseCommand(std::string_view text, float time,
                                                                    const char*& error) {
    // The length is checked before trimming, so surrounding blanks count toward it.
    if (text.size() > kMaxTextLength) {
        error = "too long a text";
        return nullptr;
    }
    if (!std::isfinite(time)) {
        error = "a time that is not a number";
        return nullptr;
    }
    text = TrimKey(text);
    // The longest command name the text begins with.
    std::int32_t kind = -1;
    std::size_t nameLength = 0;
    for (std::int32_t row = 0; row < COMMAND_KINDS; ++row) {
        const std::string_view name = kCommands[row].name;
        if (name.size() > nameLength && platform::StartsWithIgnoringAsciiCase(text, name)) {
            kind = row;
            nameLength = name.size();
        }
    }
    if (kind < 0) {
        // The text matched no command, so error stays null.
        return nullptr;  // not a command: other text keys are the animation's own
    }
    const CommandRow& row = kCommands[kind];
    auto command = std::make_unique<CommandInfo>();
    command->kind = kind;
    command->mode = row.mode;
    command->time = time;
    command->rearm = row.rearm;
    command->local = row.local;

    // For "PlaySound = Boom" the rest is "= Boom" and becomes "Boom" once the '=' is skipped.
    std::string_view rest = TrimKey(text.substr(nameLength));
    const bool hasArguments = !rest.empty();
    if (hasArguments) {
        if (rest.front() != '=') {
            error = "no \"=\" after the command name";
            return nullptr;
        }
        rest = TrimKey(rest.substr(1));
    }
    // Only these kinds may appear bare, as in "StartFire" or "EndMission".
    const bool argumentsOptional = kind == START_FIRE || kind == STOP_FIRE || kind == VISIBLE || kind == INVISIBLE ||
                                   kind == SET_DESTRUCTIBLE || kind == SET_INDESTRUCTIBLE || kind == END_MISSION;
    if (!hasArguments && !argumentsOptional) {
        error = "no \"=\" and arguments";
        return nullptr;
    }
    // "StartFire=" and "StopFire=" may have an empty list; their targets then stay empty, which
    // SetFiringOf takes to mean every part. Other kinds need something after the '='.
    if (hasArguments && rest.empty() && kind != START_FIRE && kind != STOP_FIRE) {
        error = "an empty argument list";
        return nullptr;
    }

    switch (kind) {
        case START_FIRE:
        case STOP_FIRE:
        case DESTROY_COMPONENT:
        case HIDE_COMPONENT:
            // Unknown part names are only traced and skipped. A list naming no known part
            // therefore also leaves the targets empty.
            if (!rest.empty() && !ParseComponentItems(rest, command->targets, error)) {
                return nullptr;
            }
            break;
        case SET_COMPONENT_HIT_POINTS:
            // Expects entries like "Hull(50), Wing(20)"; each part needs its hit points in
            // parentheses.
            if (!ParseHitPointEntries(rest, command->targets, error)) {
                return nullptr;
            }
            break;
        case TARGET:
            // Object names in the world, each optionally followed by a part, as in "Boss(Turret)".
            if (!ParseWorldTargets(rest, command->targets, error)) {
                return nullptr;
            }
            break;
        case PLAY_EFFECT:
        case PLAY_ANIMATION:
        case PLAY_SOUND:
        case SWAP_STARSPHERE:
            // The argument must be one name with no list or parenthesis characters.
            if (rest.size() > kMaxNameLength || rest.find_first_of("(),=") != std::string_view::npos) {
                error = "not one name";
                return nullptr;
            }
            command->name = std::string(rest);
            break;
        case SPECIAL_TARGET:
        // The form is "N" or "N(parts)" for SpecialTarget, and "kind, value" with an optional
        // "(parts)" for Multiplier. "2, 1.5(Hull)" gives the head "2, 1.5" and the part list
        // "Hull". Splitting at the comma then gives value 1.5 and number 2.
        case MULTIPLIER: {
            const std::size_t open = rest.find('(');
            std::string_view head = TrimKey(rest.substr(0, open));
            if (open != std::string_view::npos) {
                // Only one parenthesised list is allowed, and it must close the text.
                if (rest.back() != ')' || rest.find('(', open + 1) != std::string_view::npos) {
                    error = "unbalanced parentheses";
                    return nullptr;
                }
                if (!ParseComponentItems(rest.substr(open + 1, rest.size() - open - 2), command->targets, error)) {
                    return nullptr;
                }
            }
            float value = 0.0f;
            if (kind == MULTIPLIER) {
                const std::size_t comma = head.find(',');
                if (comma == std::string_view::npos || !ReadFloat(head.substr(comma + 1), value)) {
                    error = "no multiplier kind and value";
                    return nullptr;
                }
                head = head.substr(0, comma);
            }
            // A SpecialTarget group number must be positive; a Multiplier kind may be any integer.
            if (!ReadInt(head, command->number) || (kind == SPECIAL_TARGET && command->number <= 0)) {
                error = "no number";
                return nullptr;
            }
            // Both kinds act now, while the key is parsed, and not at the key's time. Their rows
            // carry no action, so the command they leave has none.
            WorldServices* world = GetWorld();
            if (kind == SPECIAL_TARGET) {
                // Each listed part (or the object itself) is one more live member of the group.
                if (command->targets.empty()) {
                    // With no parts listed, the object itself joins the group and is registered
                    // once.
                    SetSpecialTargetNumber(command->number);
                    if (world != nullptr) {
                        world->RegisterSpecialTarget(command->number);
                    }
                }
                for (const Target& target : command->targets) {
                    GetComponent(target.component)->SetSpecialTarget(command->number);
                    if (world != nullptr) {
                        world->RegisterSpecialTarget(command->number);
                    }
                }
            } else {
                if (world != nullptr) {
                    world->SetScoreMultiplierValue(command->number, value);
                }
                if (command->targets.empty()) {
                    SetScoreKey(command->number);
                }
                for (const Target& target : command->targets) {
                    GetComponent(target.component)->SetScoreKey(command->number);
                }
            }
            break;
        }
        case WHEN_DESTROYED:
        case IS_ALL_DESTROYED:
        case IS_NOT_ALL_DESTROYED: {
            // Targets, then "Action" "=" and the actions.
            std::size_t at = std::string_view::npos;
            for (std::size_t i = 0; i + 6 <= rest.size(); ++i) {
                if (platform::StartsWithIgnoringAsciiCase(rest.substr(i), "Action") &&
                    TrimKey(rest.substr(i + 6)).starts_with('=') &&
                    (i == 0 || rest[i - 1] == ' ' || rest[i - 1] == ',' || rest[i - 1] == ';' || rest[i - 1] == ')')) {
                    at = i;
                    break;
                }
            }
            if (at == std::string_view::npos) {
                error = "no \"Action=\"";
                return nullptr;
            }
            std::string_view targets = TrimKey(rest.substr(0, at));
            // Separators left before "Action" are dropped, as in "Boss; Action=...". SplitList
            // does not split at ';', so only trailing ones are removed.
            while (!targets.empty() && (targets.back() == ',' || targets.back() == ';')) {
                targets = TrimKey(targets.substr(0, targets.size() - 1));
            }
            std::string_view actions = TrimKey(rest.substr(at + 6));
            // Skips the '=' that the search above has confirmed.
            actions = TrimKey(actions.substr(1));
            if (actions.empty()) {
                error = "an empty action list";
                return nullptr;
            }
            // The targets may be empty. IsConditionMet then finds an all-destroyed condition met
            // at once and a not-all-destroyed condition never met.
            if ((!targets.empty() && !ParseWorldTargets(targets, command->targets, error)) ||
                !ParseActions(actions, command->actions, error)) {
                return nullptr;
            }
            break;
        }
        default:
            break;
    }
    // The row's own action is appended after any parsed actions. The condition rows have -1 here,
    // so they carry only their "Action=" list.
    if (row.action >= 0) {
        command->actions.push_back({row.action, {}});
    }
    return command;
}

// A target made here has objectId 0 (this object) and a part index from this object. Unknown names
// are traced and skipped, and the command still parses.
bool KeyframeObj::ParseComponentItems(std::string_view list, std::vector<Target>& targets, const char*& error) const {
    std::vector<std::string_view> items;
    if (!SplitList(list, items, error)) {
        return false;
    }
    for (const std::string_view item : items) {
        // Parentheses are not allowed inside a part name.
        if (item.size() > kMaxNameLength || item.find_first_of("()") != std::string_view::npos) {
            error = "a part name that is not a name";
            return false;
        }
        const std::string name(item);
        if (const Component* component = FindComponent(name.c_str())) {
            targets.push_back({0, GetComponentIndex(component), 0.0f});
        } else {
            TGTRACE(TGTRACE_GAME_GENERAL, "KeyframeObj %s: no part %s\n", GetName().GetNarrow(), name.c_str());
        }
    }
    return true;
}

// Unknown parts are skipped without a trace. Any finite value is accepted, negative ones included.
bool KeyframeObj::ParseHitPointEntries(std::string_view list, std::vector<Target>& targets, const char*& error) const {
    std::vector<std::string_view> items;
    if (!SplitList(list, items, error)) {
        return false;
    }
    for (const std::string_view item : items) {
        std::string_view name, inner;
        bool hasInner = false;
        float value = 0.0f;
        if (!SplitItem(item, name, inner, hasInner, error)) {
            return false;
        }
        if (!hasInner || !ReadFloat(inner, value)) {
            error = "a part without its hit points";
            return false;
        }
        const std::string key(name);
        if (const Component* component = FindComponent(key.c_str())) {
            targets.push_back({0, GetComponentIndex(component), value});
        }
    }
    return true;
}

// Objects that are not found are traced and skipped; without a world, every object is skipped. A
// target starts as the whole object (-1). The part is looked up only when the object is a
// ComponentObj; otherwise the target stays the whole object.
bool KeyframeObj::ParseWorldTargets(std::string_view list, std::vector<Target>& targets, const char*& error) const {
    std::vector<std::string_view> items;
    if (!SplitList(list, items, error)) {
        return false;
    }
    WorldServices* world = GetWorld();
    for (const std::string_view item : items) {
        std::string_view name, inner;
        bool hasInner = false;
        if (!SplitItem(item, name, inner, hasInner, error)) {
            return false;
        }
        const std::string objectName(name);
        BaseObj* object = world != nullptr ? world->FindObject(objectName.c_str()) : nullptr;
        if (object == nullptr) {
            TGTRACE(TGTRACE_GAME_GENERAL, "Object not found %s\n", objectName.c_str());
            continue;
        }
        Target target{object->GetObjectId(), -1, 0.0f};
        if (hasInner) {
            const std::string partName(inner);
            if (auto* armed = TGObjectCast<ComponentObj>(object)) {
                target.component = armed->GetComponentIndex(armed->FindComponent(partName.c_str()));
            }
        }
        targets.push_back(target);
    }
    return true;
}

// Unlike unknown parts, an unknown action name rejects the whole command.
bool KeyframeObj::ParseActions(std::string_view list, std::vector<ActionEntry>& actions, const char*& error) const {
    std::vector<std::string_view> items;
    if (!SplitList(list, items, error)) {
        return false;
    }
    for (const std::string_view item : items) {
        std::string_view name, inner;
        bool hasInner = false;
        if (!SplitItem(item, name, inner, hasInner, error)) {
            return false;
        }
        ActionEntry action;
        action.code = -1;
        for (const ActionName& known : kActionNames) {
            if (EqualsIgnoringAsciiCase(name, known.name)) {
                action.code = known.code;
            }
        }
        if (action.code < 0) {
            error = "an unknown action";
            return false;
        }
        // "HideComponent()" with empty parentheses parses with no parts.
        if (hasInner && !inner.empty() && !ParseComponentItems(inner, action.targets, error)) {
            return false;
        }
        actions.push_back(std::move(action));
    }
    return true;
}

// --- Running ---

void KeyframeObj::Reset() {
    // armed_ holds pointers to commands owned by commands_, so both are cleared together.
    ComponentObj::Reset();
    armed_.clear();
    commands_.clear();
    next_ = 0;
    velocity_ = {};
    hasPrevious_ = false;
}

// Remembers the velocity so that ComputeVelocity can keep it when it has no better estimate.
SgVector3 KeyframeObj::SetVelocity(const SgVector3& velocity) {
    velocity_ = velocity;
    return MovingObj::SetVelocity(velocity);
}

// Prefers the slope of the path segment at the controller's last position index. With keys at t=1
// (0,0,0) and t=3 (10,0,0), the velocity is (5,0,0). Without at least two keys, it falls back to
// the change in world position over the frame time.
void KeyframeObj::ComputeVelocity() {
    WorldServices* world = GetWorld();
    const SgNode* root = GetRootNode();
    const float dt = world != nullptr ? world->GetFrameTime() : 0.0f;
    // Written as !(dt > 0.0f) so that a NaN frame time is skipped too.
    if (root == nullptr || !(dt > 0.0f)) {
        return;
    }
    const SgKeyframeController* path = FirstKeyframeController(root);
    const SgKeyArray* keys = path != nullptr ? path->GetPositionKeys() : nullptr;
    SgVector3 velocity = velocity_;
    if (keys != nullptr && keys->GetCount() >= 2) {
        const std::uint32_t count = keys->GetCount();
        // The index is clamped so that one key always follows it. With count 4 and index 3, the
        // segment used is from key 2 to key 3.
        std::uint32_t i = std::min(path->GetLastPositionIndex(), count - 1);
        if (i + 1 >= count) {
            i = count - 2;
        }
        const auto& from = keys->At<PositionKey>(i);
        const auto& to = keys->At<PositionKey>(i + 1);
        const float span = to.time - from.time;
        // Two keys at one time keep the velocity the object had.
        if (span > 0.0f) {
            velocity = (to.value - from.value) * (1.0f / span);
        }
    } else if (hasPrevious_) {
        velocity = (root->GetWorldTranslation() - previousPosition_) * (1.0f / dt);
    }
    if (IsFinite(velocity)) {
        SetVelocity(velocity);
    }
}

void KeyframeObj::Update(float time) {
    // Runs before previousPosition_ is refreshed, so the fallback compares against last frame's
    // position.
    ComputeVelocity();
    if (const SgNode* root = GetRootNode()) {
        previousPosition_ = root->GetWorldTranslation();
        hasPrevious_ = true;
    }
    ComponentObj::Update(time);
    // A waiting command leaves the list once it has run.
    std::erase_if(armed_, [this](const CommandInfo* command) { return TryExecute(*command); });
    // Commands run in the order they were added. next_ stops at the first command not yet due, so
    // a later entry with an earlier time waits behind it.
    while (next_ < commands_.size() && commands_[next_]->time <= time) {
        const CommandInfo& command = *commands_[next_];
        ++next_;
        // A failed command is kept only if its row allows it; any other failed command is dropped
        // for good.
        if (!TryExecute(command) && command.rearm) {
            armed_.push_back(&command);
        }
    }
}

// objectId 0 means this object. An object that can no longer be found counts as destroyed.
bool KeyframeObj::IsTargetDestroyed(const Target& target) const {
    const BaseObj* object = target.objectId == 0 ? this : TGObjectCast<BaseObj>(FindObjectById(target.objectId));
    if (object == nullptr) {
        return true;
    }
    // Component -1 means the whole object, which also counts once it is removed.
    if (target.component < 0) {
        return object->IsDestroyed() || object->IsRemoved();
    }
    const auto* armed = TGObjectCast<ComponentObj>(const_cast<BaseObj*>(object));
    const Component* component = armed != nullptr ? armed->GetComponent(target.component) : nullptr;
    // A missing part, or an object that is not a ComponentObj, counts as destroyed.
    return component == nullptr || component->IsDestroyed();
}

bool KeyframeObj::IsConditionMet(const CommandInfo& command) const {
    switch (command.mode) {
        case CONDITION_ALL_DESTROYED:
            return std::all_of(command.targets.begin(), command.targets.end(),
                               [this](const Target& target) { return IsTargetDestroyed(target); });
        case CONDITION_NOT_ALL_DESTROYED:
            return std::any_of(command.targets.begin(), command.targets.end(),
                               [this](const Target& target) { return !IsTargetDestroyed(target); });
        default:
            return true;
    }
}

// Conditional commands without their row's last flag set return false while the world disallows
// local spawning, so a waiting WhenDestroyed stays in armed_. This check is skipped when there is
// no world, and the key's time is used instead of world time.
bool KeyframeObj::TryExecute(const CommandInfo& command) {
    WorldServices* world = GetWorld();
    if (command.mode != CONDITION_NONE && !command.local && world != nullptr && !world->IsLocalSpawnAllowed()) {
        return false;
    }
    if (!IsConditionMet(command)) {
        return false;
    }
    Execute(command, world != nullptr ? world->GetTime() : command.time);
    return true;
}

// Returns how many actions ran; "NoAction" entries are skipped and not counted.
std::int32_t KeyframeObj::Execute(const CommandInfo& command, float time) {
    std::int32_t ran = 0;
    for (const ActionEntry& action : command.actions) {
        if (action.code != ACTION_NONE) {
            RunAction(action, command, time);
            ++ran;
        }
    }
    return ran;
}

// The index is a position in commands_ by order of addition. Conditions and the spawn check are
// bypassed.
bool KeyframeObj::RunCommandAt(std::int32_t index, float time) {
    if (index < 0 || static_cast<std::size_t>(index) >= commands_.size()) {
        TGTRACE(TGTRACE_GAME_GENERAL, "KeyframeObj %s: no command %d to run\n", GetName().GetNarrow(), index);
        return false;
    }
    Execute(*commands_[static_cast<std::size_t>(index)], time);
    return true;
}

// The integer in the event is the command index. Events of other kinds are only passed on, and
// every event reaches the next handler.
void KeyframeObj::HandleDelayedCommand(TGEvent* event) {
    if (const auto* number = TGObjectCast<TGIntEvent>(event)) {
        const WorldServices* world = GetWorld();
        RunCommandAt(number->GetValue(), world != nullptr ? world->GetTime() : 0.0f);
    }
    CallNextHandler(event);
}

TGEventHandlerTable& KeyframeObj::ClassHandlerTable() {
    // Created on first use and chained to the base class's table.
    static TGEventHandlerTable table(&TGEventHandlerObject::ClassHandlerTable());
    return table;
}

// The by-name entry is added only when the event has no chain yet, so repeated calls do not add it
// twice. The result reflects only the function registration.
bool KeyframeObj::RegisterHandlers() {
    const bool ok =
        RegisterHandlerFunction(&TGMemberHandler<&KeyframeObj::HandleDelayedCommand>, kDelayedCommandHandlerName);
    if (ClassHandlerTable().FindChain(EVENT_DELAYED_COMMAND) == nullptr) {
        ClassHandlerTable().AddHandlerByName(EVENT_DELAYED_COMMAND, kDelayedCommandHandlerName);
    }
    return ok;
}

// Hides or shows a part by app-culling its node; parts without a node are skipped.
void KeyframeObj::ShowComponents(const std::vector<Target>& targets, bool show) {
    for (const Target& target : targets) {
        if (const Component* component = GetComponent(target.component); component != nullptr && component->GetNode()) {
            component->GetNode()->SetAppCulled(!show);
        }
    }
}

// An empty target list means every part. The object-wide firing flag is set either way.
void KeyframeObj::SetFiringOf(const std::vector<Target>& targets, bool firing) {
    if (targets.empty()) {
        for (std::int32_t i = 0; i < GetComponentCount(); ++i) {
            GetComponent(i)->SetFlag(Component::FLAG_FIRING, firing);
        }
    }
    for (const Target& target : targets) {
        if (Component* component = GetComponent(target.component)) {
            component->SetFlag(Component::FLAG_FIRING, firing);
        }
    }
    SetFiring(firing);
}

// Depth first through the whole subtree, restarting each particle system controller at the given
// time. At most 256 controllers are visited per node.
void KeyframeObj::RestartParticles(SgNode& node, float time) {
    int guard = 0;
    for (SgTimeController* controller = node.GetControllers(); controller != nullptr && guard < 256;
         controller = controller->GetNext(), ++guard) {
        if (SgDynamicCast<SgParticleSystemController>(controller) != nullptr) {
            controller->Start(time);
        }
    }
    for (std::uint32_t i = 0; i < node.GetArrayCount(); ++i) {
        if (auto* child = SgDynamicCast<SgNode>(node.GetAt(i))) {
            RestartParticles(*child, time);
        }
    }
}

void KeyframeObj::RunAction(const ActionEntry& action, const CommandInfo& command, float time) {
    WorldServices* world = GetWorld();
    SgNode* root = GetRootNode();
    const ObjStats* type = GetStats();
    // Uses the type's hit points when a type exists and they are non-negative, otherwise the
    // current life. A type with -1 and a life of 40 gives 40.
    const float typeHitPoints = type != nullptr && type->hitPoints >= 0.0f ? type->hitPoints : GetLife();
    switch (action.code) {
        case ACTION_ACTIVATE:
            if (SgKeyframeController* path = FirstKeyframeController(root)) {
                // The path restarts from the current world time.
                path->Start(world != nullptr ? world->GetTime() : time);
            }
            SetActive(true);
            break;
        case ACTION_DEACTIVATE:
            if (SgKeyframeController* path = FirstKeyframeController(root)) {
                path->Stop();
            }
            break;
        case ACTION_VISIBLE:
            SetActive(true);
            if (root != nullptr) {
                RestartParticles(*root, time);
            }
            break;
        case ACTION_INVISIBLE:
            SetActive(false);
            break;
        case ACTION_START_FIRE:
        case ACTION_STOP_FIRE:
            SetFiringOf(command.targets, action.code == ACTION_START_FIRE);
            break;
        case ACTION_TARGET:
            if (!command.targets.empty()) {
                // Only the first target is linked. When no target was found at parse time, the
                // link is unchanged.
                SetLinkedObjectId(command.targets.front().objectId);
            }
            break;
        case ACTION_PLAY_EFFECT:
            if (world != nullptr && world->GetEffectLibrary() != nullptr) {
                // The effect plays on the root node with no offset.
                world->GetEffectLibrary()->PlayEffect(command.name.c_str(), root, SgVector3{}, world, true, GetRadius(),
                                                      nullptr);
            }
            break;
        case ACTION_HIDE_LISTED:
        case ACTION_SHOW_LISTED:
            // Listed actions act on their own parts, not on the command's targets.
            ShowComponents(action.targets, action.code == ACTION_SHOW_LISTED);
            break;
        case ACTION_HIDE_COMPONENT:
            ShowComponents(command.targets, false);
            break;
        case ACTION_PLAY_ANIMATION:
            if (world != nullptr && world->GetAnimationLibrary() != nullptr) {
                world->GetAnimationLibrary()->PlayAnimation(this, command.name.c_str(), false);
                if (GetModel() != nullptr) {
                    GetModel()->Update(world->GetTime(), true);
                }
            }
            break;
        case ACTION_DESTROY_COMPONENT:
            for (const Target& target : command.targets) {
                DestroyComponent(target.component, nullptr, nullptr, false);
            }
            break;
        case ACTION_SET_HIT_POINTS:
            for (const Target& target : command.targets) {
                if (Component* component = GetComponent(target.component);
                    component != nullptr && component->SetHitPoints(target.value)) {
                    SetRemainingComponents(GetRemainingComponents() + 1);
                }
            }
            break;
        case ACTION_SET_DESTRUCTIBLE:
            SetDestructibility(DESTRUCTIBLE);
            // Life is refilled to typeHitPoints whenever the destructibility is changed.
            SetLife(typeHitPoints);
            break;
        case ACTION_SWAP_STARSPHERE:
            if (world != nullptr) {
                world->SwapSkyBox(command.name.c_str());
            }
            break;
        case ACTION_END_MISSION:
            if (world != nullptr) {
                world->EndMission();
            }
            break;
        case ACTION_PLAY_SOUND:
            if (world != nullptr) {
                world->PlayNamedSound(command.name.c_str());
            }
            break;
        case ACTION_SELF_DESTRUCT:
            SetDestructibility(DESTRUCTIBLE);
            // The object is made destructible first, then takes one point more than typeHitPoints.
            // For 100 hit points that is 101 damage.
            TakeDamage(typeHitPoints + 1.0f, nullptr, 0);
            break;
        case ACTION_SET_INDESTRUCTIBLE:
            SetDestructibility(DAMAGEABLE);
            SetLife(typeHitPoints);
            break;
        default:
            break;
    }
}

void KeyframeObj::Destroy(BaseObj* killer, std::int32_t kind) {
    // Returning here keeps the base Destroy and the release below from running twice for one
    // object.
    if (IsDestroyed()) {
        return;
    }
    ComponentObj::Destroy(killer, kind);
    WorldServices* world = GetWorld();
    const ObjStats* type = GetStats();
    const SgNode* root = GetRootNode();
    // Batteries are released only where the world allows local spawning, for an ENEMY type, at the
    // root's world position.
    if (world == nullptr || type == nullptr || root == nullptr || !world->IsLocalSpawnAllowed() ||
        type->side != ENEMY) {
        return;
    }
    ReleaseBatteries(root->GetWorldTranslation(), killer, true, type->releaseMorv);
}
