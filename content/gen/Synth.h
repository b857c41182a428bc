// Small sound-synthesis kit for the generated effects and music: oscillators,
// noise, filters, envelopes and the buffer operations that shape and loop them.
// Everything runs at 44.1 kHz on float buffers.
#pragma once

#include "Rng.h"

#include <cstddef>
#include <vector>

namespace gen::synth {

constexpr int kRate = 44100;
constexpr float kPi = 3.14159265358979f;
using Buffer = std::vector<float>;

inline size_t frames(float seconds) {
    return static_cast<size_t>(seconds * kRate + 0.5f);
}
inline float timeOf(size_t i) {
    return static_cast<float>(i) / kRate;
}

enum class Wave { Sine, Triangle, Saw, Square, Pulse25 };

// A phase-accumulating oscillator (band-limited saw and square by polyBLEP),
// so a frequency that changes every sample glides without clicks.
class Osc {
public:
    explicit Osc(double phase = 0) : pPhase(phase) {}
    float next(float freq, Wave wave);

private:
    double pPhase;
};

// RBJ biquad filters; set the kind once or every sample for sweeps.
class Biquad {
public:
    void lowpass(float freq, float q = 0.707f);
    void highpass(float freq, float q = 0.707f);
    void bandpass(float freq, float q = 1.0f);
    void peak(float freq, float q, float gainDb);
    float process(float x);

private:
    void pSet(float b0, float b1, float b2, float a0, float a1, float a2);
    float pB0 = 1, pB1 = 0, pB2 = 0, pA1 = 0, pA2 = 0;
    float pX1 = 0, pX2 = 0, pY1 = 0, pY2 = 0;
};

// Brown-ish and pink-ish noise sources on top of white noise.
class Noise {
public:
    explicit Noise(uint64_t seed) : pRng(seed) {}
    float white() { return pRng.signedUnit(); }
    float brown();
    float pink();
    // Sample-and-hold noise that changes `rate` times a second, smoothly.
    float smooth(float rate);
    Rng& rng() { return pRng; }

private:
    Rng pRng;
    float pBrown = 0;
    float pPink[3] = {0, 0, 0};
    float pHoldFrom = 0, pHoldTo = 0, pHoldPhase = 1;
};

// Envelope shapes, t in seconds.
float expDecay(float t, float tau);
// Attack, then hold at 1, then release to 0 at `length`.
float arEnvelope(float t, float attack, float release, float length);
float adsr(float t, float attack, float decay, float sustain, float release, float length);

// Buffer operations.
Buffer silence(float seconds);
void addInto(Buffer& dst, const Buffer& src, size_t offset, float gain = 1.0f);
void scaleToPeak(Buffer& b, float peak);
void fadeEdges(Buffer& b, float fadeIn, float fadeOut);
float rms(const Buffer& b);
// Seamless loop: renders need `length + overlap` seconds; the overlap past the
// end is crossfaded into the start so the last sample flows into the first.
Buffer makeLoop(const Buffer& b, size_t loopFrames);
// A loop whose tail (reverb, release) wraps around into its start, as it does
// when the loop plays back to back; b must be longer than loopFrames.
Buffer wrapTail(const Buffer& b, size_t loopFrames);
// Takes out DC and sub-sonic drift (a second-order high-pass at `hz`), so
// many copies played together do not push the mix off centre.
void removeDc(Buffer& b, float hz = 20.0f);
// The same for a loop, filtered as it plays back to back: the filter runs
// once round to settle and the second round is kept, so the seam stays smooth.
void removeDcLoop(Buffer& b, float hz = 20.0f);
// A low-pass for a loop, filtered the same way round (two biquads, 24 dB/octave).
void lowpassLoop(Buffer& b, float hz);
// Scales to an RMS level (dBFS), then lets no sample past `peak`.
void scaleToRms(Buffer& b, float rmsDb, float peak);
// Soft saturation for grit and loudness.
inline float saturate(float x) {
    return x / (1.0f + (x < 0 ? -x : x));
}
float noteFreq(int midiNote);

// A simple feedback delay as a cheap room; `mix` of wet signal.
void echo(Buffer& b, float delaySeconds, float feedback, float mix);

} // namespace gen::synth
