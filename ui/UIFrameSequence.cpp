/*
 * Plays a list of frames one after another. AddFrame and Load fill two vectors that stay
 * index-aligned: frames_[i] is brought in over times_[i] seconds. PlayNow starts frame 0 with
 * FrameDone as its finished callback; each finish goes through Advance, which unhooks the finished
 * frame and brings in the next one with the same blocking flag. After the last frame, Finished
 * tells the scene and then runs the sequence's own callback. Play with a queueing mode hands the
 * sequence to the scene's sequence queue instead.
 */
#include "ui/UIFrameSequence.h"

#include "framework/data/TGDataReader.h"
#include "ui/TGScene.h"
#include "ui/UIFrame.h"

UIFrameSequence::UIFrameSequence(TGScene* scene) : scene_(scene) {}

void UIFrameSequence::SetName(const std::string& name) { name_ = name.substr(0, kMaxName); }

void UIFrameSequence::SetFinishedCallback(Callback callback, void* argument) {
    callback_ = callback;
    argument_ = argument;
}

bool UIFrameSequence::AddFrame(UIFrame* frame, float seconds) {
    // A null frame is refused, so a name that Load could not find counts as skipped rather than
    // leaving a null entry to play.
    if (frame == nullptr || frames_.size() >= kMaxFrames) {
        return false;
    }
    frames_.push_back(frame);
    times_.push_back(seconds);
    return true;
}

void UIFrameSequence::RemoveFrame(const UIFrame* frame) {
    // Walks backwards so that erasing index i never shifts an entry that is still to be checked.
    // Every occurrence is removed from both vectors at the same index.
    for (std::size_t i = frames_.size(); i-- > 0;) {
        if (frames_[i] == frame) {
            frames_.erase(frames_.begin() + static_cast<std::ptrdiff_t>(i));
            times_.erase(times_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

std::size_t UIFrameSequence::Load(TGDataReader& reader) {
    std::size_t skipped = 0;
    while (reader.EnterElement("Frame")) {
        const char* name = nullptr;
        UIFrame* frame = nullptr;
        // The frame stays null when the name is absent, there is no scene or the scene has no such
        // frame, and AddFrame then refuses it.
        if (reader.ReadString("FrameName", name) && name != nullptr && scene_ != nullptr) {
            frame = scene_->FindFrame(name);
        }
        float seconds = 0.0f;
        reader.ReadFloat("Time", seconds);
        // A frame past kMaxFrames is counted as skipped too.
        if (!AddFrame(frame, seconds)) {
            ++skipped;
        }
        reader.LeaveElement();
    }
    return skipped;
}

void UIFrameSequence::Play(bool blocking, int mode) {
    // 1 and 2 are the QUEUE and QUEUE_REPLACING modes; mode 2 asks the scene to replace. Any other
    // mode, or either queueing mode without a scene, plays at once.
    if (scene_ != nullptr && (mode == 1 || mode == 2)) {
        scene_->QueueSequence(this, blocking, mode == 2);
        return;
    }
    PlayNow(blocking);
}

void UIFrameSequence::PlayNow(bool blocking) {
    blocking_ = blocking;
    current_ = 0;
    if (frames_.empty()) {
        Finished();
        return;
    }
    // The callback is set before BringIn because a frame with no time finishes inside BringIn, and
    // without it the sequence would never advance.
    frames_[0]->SetFinishedCallback(&UIFrameSequence::FrameDone, this);
    frames_[0]->BringIn(times_[0], blocking_);
}

void UIFrameSequence::FrameDone(UIFrame* frame, void* sequence) {
    static_cast<UIFrameSequence*>(sequence)->Advance(frame);
}

void UIFrameSequence::Advance(UIFrame* finished) {
    if (finished != nullptr) {
        // Unhooked so that a later run of the same frame on its own does not advance this
        // sequence.
        finished->SetFinishedCallback(nullptr, nullptr);
    }
    ++current_;
    // With 3 frames, current_ goes 0, 1, 2, and reaching 3 ends the play.
    if (current_ < frames_.size()) {
        frames_[current_]->SetFinishedCallback(&UIFrameSequence::FrameDone, this);
        frames_[current_]->BringIn(times_[current_], blocking_);
        return;
    }
    Finished();
}

void UIFrameSequence::Finished() {
    // Both are read before the scene's queue moves on, and the callback is the last thing done, as
    // it is for frames.
    const Callback callback = callback_;
    void* const argument = argument_;
    if (scene_ != nullptr) {
        scene_->SequenceFinished(this);
    }
    if (callback != nullptr) {
        callback(this, argument);
    }
}
