#pragma once
// SpecialTargets: the mission's special targets: live counts by target number, and the groups of
// numbers read from the world's special-target-groups file ("SpecialTargetGroups" holding
// "SpecialTargetGroup" elements of repeated "TargetNumber" values). Within a group the first
// number that still has live members stands for the whole group.

#include <cstdint>
#include <map>
#include <vector>

class TGDataReader;

// Main thread only.
class SpecialTargets {
public:
    // Limits on what a groups file may make.
    static constexpr std::size_t kMaxGroups = 1024;
    static constexpr std::size_t kMaxGroupSize = 1024;

    // Appends the groups of the file (a data name below the installation folder); false, with
    // nothing changed, when it does not open or has no "SpecialTargetGroups" element.
    bool Load(const char* fileName);
    // The same from a reader; groups beyond kMaxGroups and numbers beyond kMaxGroupSize are
    // skipped with a trace line.
    bool Read(TGDataReader& reader);
    // Empties the groups and the counts.
    void Clear();

    // One more live member of the number.
    void Register(std::int32_t number);
    // The first number of the group holding `number` whose count is above 0; the number itself
    // when no group holds it or every member is gone.
    std::int32_t Resolve(std::int32_t number) const;
    // Resolves the number and lowers its count. False when there was nothing to lower; `emptied`
    // tells whether the count reached 0, `resolved` which number was lowered.
    bool Lower(std::int32_t number, std::int32_t& resolved, bool& emptied);
    std::int32_t GetCount(std::int32_t number) const;

    const std::vector<std::vector<std::int32_t>>& GetGroups() const { return groups_; }

private:
    std::vector<std::vector<std::int32_t>> groups_;
    std::map<std::int32_t, std::int32_t> counts_;
};
