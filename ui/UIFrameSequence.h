#pragma once
// UIFrameSequence: a list of frames of one layout, each with its time, played one after the other.

#include <cstdint>
#include <string>
#include <vector>

class TGDataReader;
class TGScene;
class UIFrame;

class UIFrameSequence {
public:
    // Called when the last frame has finished: the sequence and the argument given.
    using Callback = void (*)(UIFrameSequence* sequence, void* argument);
    static constexpr std::size_t kMaxName = 31;
    // Most frames one sequence holds; the rest of a longer list is skipped.
    static constexpr std::size_t kMaxFrames = 256;

    explicit UIFrameSequence(TGScene* scene);
    UIFrameSequence(const UIFrameSequence&) = delete;
    UIFrameSequence& operator=(const UIFrameSequence&) = delete;

    const std::string& GetName() const { return name_; }
    // Cut to kMaxName characters.
    void SetName(const std::string& name);
    TGScene* GetScene() const { return scene_; }
    void SetFinishedCallback(Callback callback, void* argument);
    std::size_t GetFrameCount() const { return frames_.size(); }
    UIFrame* GetFrame(std::size_t index) const { return index < frames_.size() ? frames_[index] : nullptr; }
    float GetTime(std::size_t index) const { return index < times_.size() ? times_[index] : 0.0f; }
    // The index of the frame being brought in.
    std::size_t GetCurrentIndex() const { return current_; }
    // False (nothing added) for null or past kMaxFrames.
    bool AddFrame(UIFrame* frame, float seconds);

    // Takes every entry of the frame out (a frame about to be freed).
    void RemoveFrame(const UIFrame* frame);

    // Every "Frame" child ("FrameName", "Time", 0 when absent); a name that is not a frame of the
    // scene is skipped. Returns how many were skipped.
    std::size_t Load(TGDataReader& reader);

    // NOW plays at once; QUEUE and QUEUE_REPLACING as for frames, on the scene's sequence queue.
    void Play(bool blocking, int mode);
    // Plays from the first frame: each frame is brought in with its time and the blocking flag,
    // the next one when it finishes. An empty sequence finishes at once.
    void PlayNow(bool blocking);

private:
    static void FrameDone(UIFrame* frame, void* sequence);
    void Advance(UIFrame* finished);
    // The end of a play: the scene's sequence queue moves on, then the callback runs.
    void Finished();

    std::vector<UIFrame*> frames_;
    std::vector<float> times_;
    std::size_t current_ = 0;
    TGScene* scene_;
    std::string name_;
    Callback callback_ = nullptr;
    void* argument_ = nullptr;
    bool blocking_ = true;
};
