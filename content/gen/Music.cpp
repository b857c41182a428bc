// Music: three loops composed from a seed. A chord progression drives a bass
// line, a pad, an arpeggio and a melody built from a two-bar motif that comes
// back varied; drums are synthesised. Each loop is a whole number of bars, and
// the tails of the last bar's notes wrap round into the first, as they would
// when the loop plays back to back.
#include "Audio.h"
#include "Output.h"
#include "Synth.h"
#include "Wav.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace gen {
namespace {

using namespace synth;

// The level every music loop is mixed to.
constexpr float kMusicRmsDb = -19.0f;

struct Stereo {
    Buffer left, right;

    explicit Stereo(size_t n) : left(n, 0.0f), right(n, 0.0f) {}
    // pan -1 left .. 1 right, equal power.
    void add(const Buffer& b, size_t offset, float gain, float pan) {
        float a = (pan + 1) * 0.25f * kPi;
        addInto(left, b, offset, gain * std::cos(a));
        addInto(right, b, offset, gain * std::sin(a));
    }
};

struct Song {
    std::string name;
    float bpm;
    int bars;
    int root;                     // MIDI note of the key's tonic
    std::vector<int> scale;       // semitone steps from the root
    std::vector<int> progression; // scale degree (0-based) of each bar's chord
    bool sevenths;                // add the seventh to chords
    int drumStyle;                // 0 light, 1 driving, 2 laid back
    Wave leadWave;
    uint64_t seed;
};

int scaleNote(const Song& s, int degree, int octave) {
    int n = static_cast<int>(s.scale.size());
    int oct = degree >= 0 ? degree / n : -((-degree + n - 1) / n);
    int idx = degree - oct * n;
    return s.root + 12 * (octave + oct) + s.scale[static_cast<size_t>(idx)];
}

std::vector<int> chordNotes(const Song& s, int degree, int octave) {
    std::vector<int> c = {scaleNote(s, degree, octave), scaleNote(s, degree + 2, octave),
                          scaleNote(s, degree + 4, octave)};
    if (s.sevenths) {
        c.push_back(scaleNote(s, degree + 6, octave));
    }
    return c;
}

// ---- instruments

Buffer kick() {
    Buffer b(frames(0.35f));
    Osc o;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = timeOf(i);
        float f = 48 + 110 * std::exp(-t / 0.03f);
        b[i] = saturate(o.next(f, Wave::Sine) * 2.0f) * expDecay(t, 0.12f);
    }
    return b;
}

Buffer snare(uint64_t seed) {
    Buffer b(frames(0.25f));
    Noise n(seed);
    Osc o;
    Biquad bp;
    bp.bandpass(2500, 0.7f);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = timeOf(i);
        b[i] = (bp.process(n.white()) * 1.6f * expDecay(t, 0.06f) +
                0.5f * o.next(190 - 40 * t, Wave::Triangle) * expDecay(t, 0.04f)) *
               std::min(1.0f, t / 0.001f);
    }
    return b;
}

Buffer hat(uint64_t seed, float tau) {
    Buffer b(frames(tau * 6));
    Noise n(seed);
    Biquad hp, lp;
    hp.highpass(7000);
    lp.lowpass(11000, 0.7f);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = timeOf(i);
        b[i] = lp.process(hp.process(n.white())) * expDecay(t, tau) * std::min(1.0f, t / 0.001f);
    }
    return b;
}

Buffer bass(int midi, float seconds) {
    Buffer b(frames(seconds + 0.05f));
    Osc o, sub;
    Biquad lp;
    float f = noteFreq(midi);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = timeOf(i);
        lp.lowpass(300 + 1400 * expDecay(t, 0.08f), 1.1f);
        float v = o.next(f, Wave::Saw) * 0.7f + sub.next(f * 0.5f, Wave::Sine) * 0.6f;
        b[i] = lp.process(v) * arEnvelope(t, 0.005f, 0.05f, seconds + 0.05f);
    }
    return b;
}

Buffer pad(const std::vector<int>& notes, float seconds) {
    Buffer b(frames(seconds + 0.6f));
    std::vector<Osc> osc(notes.size() * 2);
    Biquad lp;
    lp.lowpass(1400, 0.6f);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = timeOf(i);
        float v = 0;
        for (size_t k = 0; k < notes.size(); ++k) {
            float f = noteFreq(notes[k]);
            v +=
                osc[2 * k].next(f * 1.003f, Wave::Saw) + osc[2 * k + 1].next(f * 0.997f, Wave::Saw);
        }
        b[i] = lp.process(v) * adsr(t, 0.25f, 0.3f, 0.8f, 0.6f, seconds + 0.6f) * 0.15f;
    }
    return b;
}

Buffer pluck(int midi, float seconds, Wave wave, float tau) {
    Buffer b(frames(seconds));
    Osc o, o2;
    Biquad lp;
    float f = noteFreq(midi);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = timeOf(i);
        lp.lowpass(800 + 5000 * expDecay(t, tau * 0.6f));
        float v = o.next(f, wave) * 0.8f + o2.next(f * 2.0f, Wave::Sine) * 0.2f;
        b[i] = lp.process(v) * std::min(1.0f, t / 0.003f) * expDecay(t, tau) *
               arEnvelope(t, 0, 0.02f, seconds);
    }
    return b;
}

Buffer lead(int midi, float seconds, Wave wave) {
    Buffer b(frames(seconds + 0.1f));
    Osc o, o2;
    Biquad lp;
    lp.lowpass(3500, 0.8f);
    float f = noteFreq(midi);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = timeOf(i);
        // Vibrato comes in after the attack, as a player would.
        float vib = 1 + 0.006f * std::min(1.0f, t / 0.3f) * std::sin(2 * kPi * 5.5f * t);
        float v = o.next(f * vib, wave) * 0.7f + o2.next(f * vib * 1.005f, Wave::Saw) * 0.3f;
        b[i] = lp.process(v) * adsr(t, 0.01f, 0.15f, 0.7f, 0.08f, seconds + 0.1f);
    }
    return b;
}

// ---- composition

struct MelodyNote {
    float beat;  // from the start of the phrase
    float beats; // length
    int degree;  // scale degree, 0 = tonic, relative to the lead octave
};

// A two-bar motif: rhythm from a few idioms, pitches leaning on chord tones.
std::vector<MelodyNote> makeMotif(Rng& rng, int chordA, int chordB) {
    static const std::vector<std::vector<float>> rhythms = {
        {0, 1, 1.5f, 2, 3},     {0, 0.5f, 1, 2, 2.5f, 3}, {0, 1.5f, 2, 3, 3.5f},
        {0, 0.75f, 1.5f, 2, 3}, {0.5f, 1, 1.5f, 2.5f, 3}, {0, 1, 2, 2.5f, 3, 3.5f},
    };
    std::vector<MelodyNote> m;
    int degree = chordA + 2 * rng.range(0, 3);
    for (int bar = 0; bar < 2; ++bar) {
        int chord = bar == 0 ? chordA : chordB;
        const auto& r =
            rhythms[static_cast<size_t>(rng.range(0, static_cast<int>(rhythms.size())))];
        for (size_t k = 0; k < r.size(); ++k) {
            float next = k + 1 < r.size() ? r[k + 1] : 4.0f;
            bool strong = std::fmod(r[k], 1.0f) == 0.0f;
            if (strong) {
                // Nearest chord tone to where the line is.
                int best = degree, bestDist = 99;
                for (int c = chord - 7; c <= chord + 14; c += 2) {
                    int rel = ((c - chord) % 7 + 7) % 7;
                    if (rel != 0 && rel != 2 && rel != 4) {
                        continue;
                    }
                    int d = std::abs(c - degree);
                    if (d < bestDist && d > 0) {
                        bestDist = d;
                        best = c;
                    }
                }
                degree = best;
            } else {
                degree += rng.chance(0.5) ? 1 : -1;
            }
            degree = std::clamp(degree, -2, 9);
            m.push_back({bar * 4 + r[k], std::min(next - r[k], 1.5f) * 0.9f, degree});
        }
    }
    return m;
}

void compose(Output& out, const Song& s) {
    const float beat = 60.0f / s.bpm;
    const size_t beatFrames = frames(beat);
    const size_t loopFrames = beatFrames * 4 * static_cast<size_t>(s.bars);
    Stereo mix(loopFrames + frames(3.0f));
    Rng rng(s.seed);
    auto at = [&](float beats) {
        return static_cast<size_t>(beats * static_cast<float>(beatFrames));
    };

    const Buffer k = kick();
    std::vector<Buffer> snares = {snare(s.seed + 1), snare(s.seed + 2)};
    std::vector<Buffer> hats = {hat(s.seed + 3, 0.02f), hat(s.seed + 4, 0.025f),
                                hat(s.seed + 5, 0.08f)};

    // Motifs for the A and B sections.
    size_t prog = s.progression.size();
    std::vector<MelodyNote> motifA = makeMotif(rng, s.progression[0], s.progression[1 % prog]);
    std::vector<MelodyNote> motifB =
        makeMotif(rng, s.progression[2 % prog], s.progression[3 % prog]);

    for (int bar = 0; bar < s.bars; ++bar) {
        int chord = s.progression[static_cast<size_t>(bar) % prog];
        float b0 = static_cast<float>(bar * 4);
        bool lastBar = bar == s.bars - 1;

        // Drums.
        for (int step = 0; step < 16; ++step) {
            float pos = b0 + step * 0.25f;
            bool kickHere = false, snareHere = false;
            switch (s.drumStyle) {
            case 0:
                kickHere = step == 0 || step == 8 || (step == 10 && bar % 2 == 1);
                snareHere = step == 4 || step == 12;
                break;
            case 1:
                kickHere = step % 4 == 0 || (step == 14 && bar % 2 == 1);
                snareHere = step == 4 || step == 12 || (lastBar && step >= 13);
                break;
            default:
                kickHere = step == 0 || step == 7 || step == 10;
                snareHere = step == 8;
                break;
            }
            if (kickHere) {
                mix.add(k, at(pos), 0.9f, 0.0f);
            }
            if (snareHere) {
                mix.add(snares[static_cast<size_t>(step / 4) % 2], at(pos), 0.55f, 0.1f);
            }
            bool hatHere = s.drumStyle == 2 ? step % 4 == 2 : (s.drumStyle == 1 || step % 2 == 0);
            if (hatHere) {
                const Buffer& h = (step % 8 == 6 && s.drumStyle != 0) ? hats[2] : hats[step % 2];
                mix.add(h, at(pos), step % 4 == 0 ? 0.3f : 0.2f, 0.35f);
            }
        }

        // Bass: roots with octave jumps and a passing note into the next chord.
        int rootNote = scaleNote(s, chord, -2);
        std::vector<std::pair<float, int>> bassLine;
        if (s.drumStyle == 1) {
            for (int e = 0; e < 8; ++e) {
                bassLine.push_back({e * 0.5f, rootNote + (e % 2 == 1 ? 12 : 0)});
            }
        } else {
            bassLine = {
                {0.0f, rootNote}, {1.5f, rootNote}, {2.0f, rootNote + 7}, {3.0f, rootNote + 12}};
        }
        int nextChord = s.progression[static_cast<size_t>(bar + 1) % prog];
        bassLine.push_back({3.5f, scaleNote(s, nextChord + 1, -2)});
        for (size_t e = 0; e < bassLine.size(); ++e) {
            float len =
                (e + 1 < bassLine.size() ? bassLine[e + 1].first : 4.0f) - bassLine[e].first;
            mix.add(bass(bassLine[e].second, len * beat * 0.9f), at(b0 + bassLine[e].first), 0.5f,
                    0.0f);
        }

        // Pad holds the chord; the arpeggio walks it in sixteenths.
        std::vector<int> notes = chordNotes(s, chord, 0);
        mix.add(pad(notes, 4 * beat), at(b0), 0.8f, -0.3f);
        for (int step = 0; step < 16; ++step) {
            if (s.drumStyle == 2 && step % 2 == 1) {
                continue;
            }
            static const int pattern[8] = {0, 1, 2, 3, 2, 1, 0, 2};
            int n = notes[static_cast<size_t>(pattern[step % 8]) % notes.size()] + 12;
            mix.add(pluck(n, beat * 0.5f, Wave::Pulse25, 0.09f), at(b0 + step * 0.25f), 0.12f,
                    step % 2 == 0 ? 0.5f : -0.5f);
        }
    }

    // Melody: A A' B A'' over each group of eight bars, an octave above middle.
    int phrases = s.bars / 2;
    for (int p = 0; p < phrases; ++p) {
        bool section = (p % 4) == 2;
        std::vector<MelodyNote> m = section ? motifB : motifA;
        if (p % 4 == 1 || p % 4 == 3) {
            // Vary the answer: end on the tonic, nudge one note.
            if (!m.empty()) {
                m.back().degree = p % 4 == 3 ? 7 : 4;
                m[m.size() / 2].degree += 1;
            }
        }
        for (const MelodyNote& n : m) {
            float pos = static_cast<float>(p * 8) + n.beat;
            mix.add(lead(scaleNote(s, n.degree, 1), n.beats * beat, s.leadWave), at(pos), 0.28f,
                    0.15f);
        }
    }

    // A stereo echo on everything, in time with the beat.
    size_t d = frames(beat * 0.75f);
    for (size_t i = d; i < mix.left.size(); ++i) {
        float l = mix.left[i - d], r = mix.right[i - d];
        mix.left[i] += r * 0.18f;
        mix.right[i] += l * 0.18f;
    }

    Buffer left = wrapTail(mix.left, loopFrames);
    Buffer right = wrapTail(mix.right, loopFrames);
    // Gentle glue; then no DC (the kick's first swing is not balanced), nothing
    // above 12 kHz (the hats' and the saturation's fizz), round the loop point.
    for (size_t i = 0; i < loopFrames; ++i) {
        left[i] = saturate(left[i] * 0.9f);
        right[i] = saturate(right[i] * 0.9f);
    }
    for (Buffer* ch : {&left, &right}) {
        removeDcLoop(*ch, 25.0f);
        lowpassLoop(*ch, 12000.0f);
    }
    // A bed under the car, not over it: the engine loops play at about -14 dBFS
    // and the music's volume setting takes a little more off.
    Buffer both(left);
    both.insert(both.end(), right.begin(), right.end());
    const float before = rms(both);
    scaleToRms(both, kMusicRmsDb, 0.7f);
    const float g = before > 0 ? rms(both) / before : 1.0f;
    std::vector<float> inter(loopFrames * 2);
    for (size_t i = 0; i < loopFrames; ++i) {
        inter[2 * i] = left[i] * g;
        inter[2 * i + 1] = right[i] * g;
    }
    out.write("Audio/" + s.name + ".wav", encodeWav(inter, 2, kRate));
}

} // namespace

void generateMusic(Output& out) {
    const std::vector<int> major = {0, 2, 4, 5, 7, 9, 11};
    const std::vector<int> minor = {0, 2, 3, 5, 7, 8, 10};
    // Title: bright and bouncy, I V vi IV.
    compose(out, {"Title_MSC", 120, 8, 60, major, {0, 4, 5, 3}, false, 0, Wave::Square, 2001});
    // In the race: driving minor rock, i VI III VII.
    compose(out, {"InGame_MSC", 140, 16, 57, minor, {0, 5, 2, 6}, false, 1, Wave::Saw, 2002});
    // Results: laid back, with sevenths, ii V I vi.
    compose(out, {"Stats_MSC", 100, 8, 65, major, {1, 4, 0, 5}, true, 2, Wave::Triangle, 2003});
}

} // namespace gen
