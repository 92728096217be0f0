#pragma once
// What a timed program met on the machine besides its own work: the load, the cores it may use,
// and how long its threads waited for a core (the kernel's run-queue wait, read from the
// schedstat files of /proc). A wall-clock figure taken while the threads waited that long measures
// the machine, not the program, and its benchmark says so beside it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::bench {

// The machine's 1-minute load average; negative when it cannot be read.
double LoadAverage();
// The cores the calling process may run on (its affinity) and the machine's online cores.
int UsableCores();
int OnlineCores();
// "load 9.3 to 10.1 (1 minute) on 8 cores, 2 of them usable", with one value when both are equal
// and without the usable part when all are.
std::string DescribeLoad(double before, double after);
// The threads of the whole machine that run or wait to run at this moment (the load average's
// instant figure); negative when it cannot be read.
int RunnableThreads();

// A thread's nanoseconds on a core and in a run queue waiting for one.
struct CoreTimes {
    std::uint64_t running = 0;
    std::uint64_t waiting = 0;
};

// Reads one schedstat file ("/proc/<pid>/schedstat" is the process's first thread, readable until
// the process is reaped). Empty when it cannot be read.
std::optional<CoreTimes> ReadCoreTimes(const std::string& path);
// The same from a schedstat file kept open (read from its start each time).
std::optional<CoreTimes> ReadCoreTimes(int file);

// The threads of this process, read cheaply again and again: each thread's file stays open.
// Threads started after construction are not seen; one that has ended keeps its last times.
class ThreadCoreTimes {
public:
    // Opens the threads that run now, the calling thread first.
    ThreadCoreTimes();
    ~ThreadCoreTimes();
    ThreadCoreTimes(const ThreadCoreTimes&) = delete;
    ThreadCoreTimes& operator=(const ThreadCoreTimes&) = delete;

    // Fills `times` with one entry per open thread, the calling thread's first.
    void Read(std::vector<CoreTimes>& times);
    std::size_t GetCount() const { return files_.size(); }

private:
    std::vector<int> files_;
    std::vector<CoreTimes> last_;
};

// The time a stretch lost waiting for cores, from its threads' times before and after it (as
// ThreadCoreTimes reads them): the first thread's own wait plus the longest wait of another. The
// first thread waits on the others' work at most for the slowest of them, and they wait beside one
// another, so their waits are not added up. Nanoseconds.
std::uint64_t LostToWaiting(const std::vector<CoreTimes>& before, const std::vector<CoreTimes>& after);

}  // namespace halvorn::bench
