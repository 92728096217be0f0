#pragma once
// VoiceAnimations: what a voice line asks of the mission's animation library, which lies above the
// sound library: its "Animation" file loaded under the line's text key for the talking head to
// play, and taken out again when the line goes. The mission flow implements it. Main thread only.

class VoiceAnimations {
public:
    virtual ~VoiceAnimations() = default;
    // Loads the animation file `file` under `key` (replacing one of that key); its length in
    // seconds, or a negative value when it does not load (nothing is added then).
    virtual float AddAnimation(const char* key, const char* file) = 0;
    // Takes the animation of `key` out and deletes it; nothing when there is none.
    virtual void RemoveAnimation(const char* key) = 0;
};
