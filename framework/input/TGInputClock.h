#pragma once
// TGInputClock: the time that the key repeat and the pointer glide read. This one follows the
// platform's performance counter, so that both advance with real time (tests step the counter);
// the application may install one that reads its own frame clock instead.

class TGInputClock {
public:
    TGInputClock() = default;
    virtual ~TGInputClock() = default;
    TGInputClock(const TGInputClock&) = delete;
    TGInputClock& operator=(const TGInputClock&) = delete;

    // Seconds of a clock that grows with real time; only differences matter.
    virtual double GetSeconds();
    // Seconds since the previous call, 0 on the first and when the clock went back: the time of
    // one frame, taken once per frame.
    virtual double TakeFrameStep();

private:
    double lastStep_ = -1.0;
};
