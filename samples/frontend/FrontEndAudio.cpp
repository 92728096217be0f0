/*
 * Synthesises the front end's music loops and interface sounds as lists of notes, renders them to
 * 22050 Hz mono 16-bit PCM, and wraps each in a WAV file. Loop lays an arpeggio and a bass line
 * over two bars, and Render mixes the notes with an envelope into samples. Wav pairs the bytes
 * with the play name and data name, which the XML writers then list.
 */
#include "samples/frontend/FrontEndAudio.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "samples/SoundSamples.h"
#include "samples/frontend/XmlWriter.h"

namespace halvorn::samples::frontend {

namespace {

constexpr std::uint32_t kRate = 22050;

struct Note {
    float start;     // seconds
    float duration;  // seconds
    float frequency;
    float level;  // 0..1
};

// The frequency of a note `semitones` above A 220.
float Pitch(int semitones) { return 220.0f * std::pow(2.0f, static_cast<float>(semitones) / 12.0f); }

// Sums the notes: a tone with two soft overtones under a quick attack and an exponential decay.
std::vector<std::int16_t> Render(const std::vector<Note>& notes, float seconds) {
    const std::size_t frames = static_cast<std::size_t>(seconds * kRate);
    std::vector<float> mix(frames, 0.0f);
    for (const Note& note : notes) {
        const std::size_t first = static_cast<std::size_t>(note.start * kRate);
        // Each note is cut at the end of the clip; a note starting past the end adds nothing.
        const std::size_t count = static_cast<std::size_t>(note.duration * kRate);
        for (std::size_t i = 0; i < count && first + i < frames; ++i) {
            const float t = static_cast<float>(i) / kRate;
            // An 8 ms linear attack and a 20 ms fade before the note ends. In between, a decay
            // reaches e^-3, about 5 percent, at the note's end.
            const float attack = std::min(1.0f, t / 0.008f);
            const float release = std::min(1.0f, (note.duration - t) / 0.02f);
            const float envelope = attack * release * std::exp(-3.0f * t / note.duration);
            const float phase = 2.0f * std::numbers::pi_v<float> * note.frequency * t;
            // The fundamental plus the second harmonic at 0.3 and the third at 0.1, so a single
            // tone can peak above 1 before its level scales it down.
            const float tone = std::sin(phase) + 0.3f * std::sin(2 * phase) + 0.1f * std::sin(3 * phase);
            mix[first + i] += note.level * envelope * tone;
        }
    }
    std::vector<std::int16_t> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        // The mix is clipped to -1..1 and scaled to 26000, below the 16-bit limit of 32767.
        samples[i] = static_cast<std::int16_t>(std::lround(std::clamp(mix[i], -1.0f, 1.0f) * 26000.0f));
    }
    return samples;
}

// Two bars of eighth notes over a bass: `steps` are semitone offsets of the arpeggio.
std::vector<Note> Loop(const std::vector<int>& steps, int bass, float level) {
    std::vector<Note> notes;
    // With kMusicBeat at 0.5, an eighth is a quarter second, so 16 eighths fill 4 seconds: eight
    // beats, the loop length BuildMusic passes.
    const float eighth = kMusicBeat / 2;
    for (int i = 0; i < 16; ++i) {
        notes.push_back(
            {i * eighth, eighth * 0.95f, Pitch(steps[static_cast<std::size_t>(i) % steps.size()] + 12), level});
    }
    for (int bar = 0; bar < 2; ++bar) {
        // One bass note per bar, four beats long, at 80 percent of the level. Its pitch is an
        // octave below A 220 moved by `bass` semitones; bass 0 gives 110 Hz.
        notes.push_back({bar * 4 * kMusicBeat, 4 * kMusicBeat * 0.98f, Pitch(bass - 12), level * 0.8f});
    }
    return notes;
}

AudioFile Wav(const std::string& name, const std::string& file, const std::vector<Note>& notes, float seconds) {
    const std::vector<std::int16_t> samples = Render(notes, seconds);
    return {name, file, PcmWavFile(kRate, 1, samples)};
}

}  // namespace

std::vector<AudioFile> BuildMusic() {
    // Eight beats, two bars of four, is 4 seconds for every track.
    const float loop = 8 * kMusicBeat;
    return {
        Wav("FrontMusic", "music/front.wav", Loop({0, 3, 7, 12, 7, 3, 0, 3}, 0, 0.35f), loop),
        Wav("FrontEndMusic", "music/frontend.wav", Loop({0, 5, 9, 12, 9, 5, 0, 5}, 5, 0.35f), loop),
        Wav("LoadMusic", "music/load.wav", Loop({0, 0, 7, 0, 10, 0, 7, 0}, 0, 0.3f), loop),
        Wav("WinMusic", "music/win.wav", Loop({0, 4, 7, 12, 16, 12, 7, 4}, 0, 0.4f), loop),
        Wav("LossMusic", "music/loss.wav", Loop({12, 10, 7, 3, 0, 3, 7, 3}, -4, 0.35f), loop),
        Wav("WaitForScoreMusic", "music/waitforscore.wav", Loop({0, 7, 5, 7}, 0, 0.25f), loop),
    };
}

std::vector<AudioFile> BuildSounds() {
    std::vector<Note> alert;
    for (int i = 0; i < 3; ++i) {
        // 880 Hz and 660 Hz alternate in tenths of a second, three times over, filling the
        // 0.6-second clip.
        alert.push_back({i * 0.2f, 0.1f, 880.0f, 0.6f});
        alert.push_back({i * 0.2f + 0.1f, 0.1f, 660.0f, 0.6f});
    }
    return {
        Wav("ButtonClick", "sounds/buttonclick.wav", {{0.0f, 0.03f, 1760.0f, 0.5f}}, 0.05f),
        Wav("ButtonBeep", "sounds/buttonbeep.wav", {{0.0f, 0.09f, 880.0f, 0.5f}, {0.05f, 0.1f, 1320.0f, 0.4f}}, 0.16f),
        Wav("RedAlert", "sounds/redalert.wav", alert, 0.6f),
    };
}

std::string MusicXml(const std::vector<AudioFile>& music) {
    XmlWriter xml;
    xml.Open("Musics");
    for (const AudioFile& track : music) {
        xml.Open("Music").Value("Name", track.name).Value("Filename", track.fileName);
        // Every track is marked streamed and carries the shared beat length.
        xml.Value("Beat", kMusicBeat).Value("Streamed", true).Close();
    }
    xml.Close();
    return xml.Text();
}

std::string SoundsXml(const std::vector<AudioFile>& sounds) {
    XmlWriter xml;
    xml.Open("Sounds");
    for (const AudioFile& sound : sounds) {
        xml.Open("Sound").Value("Name", sound.name).Value("Filename", sound.fileName);
        xml.Value("InterfaceSound", true).Close();
    }
    xml.Close();
    return xml.Text();
}

}  // namespace halvorn::samples::frontend
