// The cost of posting one event and delivering it in a drain to one handler bound by name,
// against pushing and popping one pointer through a plain mutex-guarded queue.

#include <benchmark/benchmark.h>

#include <array>
#include <deque>
#include <mutex>

#include "bench/support/BenchRatio.h"
#include "framework/core/TGEventHandlerObject.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGEventModule.h"
#include "framework/core/TGHandlerEntry.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/core/TGIntEvent.h"

namespace {

constexpr std::int32_t kEventId = 0x4000;

class Counter : public TGEventHandlerObject {
public:
    void OnEvent(TGEvent* event) { sum_ += static_cast<TGIntEvent*>(event)->GetValue(); }
    std::int64_t Sum() const { return sum_; }

private:
    std::int64_t sum_ = 0;
};

void BM_PostAndDrainOneEvent(benchmark::State& state) {
    TGEventModule module;
    module.Create(0);
    RegisterHandlerFunction(&TGMemberHandler<&Counter::OnEvent>, "Counter::OnEvent");
    TGEventManager& manager = TGEventManager::Instance();
    Counter counter;
    manager.GetHandlerMap().AddHandler(kEventId, &counter, "Counter::OnEvent", true, TGHandlerEntry::AnyObject());
    // One event, kept alive by a use of the benchmark's own, goes round for every iteration.
    auto* event = new TGIntEvent();
    event->SetEventId(kEventId);
    event->SetValue(1);
    event->AddUse();
    for (auto _ : state) {
        manager.PostEvent(event);
        manager.ProcessEvents();
    }
    benchmark::DoNotOptimize(counter.Sum());
    event->Release();
    manager.EmptyTypeMap();
}

void BM_MutexQueuePushPop(benchmark::State& state) {
    std::mutex mutex;
    std::deque<void*> queue;
    int item = 1;
    std::int64_t sum = 0;
    for (auto _ : state) {
        {
            const std::lock_guard lock(mutex);
            queue.push_back(&item);
        }
        void* popped = nullptr;
        {
            const std::lock_guard lock(mutex);
            popped = queue.front();
            queue.pop_front();
        }
        sum += *static_cast<int*>(popped);
        benchmark::DoNotOptimize(popped);
    }
    benchmark::DoNotOptimize(sum);
}

BENCHMARK(BM_PostAndDrainOneEvent);
BENCHMARK(BM_MutexQueuePushPop);

}  // namespace

int main(int argc, char** argv) {
    constexpr std::array<halvorn::bench::RatioPair, 1> pairs{{
        {"BM_PostAndDrainOneEvent", "BM_MutexQueuePushPop", halvorn::bench::AtMost(3.0)},
    }};
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
}
