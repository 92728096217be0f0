#pragma once
// BroadPhase: the collision broad phase of a mission world. It keeps the axis-aligned boxes of the
// world's objects sorted along the three axes (sweep and prune), counts for every pair of objects
// on how many axes their boxes overlap (two bits a pair), and keeps the list of pairs whose boxes
// overlap on all three axes and that may collide at all. Each frame it moves the boxes with their
// objects, brings the pair list up to date from the endpoints that passed each other, and hands
// every listed pair to its policy. It also answers which objects lie within a sphere.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class BaseObj;
class SgVector3;

// Main thread only. Objects are not owned; an object must leave (Remove) before it is deleted.
class BroadPhase {
public:
    // A box by its lower and upper corner, per axis (x, y, z).
    struct Box {
        float lo[3] = {0.0f, 0.0f, 0.0f};
        float hi[3] = {0.0f, 0.0f, 0.0f};
    };

    // Two objects whose boxes overlap; `first` has the smaller object id.
    struct Pair {
        BaseObj* first = nullptr;
        BaseObj* second = nullptr;
    };

    // What the broad phase asks of its owner: an object's box for this frame, whether two objects
    // may collide at all (asked when their boxes come to overlap or part), and what a listed pair
    // does each frame. A pair's processing may add and remove objects, also the pair's own.
    class Policy {
    public:
        virtual Box GetBox(BaseObj& object) = 0;
        virtual bool MayCollide(BaseObj& a, BaseObj& b) = 0;
        virtual void ProcessPair(BaseObj& a, BaseObj& b) = 0;

    protected:
        ~Policy() = default;
    };

    static constexpr std::uint32_t kInitialPairCapacity = 1024;
    static constexpr std::uint32_t kInitialEndpointCapacity = 4096;
    static constexpr std::uint32_t kEndpointGrowth = 1024;
    static constexpr std::uint32_t kInitialObjects = 2048;
    static constexpr std::uint32_t kObjectGrowth = 512;
    // Objects added since the last flush that wait to be merged into the axes together.
    static constexpr std::uint32_t kMaxPending = 32;
    // Stands for a box coordinate that is not a finite number.
    static constexpr float kBadCoordinate = -1e20f;

    explicit BroadPhase(Policy& policy);
    ~BroadPhase();
    BroadPhase(const BroadPhase&) = delete;
    BroadPhase& operator=(const BroadPhase&) = delete;

    // Takes the object in: it waits with up to 31 others and joins the axes at the next flush (the
    // 33rd add or the next Update). True when it is in (also when it was already); false, with
    // nothing changed, when memory runs out.
    bool Add(BaseObj& object);
    // Takes the object out of the pending list or the axes, drops its pairs and clears its
    // counters; nothing when it is not in. During the pair processing of Update it takes effect
    // at once too, and the pairs of that frame that name the object are passed over.
    void Remove(BaseObj& object);
    // Takes every object out.
    void RemoveAll();
    // The frame: flush, new boxes, the axes sorted again with the counters and the pair list kept
    // up to date, then every pair of a copy of the list to the policy.
    void Update();
    // Writes up to `maximum` objects within `radius` of `point` (their model root's distance less
    // their radius; objects without a model by their box's centre), in table order, and returns how
    // many. Static objects are passed over when asked. Objects still pending are not seen.
    std::size_t FindInSphere(BaseObj** out, std::size_t maximum, const SgVector3& point, float radius,
                             bool skipStatic) const;

    // A coordinate that is not a finite number becomes kBadCoordinate; then, per axis, a lower
    // value above the upper one is swapped with it.
    static void Sanitize(Box& box);

    // --- State, for the world and for tests ---
    const std::vector<Pair>& GetPairs() const { return pairs_; }
    bool Contains(const BaseObj& object) const { return indexOf_.count(&object) != 0; }
    std::uint32_t GetObjectCount() const { return static_cast<std::uint32_t>(indexOf_.size()); }
    std::uint32_t GetPendingCount() const { return static_cast<std::uint32_t>(pending_.size()); }
    // On how many axes the boxes of two objects in the broad phase overlap; 0 when either is not in.
    std::uint32_t GetOverlapCount(const BaseObj& a, const BaseObj& b) const;

private:
    struct Endpoint {
        float value = 0.0f;
        std::uint8_t flags = 0;   // kLower for the lower end of a box
        std::uint32_t index = 0;  // the object's entry in the table
    };
    struct Entry {
        BaseObj* object = nullptr;  // null: free
        // Where the object's lower and upper endpoints stand in each axis array.
        std::uint32_t lo[3] = {0, 0, 0};
        std::uint32_t hi[3] = {0, 0, 0};
    };
    static constexpr std::uint8_t kLower = 1;

    std::uint32_t TakeFreeEntry();
    void Flush();
    void MergeIntoAxis(int axis, std::vector<Endpoint>& added);
    void WritePositions(int axis);
    void SortAxis(int axis);
    void ProcessPairs();
    void EnsureCounters(std::uint32_t index);
    std::uint32_t Counter(std::uint32_t a, std::uint32_t b) const;
    void SetCounter(std::uint32_t a, std::uint32_t b, std::uint32_t value);
    void ClearCounters(std::uint32_t index);
    void AddPair(BaseObj& a, BaseObj& b);
    void RemovePair(const BaseObj& a, const BaseObj& b);
    void RemoveFromAxes(std::uint32_t index);
    bool IsPending(std::uint32_t index) const;

    Policy& policy_;
    std::vector<Pair> pairs_;
    std::vector<Endpoint> axes_[3];
    std::vector<Entry> table_;
    // Two bits for every pair of table indices i > j, at counter number i (i - 1) / 2 + j.
    std::vector<std::uint8_t> counters_;
    std::uint32_t counterObjects_ = 0;
    std::vector<std::uint32_t> pending_;
    std::unordered_map<const BaseObj*, std::uint32_t> indexOf_;
    std::uint32_t freeHint_ = 0;
    bool processing_ = false;
    std::unordered_set<const BaseObj*> removedWhileProcessing_;
};
