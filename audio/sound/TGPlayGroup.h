#pragma once
// A named set of sounds with chances; playing the group plays one of them picked at random by
// chance. Groups are kept by name, compared without regard to case. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class SgNode;

class TGPlayGroup {
public:
    struct Entry {
        std::string soundName;
        float chance = 0.0f;
    };
    // A uniform number in [0, 1).
    using RandomSource = std::function<float()>;

    // The group of that name, created empty and entered when absent.
    static TGPlayGroup* GetOrCreate(const char* name);
    static TGPlayGroup* Find(const char* name);
    // Picks by chance, attaches the sound to the node when one is given and plays it: its play
    // handle, 0 when the group is unknown or empty, all chances are 0 or the sound is unknown.
    static std::uint32_t Play(const char* groupName, SgNode* node);
    static void DeleteAll();
    static std::size_t GetCount();
    // The framework's random stream unless a source is set (null puts it back).
    static void SetRandomSource(RandomSource source);

    // A null name, a name the group has (ignoring case) or a chance that is not above 0 is
    // ignored; otherwise the entry is appended and its chance added to the total.
    void AddEntry(const char* soundName, float chance);
    // The index of the entry that a uniform number r in [0, 1) picks; -1 when none.
    int Pick(float r) const;
    const std::string& GetName() const { return name_; }
    const std::vector<Entry>& GetEntries() const { return entries_; }
    float GetTotalChance() const { return total_; }

private:
    explicit TGPlayGroup(const char* name) : name_(name) {}

    std::string name_;
    std::vector<Entry> entries_;
    float total_ = 0.0f;
};
