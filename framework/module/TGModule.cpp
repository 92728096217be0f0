/*
 * Keeps the program's one doubly linked module list in a single global head and tail pair and runs
 * every life pass as a filtered walk over it. Each walk asks Passes, which checks the started and
 * enabled bits through PassesFilter. Creation, start and idle walk head to tail, while stop and
 * shutdown walk tail to head, so modules are taken down in the reverse of their set-up order. A
 * module's destructor unlinks it.
 */
#include "framework/module/TGModule.h"

namespace {

// The list: constant-initialised, since modules are globals built before main.
struct ModuleList {
    TGModule* head = nullptr;
    TGModule* tail = nullptr;
};
constinit ModuleList g_list;

// ANY and any unknown value accept whatever the bit is. For example, a clear bit fails SET and
// passes CLEAR.
bool PassesFilter(bool bitSet, TGModule::Filter filter) {
    switch (filter) {
        case TGModule::SET:
            return bitSet;
        case TGModule::CLEAR:
            return !bitSet;
        default:
            return true;
    }
}

}  // namespace

TGModule::~TGModule() { RemoveFromList(this); }

TGModule* TGModule::GetHead() { return g_list.head; }

TGModule* TGModule::GetTail() { return g_list.tail; }

void TGModule::AddToList(TGModule* module) {
    if (module == nullptr) {
        return;
    }
    // Membership is looked up, not read from the module's links: a module that left the list
    // keeps its old links, and would otherwise never join again (a second application run).
    for (const TGModule* member = g_list.head; member != nullptr; member = member->next_) {
        if (member == module) {
            return;
        }
    }
    // The next link is reset because a module that rejoins still carries its stale links from its
    // last time in the list.
    module->previous_ = g_list.tail;
    module->next_ = nullptr;
    if (g_list.tail != nullptr) {
        g_list.tail->next_ = module;
    } else {
        g_list.head = module;
    }
    g_list.tail = module;
}

void TGModule::RemoveFromList(TGModule* module) {
    TGModule* found = g_list.head;
    // The module is first found by walking from the head. Its own links may be stale, so trusting
    // them for a module outside the list would rewrite the head, the tail or a neighbour.
    while (found != nullptr && found != module) {
        found = found->next_;
    }
    if (found == nullptr) {
        return;
    }
    if (found->previous_ != nullptr) {
        found->previous_->next_ = found->next_;
    } else {
        g_list.head = found->next_;
    }
    if (found->next_ != nullptr) {
        found->next_->previous_ = found->previous_;
    } else {
        g_list.tail = found->previous_;
    }
}

void TGModule::ForEachForward(Operation operation, Filter started, Filter enabled) {
    for (TGModule* module = g_list.head; module != nullptr; module = module->next_) {
        if (module->Passes(started, enabled)) {
            (module->*operation)();
        }
    }
}

void TGModule::ForEachBackward(Operation operation, Filter started, Filter enabled) {
    for (TGModule* module = g_list.tail; module != nullptr; module = module->previous_) {
        if (module->Passes(started, enabled)) {
            (module->*operation)();
        }
    }
}

void TGModule::ForEachForwardWithArg(OperationWithArg operation, std::int32_t argument, Filter started,
                                     Filter enabled) {
    for (TGModule* module = g_list.head; module != nullptr; module = module->next_) {
        if (module->Passes(started, enabled)) {
            (module->*operation)(argument);
        }
    }
}

void TGModule::CreateAll(std::int32_t argument) { ForEachForwardWithArg(&TGModule::Create, argument, ANY, ANY); }

// The CLEAR filter means a second StartAll skips modules that are already started.
void TGModule::StartAll() { ForEachForward(&TGModule::Start, CLEAR, ANY); }

void TGModule::IdleAll() { ForEachForward(&TGModule::OnIdle, SET, SET); }

// Two separate walks make every started module's BeforeStop run before any module's Stop.
void TGModule::StopAll() {
    ForEachBackward(&TGModule::BeforeStop, SET, ANY);
    ForEachBackward(&TGModule::Stop, SET, ANY);
}

// ANY on both bits, so modules that never started or are disabled still get their Shutdown.
void TGModule::ShutdownAll() { ForEachBackward(&TGModule::Shutdown, ANY, ANY); }

// Both bits must pass. In IdleAll (SET, SET), a started but disabled module gives true for started
// and false for enabled, so it is skipped.
bool TGModule::Passes(Filter started, Filter enabled) const {
    return PassesFilter(IsStarted(), started) && PassesFilter(IsEnabled(), enabled);
}
