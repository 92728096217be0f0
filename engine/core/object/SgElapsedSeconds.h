#pragma once
// The engine clock: seconds from the performance counter.

// Seconds since the first call. The first call latches the counter and returns exactly 0; later
// calls grow with the counter (the frequency is asked on every call). Without a performance
// counter (frequency 0) the result stays 0. Not guarded: the clock is used from the main thread.
double SgElapsedSeconds();
