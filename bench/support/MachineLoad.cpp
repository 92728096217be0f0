/*
 * Reads how busy the machine and this process's threads are, for benchmark reports: the one-minute
 * load average, the runnable thread count, online and usable cores, and per-thread scheduler times
 * from "schedstat" files. ThreadCoreTimes opens the calling thread's file first, then those of the
 * other threads listed at that moment, and keeps them open so that each Read only rereads them.
 * LostToWaiting turns two such reads into time lost waiting for a core.
 */
#include "bench/support/MachineLoad.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace halvorn::bench {

namespace {

// "<running ns> <waiting ns> <time slices>\n"
std::optional<CoreTimes> ParseCoreTimes(const char* text) {
    unsigned long long running = 0;
    unsigned long long waiting = 0;
    // Only the first two fields are taken; text without two leading numbers gives no value.
    if (std::sscanf(text, "%llu %llu", &running, &waiting) != 2) {
        return std::nullopt;
    }
    return CoreTimes{running, waiting};
}

std::optional<CoreTimes> ReadOpenCoreTimes(int file) {
    char text[96] = {};
    // Reading at offset 0 rereads the same open file without seeking, so one descriptor serves
    // every Read; the last byte of the zeroed buffer stays as the terminator.
    const ssize_t length = ::pread(file, text, sizeof text - 1, 0);
    if (length <= 0) {
        return std::nullopt;
    }
    return ParseCoreTimes(text);
}

}  // namespace

double LoadAverage() {
    double load = -1.0;
    // Any count other than 1, failure included, gives -1, the value DescribeLoad treats as
    // unknown.
    return ::getloadavg(&load, 1) == 1 ? load : -1.0;
}

int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the cores in this process's affinity mask, falling back to the online count when that
    // call fails.
    return ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : OnlineCores();
}

// sysconf gives -1 on failure; the max keeps the count at least 1.
int OnlineCores() { return static_cast<int>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN))); }

std::string DescribeLoad(double before, double after) {
    char text[128];
    if (before < 0.0 || after < 0.0) {
        std::snprintf(text, sizeof text, "load unknown");
    } else if (std::abs(before - after) < 0.05) {
        std::snprintf(text, sizeof text, "load %.1f (1 minute)", before);
    } else {
        std::snprintf(text, sizeof text, "load %.1f to %.1f (1 minute)", before, after);
    }
    std::string described = text;
    const int online = OnlineCores();
    const int usable = UsableCores();
    std::snprintf(text, sizeof text, " on %d cores", online);
    described += text;
    // For example, 8 online cores with 4 in the mask add " on 8 cores, 4 of them usable".
    if (usable < online) {
        std::snprintf(text, sizeof text, ", %d of them usable", usable);
        described += text;
    }
    return described;
}

int RunnableThreads() {
    // "0.52 0.58 0.59 3/431 12345": the fourth field counts the runnable threads.
    const int file = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return -1;
    }
    char text[128] = {};
    const ssize_t length = ::read(file, text, sizeof text - 1);
    ::close(file);
    double load[3] = {};
    int runnable = -1;
    // The scan stops at '/', so "3/431" gives 3.
    if (length <= 0 || std::sscanf(text, "%lf %lf %lf %d/", &load[0], &load[1], &load[2], &runnable) != 4) {
        return -1;
    }
    return runnable;
}

std::optional<CoreTimes> ReadCoreTimes(const std::string& path) {
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return std::nullopt;
    }
    const std::optional<CoreTimes> times = ReadOpenCoreTimes(file);
    ::close(file);
    return times;
}

std::optional<CoreTimes> ReadCoreTimes(int file) { return ReadOpenCoreTimes(file); }

ThreadCoreTimes::ThreadCoreTimes() {
    const long self = ::syscall(SYS_gettid);
    const auto open = [this](const std::string& path) {
        if (const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); file >= 0) {
            files_.push_back(file);
        }
    };
    open("/proc/thread-self/schedstat");
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        // The calling thread is already open through thread-self; a thread that ends before it is
        // opened is left out.
        if (entry.path().filename().string() != std::to_string(self)) {
            open((entry.path() / "schedstat").string());
        }
    }
    last_.resize(files_.size());
}

ThreadCoreTimes::~ThreadCoreTimes() {
    for (const int file : files_) {
        ::close(file);
    }
}

void ThreadCoreTimes::Read(std::vector<CoreTimes>& times) {
    times.resize(files_.size());
    for (std::size_t i = 0; i < files_.size(); ++i) {
        // A failed read keeps the last good value (zero at first), so each index stays the same
        // thread across reads.
        if (const std::optional<CoreTimes> read = ReadOpenCoreTimes(files_[i])) {
            last_[i] = *read;
        }
        times[i] = last_[i];
    }
}

std::uint64_t LostToWaiting(const std::vector<CoreTimes>& before, const std::vector<CoreTimes>& after) {
    const std::size_t count = std::min(before.size(), after.size());
    const auto waited = [&](std::size_t i) {
        // Guards the unsigned subtraction against a smaller later value.
        return after[i].waiting > before[i].waiting ? after[i].waiting - before[i].waiting : 0;
    };
    if (count == 0) {
        return 0;
    }
    std::uint64_t longestOther = 0;
    for (std::size_t i = 1; i < count; ++i) {
        longestOther = std::max(longestOther, waited(i));
    }
    // The first file's wait counts in full, the others' only as their longest: waits of 5, 3 and 7
    // ns give 5 + 7 = 12.
    return waited(0) + longestOther;
}

}  // namespace halvorn::bench
