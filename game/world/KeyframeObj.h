#pragma once
// KeyframeObj: a world object moved by the keyframe animation of its scene and scripted by the
// text keys of that animation, which the world hands over as timed commands.

#include <string>
#include <vector>

#include "game/world/ComponentObj.h"

class KeyframeObj : public ComponentObj {
public:
    static constexpr std::int32_t TYPE_ID = 0x8017;

    // One text key as handed over: its text and its time.
    struct TimedCommand {
        std::string text;
        float time = 0.0f;
    };

    explicit KeyframeObj(std::uint32_t objectId = 0) : ComponentObj(objectId) {}
    explicit KeyframeObj(ObjStats* stats) : ComponentObj(stats) {}

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || ComponentObj::IsA(typeId); }
    const char* GetClassName() const override { return "KeyframeObj"; }

    // Keeps the text key (an empty or null text is ignored), in the order handed over.
    void AddCommand(const char* text, float time) override;
    const std::vector<TimedCommand>& GetCommands() const { return commands_; }

private:
    std::vector<TimedCommand> commands_;
};
