#pragma once
// TGModule: a subsystem with a start-up, a per-frame step and a shut-down, kept in the program's
// one ordered list of modules over which the application runs its passes.

#include <cstdint>

// Main thread only. Modules are long-lived objects (globals of the program); the list does not
// own them. Each carries two flag bits, started and enabled, by which the passes filter.
class TGModule {
public:
    // Flag bits.
    enum : std::uint8_t {
        FLAG_STARTED = 0x1,
        FLAG_ENABLED = 0x2,
    };
    // Filter values of the walks: any module, modules whose bit is set, modules whose bit is clear.
    enum Filter : int { ANY = 0, SET = 1, CLEAR = 2 };

    using Operation = void (TGModule::*)();
    using OperationWithArg = void (TGModule::*)(std::int32_t);

    // Flags clear, not linked.
    TGModule() = default;
    TGModule(const TGModule&) = delete;
    TGModule& operator=(const TGModule&) = delete;

    // Leaves the list (RemoveFromList).
    virtual ~TGModule();

    // --- Life, in the order the passes call them ---
    // Every module supplies its own creation.
    virtual void Create(std::int32_t argument) = 0;
    // Sets the started bit.
    virtual void Start() { flags_ |= FLAG_STARTED; }
    // Called on every started module before any module's Stop.
    virtual void BeforeStop() {}
    // Clears the started bit.
    virtual void Stop() { flags_ &= static_cast<std::uint8_t>(~FLAG_STARTED); }
    // Every module supplies its own shut-down.
    virtual void Shutdown() = 0;

    // --- Per frame ---
    // Once per frame while started and enabled.
    virtual void OnIdle() {}
    // Sets the enabled bit.
    void Enable() { flags_ |= FLAG_ENABLED; }
    // Clears the enabled bit: the module keeps its state but gets no per-frame step.
    void Disable() { flags_ &= static_cast<std::uint8_t>(~FLAG_ENABLED); }

    // --- State and place in the list ---
    std::uint8_t GetFlags() const { return flags_; }
    bool IsStarted() const { return (flags_ & FLAG_STARTED) != 0; }
    bool IsEnabled() const { return (flags_ & FLAG_ENABLED) != 0; }
    TGModule* GetPrevious() const { return previous_; }
    TGModule* GetNext() const { return next_; }

    // --- The list ---
    static TGModule* GetHead();
    static TGModule* GetTail();
    // Appends the module at the tail. A null module is ignored, and so is one that is already in
    // the list; one that was removed may join again.
    static void AddToList(TGModule* module);
    // Unlinks the module when the list holds it (fixing the head or tail); otherwise nothing. The
    // module's own links are left as they were.
    static void RemoveFromList(TGModule* module);

    // Calls the operation on every module that passes both filters (started bit, enabled bit),
    // head to tail or tail to head. The next module is read after each call, so an operation
    // may append modules or remove the one it runs on.
    static void ForEachForward(Operation operation, Filter started, Filter enabled);
    static void ForEachBackward(Operation operation, Filter started, Filter enabled);
    static void ForEachForwardWithArg(OperationWithArg operation, std::int32_t argument, Filter started,
                                      Filter enabled);

    // --- The passes ---
    // Create(argument) on every module, head to tail.
    static void CreateAll(std::int32_t argument);
    // Start on every module not yet started, head to tail.
    static void StartAll();
    // OnIdle on every started and enabled module, head to tail.
    static void IdleAll();
    // Two walks tail to head over the started modules: BeforeStop on each, then Stop on each.
    static void StopAll();
    // Shutdown on every module, tail to head.
    static void ShutdownAll();

private:
    bool Passes(Filter started, Filter enabled) const;

    std::uint8_t flags_ = 0;
    TGModule* previous_ = nullptr;
    TGModule* next_ = nullptr;
};
