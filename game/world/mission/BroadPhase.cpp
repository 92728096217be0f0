/*
 * Implements the sweep-and-prune broad phase. An added object gets a table entry and waits in
 * pending_; Flush merges it into three sorted endpoint arrays and counts its first axis overlaps.
 * Each Update rewrites endpoint values from the policy's boxes and insertion-sorts every axis. A
 * lower end of one object passing an upper end of another moves their two-bit counter, and
 * reaching or leaving three adds or drops the pair. Entries store their endpoints' array
 * positions, so every reorder of an axis must be followed by WritePositions.
 */
#include "game/world/mission/BroadPhase.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/math/SgVector3.h"
#include "engine/core/scene/SgNode.h"
#include "game/world/objects/BaseObj.h"
#include "game/world/objects/StaticObj.h"

namespace {

// Counter number of the unordered pair of two different table indices.
std::uint64_t CounterNumber(std::uint32_t a, std::uint32_t b) {
    // Unordered, so (5, 2) and (2, 5) both give 5 · 4 / 2 + 2 = 12. Numbers fill 0, 1, 2, …
    // without gaps: (1,0)=0, (2,0)=1, (2,1)=2, (3,0)=3. Every caller passes two different indices.
    const std::uint64_t high = a > b ? a : b;
    const std::uint64_t low = a > b ? b : a;
    return high * (high - 1) / 2 + low;
}

// Bytes that hold the counters of `objects` table indices.
std::size_t CounterBytes(std::uint32_t objects) {
    // Four two-bit counters share a byte; 2048 objects have 2 096 128 counters in 524 032 bytes,
    // and fewer than two objects need none.
    const std::uint64_t counters = objects < 2 ? 0 : std::uint64_t{objects} * (objects - 1) / 2;
    return static_cast<std::size_t>((counters + 3) / 4);
}

// Distance from the coordinate to the interval [lo, hi], and 0 inside it; 5 against [1, 3] gives
// 2.
float AxisDistance(float coordinate, float lo, float hi) {
    if (coordinate < lo) {
        return lo - coordinate;
    }
    return coordinate > hi ? coordinate - hi : 0.0f;
}

}  // namespace

// The table starts with kInitialObjects free entries and counters sized for all of them, so early
// adds do not grow the counter bytes.
BroadPhase::BroadPhase(Policy& policy) : policy_(policy) {
    pairs_.reserve(kInitialPairCapacity);
    for (std::vector<Endpoint>& axis : axes_) {
        axis.reserve(kInitialEndpointCapacity);
    }
    table_.resize(kInitialObjects);
    counterObjects_ = kInitialObjects;
    counters_.assign(CounterBytes(counterObjects_), 0);
}

BroadPhase::~BroadPhase() { RemoveAll(); }

// Runs before any box value enters an axis, so every endpoint value compares with every other; a
// NaN compares false both ways and would break the sorting and the merge.
void BroadPhase::Sanitize(Box& box) {
    for (int axis = 0; axis < 3; ++axis) {
        if (!std::isfinite(box.lo[axis])) {
            box.lo[axis] = kBadCoordinate;
        }
        if (!std::isfinite(box.hi[axis])) {
            box.hi[axis] = kBadCoordinate;
        }
        if (box.lo[axis] > box.hi[axis]) {
            std::swap(box.lo[axis], box.hi[axis]);
        }
    }
}

// --- Adding and removing -------------------------------------------------------------------------

bool BroadPhase::Add(BaseObj& object) {
    // Already in: nothing changes, not even its place in the pending order.
    if (Contains(object)) {
        return true;
    }
    std::uint32_t index = 0;
    // Every step that may throw bad_alloc comes before the entry is filled and queued. A failure
    // therefore leaves the object absent from indexOf_ and its entry still free.
    try {
        index = TakeFreeEntry();
        EnsureCounters(index);
        // Merging a full queue first keeps pending_ at most kMaxPending long, so the reserve below
        // makes the later push_back allocation-free.
        if (pending_.size() >= kMaxPending) {
            Flush();
        }
        // Endpoints the axes will hold after the next flush, this object's two included; when they
        // exceed capacity, each axis is reserved kEndpointGrowth beyond its current size.
        const std::size_t endpoints = axes_[0].size() + 2 * pending_.size() + 2;
        if (endpoints > axes_[0].capacity()) {
            for (std::vector<Endpoint>& axis : axes_) {
                axis.reserve(axes_[0].size() + kEndpointGrowth);
            }
        }
        pending_.reserve(kMaxPending);
        // The last step that may throw; once the index is recorded, the rest cannot fail.
        indexOf_.emplace(&object, index);
    } catch (const std::bad_alloc&) {
        return false;
    }
    table_[index].object = &object;
    pending_.push_back(index);
    return true;
}

// Returns the lowest free entry at or after freeHint_, which Remove lowers to freed entries. With
// none free, the table grows by kObjectGrowth: 2048 full entries become 2560, and 2048 is
// returned.
std::uint32_t BroadPhase::TakeFreeEntry() {
    for (std::uint32_t i = freeHint_; i < table_.size(); ++i) {
        if (table_[i].object == nullptr) {
            freeHint_ = i;
            return i;
        }
    }
    const auto index = static_cast<std::uint32_t>(table_.size());
    table_.resize(table_.size() + kObjectGrowth);
    freeHint_ = index;
    return index;
}

// Grows in steps of kObjectGrowth until the index is covered, then rounds up to a multiple of
// four. Index 2048 against 2048 gives 2560, so counters_ grows to 2560 · 2559 / 2 / 4 = 818 880
// bytes.
void BroadPhase::EnsureCounters(std::uint32_t index) {
    if (index < counterObjects_) {
        return;
    }
    std::uint32_t objects = counterObjects_;
    while (objects <= index) {
        objects += kObjectGrowth;
    }
    objects = (objects + 3) / 4 * 4;
    // Counter numbers of lower indices do not change as the set grows, so the old bytes stay.
    counters_.resize(CounterBytes(objects), 0);
    counterObjects_ = objects;
}

void BroadPhase::Remove(BaseObj& object) {
    const auto found = indexOf_.find(&object);
    if (found == indexOf_.end()) {
        return;
    }
    const std::uint32_t index = found->second;
    // ProcessPairs walks a copy of pairs_, so the object is recorded there to have this frame's
    // remaining pairs that name it passed over.
    if (processing_) {
        removedWhileProcessing_.insert(&object);
    }
    // A pending object has no endpoints, pairs or counters yet, since Flush creates these; it only
    // leaves the queue.
    if (IsPending(index)) {
        std::erase(pending_, index);
    } else {
        RemoveFromAxes(index);
        // Walks from the back, so that swapping the last pair into slot i never skips a pair not
        // yet checked.
        for (std::size_t i = pairs_.size(); i-- > 0;) {
            if (pairs_[i].first == &object || pairs_[i].second == &object) {
                pairs_[i] = pairs_.back();
                pairs_.pop_back();
            }
        }
        ClearCounters(index);
    }
    // The entry becomes free, and the hint moves down to it so that TakeFreeEntry reuses it.
    table_[index] = Entry{};
    freeHint_ = std::min(freeHint_, index);
    indexOf_.erase(found);
}

bool BroadPhase::IsPending(std::uint32_t index) const {
    return std::find(pending_.begin(), pending_.end(), index) != pending_.end();
}

void BroadPhase::RemoveFromAxes(std::uint32_t index) {
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<Endpoint>& endpoints = axes_[axis];
        const std::uint32_t from = table_[index].lo[axis];
        // Drops both of the object's endpoints on this axis; the endpoints behind them shift down
        // by one or two places.
        std::erase_if(endpoints, [index](const Endpoint& e) { return e.index == index; });
        // Only the endpoints behind the object's lower end moved.
        for (std::uint32_t p = from; p < endpoints.size(); ++p) {
            Entry& entry = table_[endpoints[p].index];
            ((endpoints[p].flags & kLower) != 0 ? entry.lo : entry.hi)[axis] = p;
        }
    }
}

// Zeroes every counter of the index, so an object later given this entry starts with no overlaps;
// this takes one step per counted object, 2047 for 2048.
void BroadPhase::ClearCounters(std::uint32_t index) {
    for (std::uint32_t other = 0; other < counterObjects_; ++other) {
        if (other != index) {
            SetCounter(index, other, 0);
        }
    }
}

// Frees and zeroes the table and counters but keeps their sizes; when called inside ProcessPairs,
// it records each object as removed.
void BroadPhase::RemoveAll() {
    for (std::size_t i = pairs_.size(); i-- > 0;) {
        pairs_.pop_back();
    }
    for (std::vector<Endpoint>& axis : axes_) {
        axis.clear();
    }
    for (Entry& entry : table_) {
        if (entry.object != nullptr && processing_) {
            removedWhileProcessing_.insert(entry.object);
        }
        entry = Entry{};
    }
    std::fill(counters_.begin(), counters_.end(), std::uint8_t{0});
    pending_.clear();
    indexOf_.clear();
    freeHint_ = 0;
}

// --- Counters and pairs --------------------------------------------------------------------------

std::uint32_t BroadPhase::Counter(std::uint32_t a, std::uint32_t b) const {
    // Counter number 12 lives in byte 3 at bits 0–1, and number 13 at bits 2–3 of the same byte;
    // the result is always 0 to 3.
    const std::uint64_t number = CounterNumber(a, b);
    return (counters_[static_cast<std::size_t>(number / 4)] >> (2 * (number % 4))) & 3u;
}

void BroadPhase::SetCounter(std::uint32_t a, std::uint32_t b, std::uint32_t value) {
    const std::uint64_t number = CounterNumber(a, b);
    std::uint8_t& byte = counters_[static_cast<std::size_t>(number / 4)];
    // Only this pair's two bits change; a value above 3 keeps just its low two bits.
    const auto shift = static_cast<std::uint32_t>(2 * (number % 4));
    byte = static_cast<std::uint8_t>((byte & ~(3u << shift)) | ((value & 3u) << shift));
}

// Gives 0 for an object asked against itself, which has no counter.
std::uint32_t BroadPhase::GetOverlapCount(const BaseObj& a, const BaseObj& b) const {
    const auto first = indexOf_.find(&a);
    const auto second = indexOf_.find(&b);
    if (first == indexOf_.end() || second == indexOf_.end() || first->second == second->second) {
        return 0;
    }
    return Counter(first->second, second->second);
}

void BroadPhase::AddPair(BaseObj& a, BaseObj& b) {
    // Orders by object id so that Pair::first has the smaller id, whichever of the two finds the
    // pair.
    if (a.GetObjectId() < b.GetObjectId()) {
        pairs_.push_back({&a, &b});
    } else {
        pairs_.push_back({&b, &a});
    }
}

// Matches by object id in either order and removes only the first match from the back; the swap
// with the last pair reorders pairs_.
void BroadPhase::RemovePair(const BaseObj& a, const BaseObj& b) {
    const std::uint32_t idA = a.GetObjectId(), idB = b.GetObjectId();
    for (std::size_t i = pairs_.size(); i-- > 0;) {
        const std::uint32_t first = pairs_[i].first->GetObjectId(), second = pairs_[i].second->GetObjectId();
        if ((first == idA && second == idB) || (first == idB && second == idA)) {
            pairs_[i] = pairs_.back();
            pairs_.pop_back();
            return;
        }
    }
}

// --- Flush ---------------------------------------------------------------------------------------

void BroadPhase::Flush() {
    if (pending_.empty()) {
        return;
    }
    // Takes the whole queue, leaving pending_ empty for the next adds.
    const std::vector<std::uint32_t> added = std::move(pending_);
    pending_.clear();
    std::vector<Box> boxes;
    boxes.reserve(added.size());
    for (const std::uint32_t index : added) {
        // Each new box is asked of the policy once, sanitized, and used on all three axes.
        Box box = policy_.GetBox(*table_[index].object);
        Sanitize(box);
        boxes.push_back(box);
    }
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<Endpoint> endpoints;
        endpoints.reserve(2 * added.size());
        for (std::size_t k = 0; k < added.size(); ++k) {
            endpoints.push_back({boxes[k].lo[axis], kLower, added[k]});
            endpoints.push_back({boxes[k].hi[axis], 0, added[k]});
        }
        MergeIntoAxis(axis, endpoints);
    }
    // Marks this flush's entries, so that each pair of two new objects is counted and listed only
    // once below.
    std::vector<bool> isNew(table_.size(), false);
    for (const std::uint32_t index : added) {
        isNew[index] = true;
    }
    // On each axis, a new object overlaps another where each one's lower end stands before the
    // other's upper end; between two new objects the smaller index counts the pair.
    for (int axis = 0; axis < 3; ++axis) {
        for (const std::uint32_t index : added) {
            const Entry& mine = table_[index];
            for (std::uint32_t other = 0; other < table_.size(); ++other) {
                const Entry& theirs = table_[other];
                if (other == index || theirs.object == nullptr || (isNew[other] && other < index)) {
                    continue;
                }
                // Compares array positions, not values; because lower ends sort before upper ends
                // of equal value, boxes that only touch count as overlapping.
                if (theirs.lo[axis] < mine.hi[axis] && mine.lo[axis] < theirs.hi[axis]) {
                    SetCounter(index, other, Counter(index, other) + 1);
                }
            }
        }
    }
    for (const std::uint32_t index : added) {
        BaseObj& mine = *table_[index].object;
        for (std::uint32_t other = 0; other < table_.size(); ++other) {
            BaseObj* theirs = table_[other].object;
            // Only a counter of 3, overlap on all three axes, can make a pair.
            if (other == index || theirs == nullptr || Counter(index, other) != 3) {
                continue;
            }
            // A pair of two new objects is taken once, by the one with the larger object id.
            if (isNew[other] && theirs->GetObjectId() > mine.GetObjectId()) {
                continue;
            }
            // MayCollide decides here, once, whether the overlap becomes a listed pair.
            if (policy_.MayCollide(mine, *theirs)) {
                AddPair(mine, *theirs);
            }
        }
    }
}

// Sorts the new endpoints and merges them with the already sorted axis in one pass; existing
// values 1 and 4 with new 2 give 1, 2, 4. Every position is then written anew, since existing
// endpoints may have moved.
void BroadPhase::MergeIntoAxis(int axis, std::vector<Endpoint>& added) {
    // At equal values lower ends come first, so boxes that touch overlap.
    std::sort(added.begin(), added.end(), [](const Endpoint& a, const Endpoint& b) {
        if (a.value != b.value) {
            return a.value < b.value;
        }
        return (a.flags & kLower) > (b.flags & kLower);
    });
    std::vector<Endpoint>& endpoints = axes_[axis];
    std::vector<Endpoint> merged;
    // The merged array takes at least the old capacity, so swapping it in keeps the growth that
    // Add reserved.
    merged.reserve(std::max(endpoints.capacity(), endpoints.size() + added.size()));
    std::size_t old = 0, fresh = 0;
    while (old < endpoints.size() || fresh < added.size()) {
        bool takeNew = old == endpoints.size();
        if (!takeNew && fresh < added.size()) {
            const Endpoint& n = added[fresh];
            const Endpoint& o = endpoints[old];
            // A new lower end goes before existing ends of its value, a new upper end after them.
            takeNew = n.value < o.value || (n.value == o.value && (n.flags & kLower) != 0);
        }
        merged.push_back(takeNew ? added[fresh++] : endpoints[old++]);
    }
    endpoints.swap(merged);
    WritePositions(axis);
}

// Writes each endpoint's array position back into its entry's lo or hi by its kLower flag; every
// other method finds endpoints through these.
void BroadPhase::WritePositions(int axis) {
    const std::vector<Endpoint>& endpoints = axes_[axis];
    for (std::uint32_t p = 0; p < endpoints.size(); ++p) {
        Entry& entry = table_[endpoints[p].index];
        ((endpoints[p].flags & kLower) != 0 ? entry.lo : entry.hi)[axis] = p;
    }
}

// --- The frame -----------------------------------------------------------------------------------

void BroadPhase::Update() {
    // Pending objects join first, so their endpoints exist before values are rewritten through the
    // stored positions.
    Flush();
    for (Entry& entry : table_) {
        if (entry.object == nullptr) {
            continue;
        }
        Box box = policy_.GetBox(*entry.object);
        Sanitize(box);
        // Values change in place at their stored positions; each axis may be out of order until
        // SortAxis runs.
        for (int axis = 0; axis < 3; ++axis) {
            axes_[axis][entry.lo[axis]].value = box.lo[axis];
            axes_[axis][entry.hi[axis]].value = box.hi[axis];
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        SortAxis(axis);
    }
    ProcessPairs();
}

// Insertion sort is cheap when boxes moved little since the last frame, and it sees every single
// step past a neighbour, which is exactly where overlaps begin and end. An endpoint moving up is
// seen as its neighbours moving down past it.
void BroadPhase::SortAxis(int axis) {
    std::vector<Endpoint>& endpoints = axes_[axis];
    for (std::size_t i = 1; i < endpoints.size(); ++i) {
        const Endpoint moving = endpoints[i];
        std::size_t j = i;
        // Strict less leaves equal values in place, so touching boxes stay counted as overlapping.
        while (j > 0 && moving.value < endpoints[j - 1].value) {
            const Endpoint& passed = endpoints[j - 1];
            // Only a lower and an upper end of two different objects change their overlap; two
            // lower ends or two upper ends passing each other do not.
            if ((moving.flags & kLower) != (passed.flags & kLower) && moving.index != passed.index) {
                BaseObj& a = *table_[moving.index].object;
                BaseObj& b = *table_[passed.index].object;
                const std::uint32_t count = Counter(moving.index, passed.index);
                if ((moving.flags & kLower) != 0) {
                    // A lower end passing an upper end downward: the two now overlap on this axis.
                    SetCounter(moving.index, passed.index, count + 1);
                    if (count + 1 == 3 && policy_.MayCollide(a, b)) {
                        AddPair(a, b);
                    }
                } else if (count > 0) {
                    // An upper end passing a lower end downward means the two no longer overlap on
                    // this axis; the count > 0 test keeps the counter from going below zero.
                    SetCounter(moving.index, passed.index, count - 1);
                    // RemovePair is tried only where the pair could have been listed: all three
                    // axes overlapped and MayCollide holds.
                    if (count == 3 && policy_.MayCollide(a, b)) {
                        RemovePair(a, b);
                    }
                }
            }
            endpoints[j] = passed;
            --j;
        }
        endpoints[j] = moving;
    }
    // The sort moved endpoints, so the stored positions are rewritten before the next axis or
    // query uses them.
    WritePositions(axis);
}

void BroadPhase::ProcessPairs() {
    // The pairs' processing may add and remove objects: it works on a copy of the list, and a pair
    // naming an object that left meanwhile is passed over.
    const std::vector<Pair> pairs = pairs_;
    // While processing_ is set, Remove and RemoveAll record the objects they take out, and the
    // loop checks that record before each pair.
    processing_ = true;
    removedWhileProcessing_.clear();
    for (const Pair& pair : pairs) {
        if (removedWhileProcessing_.count(pair.first) != 0 || removedWhileProcessing_.count(pair.second) != 0) {
            continue;
        }
        policy_.ProcessPair(*pair.first, *pair.second);
    }
    processing_ = false;
    removedWhileProcessing_.clear();
}

// --- Sphere query --------------------------------------------------------------------------------

std::size_t BroadPhase::FindInSphere(BaseObj** out, std::size_t maximum, const SgVector3& point, float radius,
                                     bool skipStatic) const {
    // Nothing is written when there is no room or no output array.
    if (maximum < 1 || out == nullptr) {
        return 0;
    }
    const float coordinates[3] = {point.x, point.y, point.z};
    std::vector<std::uint8_t> hits(table_.size(), 0);
    // Counts, per object, the axes on which its box interval lies within radius of the point; a
    // radius of 0 or less passes no box, since AxisDistance is never negative.
    for (int axis = 0; axis < 3; ++axis) {
        const std::vector<Endpoint>& endpoints = axes_[axis];
        for (const Endpoint& e : endpoints) {
            // Each object is visited once per axis through its lower end, and its upper value is
            // found through the stored position.
            if ((e.flags & kLower) == 0) {
                continue;
            }
            const Entry& entry = table_[e.index];
            if (skipStatic && entry.object->IsA(StaticObj::TYPE_ID)) {
                continue;
            }
            const float hi = endpoints[entry.hi[axis]].value;
            if (AxisDistance(coordinates[axis], e.value, hi) < radius) {
                ++hits[e.index];
            }
        }
    }
    std::size_t written = 0;
    for (std::uint32_t index = 0; index < table_.size() && written < maximum; ++index) {
        // Only objects near on all three axes get the exact test; free and pending entries have 0
        // hits.
        if (hits[index] != 3) {
            continue;
        }
        BaseObj* object = table_[index].object;
        SgVector3 centre;
        if (const SgNode* root = object->GetRootNode()) {
            centre = root->GetWorldTranslation();
        } else {
            const Entry& entry = table_[index];
            centre = {(axes_[0][entry.lo[0]].value + axes_[0][entry.hi[0]].value) * 0.5f,
                      (axes_[1][entry.lo[1]].value + axes_[1][entry.hi[1]].value) * 0.5f,
                      (axes_[2][entry.lo[2]].value + axes_[2][entry.hi[2]].value) * 0.5f};
        }
        const float dx = centre.x - point.x, dy = centre.y - point.y, dz = centre.z - point.z;
        // The object is taken when its bounding sphere reaches the query sphere: a centre 10 away
        // with radius 3 and a query radius of 7 gives 10 − 3 = 7 ≤ 7.
        if (std::sqrt(dx * dx + dy * dy + dz * dz) - object->GetRadius() <= radius) {
            out[written++] = object;
        }
    }
    return written;
}
