/*
 * Computes sound one sample at a time, then reworks whole buffers of samples. Oscillators, filters
 * and noise carry state from call to call, so samples must be asked for in order and each voice
 * needs its own object, while the envelopes depend on time alone. The buffer functions then mix,
 * level, filter and loop the result. The loop filters run twice round, so their state has settled
 * by the time the seam is reached.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>

namespace gen::synth {
namespace {

// Residual that removes the step aliasing of a naive saw or square.
float polyBlep(double t, double dt) {
    // t is the phase in [0, 1) and dt the phase step, and the correction applies only within one
    // step of the wrap. With dt at 0 neither test passes, so the divisions are not reached.
    if (t < dt) {
        t /= dt;
        return static_cast<float>(t + t - t * t - 1.0);
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return static_cast<float>(t * t + t + t + 1.0);
    }
    return 0.0f;
}

} // namespace

float Osc::next(float freq, Wave wave) {
    // A negative frequency counts as 0, which holds the phase still.
    double dt = std::max(0.0, static_cast<double>(freq)) / kRate;
    double t = pPhase;
    float v = 0;
    switch (wave) {
    case Wave::Sine:
        v = static_cast<float>(std::sin(2.0 * 3.141592653589793 * t));
        break;
    case Wave::Triangle:
        v = static_cast<float>(t < 0.5 ? 4.0 * t - 1.0 : 3.0 - 4.0 * t);
        break;
    case Wave::Saw:
        v = static_cast<float>(2.0 * t - 1.0) - polyBlep(t, dt);
        break;
    case Wave::Square:
    case Wave::Pulse25: {
        double width = wave == Wave::Square ? 0.5 : 0.25;
        v = t < width ? 1.0f : -1.0f;
        // The rising edge at phase 0 and the falling edge at width need opposite corrections, and
        // t2 shifts the phase so that the falling edge sits at 0. Exactly on the rising edge the
        // result is the midpoint, 1 - 1 = 0.
        v += polyBlep(t, dt);
        double t2 = t - width;
        if (t2 < 0) {
            t2 += 1.0;
        }
        v -= polyBlep(t2, dt);
        break;
    }
    }
    pPhase += dt;
    pPhase -= std::floor(pPhase);
    return v;
}

// Dividing by a0 here saves a division per sample in process. The sample history is left alone, so
// a sweep can change coefficients in mid-sound.
void Biquad::pSet(float b0, float b1, float b2, float a0, float a1, float a2) {
    pB0 = b0 / a0;
    pB1 = b1 / a0;
    pB2 = b2 / a0;
    pA1 = a1 / a0;
    pA2 = a2 / a0;
}

void Biquad::lowpass(float freq, float q) {
    // The upper limit is 0.45 * 44100 = 19845 Hz, which keeps w below pi.
    float w = 2 * kPi * std::clamp(freq, 10.0f, kRate * 0.45f) / kRate;
    float c = std::cos(w), a = std::sin(w) / (2 * q);
    pSet((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + a, -2 * c, 1 - a);
}

void Biquad::highpass(float freq, float q) {
    float w = 2 * kPi * std::clamp(freq, 10.0f, kRate * 0.45f) / kRate;
    float c = std::cos(w), a = std::sin(w) / (2 * q);
    pSet((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + a, -2 * c, 1 - a);
}

void Biquad::bandpass(float freq, float q) {
    float w = 2 * kPi * std::clamp(freq, 10.0f, kRate * 0.45f) / kRate;
    float c = std::cos(w), a = std::sin(w) / (2 * q);
    pSet(a, 0, -a, 1 + a, -2 * c, 1 - a);
}

void Biquad::peak(float freq, float q, float gainDb) {
    float w = 2 * kPi * std::clamp(freq, 10.0f, kRate * 0.45f) / kRate;
    float c = std::cos(w), a = std::sin(w) / (2 * q);
    // g carries half the decibels because it acts in both numerator and denominator: +6 dB gives g
    // = 1.41, and 1.41 squared is about 2 at the centre.
    float g = std::pow(10.0f, gainDb / 40.0f);
    pSet(1 + a * g, -2 * c, 1 - a * g, 1 + a / g, -2 * c, 1 - a / g);
}

float Biquad::process(float x) {
    float y = pB0 * x + pB1 * pX1 + pB2 * pX2 - pA1 * pY1 - pA2 * pY2;
    // The older values move first, or the new sample would fill both slots.
    pX2 = pX1;
    pX1 = x;
    pY2 = pY1;
    pY1 = y;
    return y;
}

float Noise::brown() {
    pBrown = pBrown * 0.995f + white() * 0.1f;
    return pBrown * 3.0f;
}

float Noise::pink() {
    float w = white();
    pPink[0] = 0.99765f * pPink[0] + w * 0.0990460f;
    pPink[1] = 0.96300f * pPink[1] + w * 0.2965164f;
    pPink[2] = 0.57000f * pPink[2] + w * 1.0526913f;
    return (pPink[0] + pPink[1] + pPink[2] + w * 0.1848f) * 0.25f;
}

float Noise::smooth(float rate) {
    // pHoldPhase starts at 1, so the first call already draws a target and glides to it from 0.
    pHoldPhase += rate / kRate;
    if (pHoldPhase >= 1) {
        pHoldPhase -= std::floor(pHoldPhase);
        pHoldFrom = pHoldTo;
        pHoldTo = white();
    }
    float s = pHoldPhase * pHoldPhase * (3 - 2 * pHoldPhase);
    return pHoldFrom + (pHoldTo - pHoldFrom) * s;
}

float expDecay(float t, float tau) {
    return t < 0 ? 0.0f : std::exp(-t / tau);
}

float arEnvelope(float t, float attack, float release, float length) {
    if (t < 0 || t >= length) {
        return 0;
    }
    // The two ramps multiply, so they may overlap in a short sound. A zero attack or release skips
    // its division.
    float a = attack > 0 ? std::min(1.0f, t / attack) : 1.0f;
    float r = release > 0 ? std::min(1.0f, (length - t) / release) : 1.0f;
    return a * r;
}

float adsr(float t, float attack, float decay, float sustain, float release, float length) {
    if (t < 0 || t >= length) {
        return 0;
    }
    float v;
    // With a zero attack or decay its test fails, so its division is not reached.
    if (t < attack) {
        v = t / attack;
    } else if (t < attack + decay) {
        v = 1 - (1 - sustain) * (t - attack) / decay;
    } else {
        v = sustain;
    }
    float r = release > 0 ? std::min(1.0f, (length - t) / release) : 1.0f;
    return v * r;
}

Buffer silence(float seconds) {
    return Buffer(frames(seconds), 0.0f);
}

void addInto(Buffer& dst, const Buffer& src, size_t offset, float gain) {
    if (dst.size() < offset + src.size()) {
        dst.resize(offset + src.size(), 0.0f);
    }
    for (size_t i = 0; i < src.size(); ++i) {
        dst[offset + i] += src[i] * gain;
    }
}

void scaleToPeak(Buffer& b, float peak) {
    float m = 0;
    for (float s : b) {
        m = std::max(m, std::fabs(s));
    }
    if (m > 1e-9f) {
        float g = peak / m;
        for (float& s : b) {
            s *= g;
        }
    }
}

void fadeEdges(Buffer& b, float fadeIn, float fadeOut) {
    size_t in = std::min(b.size(), frames(fadeIn));
    size_t out = std::min(b.size(), frames(fadeOut));
    for (size_t i = 0; i < in; ++i) {
        b[i] *= static_cast<float>(i) / static_cast<float>(in);
    }
    for (size_t i = 0; i < out; ++i) {
        b[b.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
    }
}

float rms(const Buffer& b) {
    double s = 0;
    for (float v : b) {
        s += static_cast<double>(v) * v;
    }
    return b.empty() ? 0.0f : static_cast<float>(std::sqrt(s / static_cast<double>(b.size())));
}

Buffer makeLoop(const Buffer& b, size_t loopFrames) {
    // The inner min keeps the unsigned subtraction from going below zero. With loopFrames at 100,
    // 120 samples give an overlap of 20, and 180 samples are capped at 50.
    size_t overlap = std::min(b.size() - std::min(b.size(), loopFrames), loopFrames / 2);
    Buffer out(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(b.size(), loopFrames)));
    for (size_t i = 0; i < overlap; ++i) {
        // Equal-power crossfade: uncorrelated parts (noise) keep their loudness.
        float x = (static_cast<float>(i) + 0.5f) / static_cast<float>(overlap);
        float fin = std::sin(x * kPi * 0.5f), fout = std::cos(x * kPi * 0.5f);
        out[i] = b[i] * fin + b[loopFrames + i] * fout;
    }
    return out;
}

Buffer wrapTail(const Buffer& b, size_t loopFrames) {
    Buffer out(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(b.size(), loopFrames)));
    out.resize(loopFrames, 0.0f);
    for (size_t i = loopFrames; i < b.size(); ++i) {
        // A tail longer than the loop wraps more than once: with 100 frames, sample 230 lands on
        // 30.
        out[(i - loopFrames) % loopFrames] += b[i];
    }
    return out;
}

namespace {
template <class Step> void filterRound(Buffer& b, Step step) {
    for (float v : b) {
        step(v);
    }
    for (float& v : b) {
        v = step(v);
    }
}
} // namespace

void removeDc(Buffer& b, float hz) {
    Biquad hp;
    hp.highpass(hz, 0.707f);
    for (float& v : b) {
        v = hp.process(v);
    }
}

void removeDcLoop(Buffer& b, float hz) {
    Biquad hp;
    hp.highpass(hz, 0.707f);
    filterRound(b, [&](float v) { return hp.process(v); });
}

void lowpassLoop(Buffer& b, float hz) {
    Biquad a, c;
    // These two Q values make the pair a fourth-order Butterworth filter.
    a.lowpass(hz, 0.54f);
    c.lowpass(hz, 1.31f);
    filterRound(b, [&](float v) { return c.process(a.process(v)); });
}

void scaleToRms(Buffer& b, float rmsDb, float peak) {
    float r = rms(b);
    if (r <= 0) {
        return;
    }
    float g = std::pow(10.0f, rmsDb / 20.0f) / r;
    float p = 0;
    for (float v : b) {
        p = std::max(p, std::fabs(v));
    }
    // The peak limit wins over the RMS target, so a spiky buffer ends up quieter than asked.
    g = std::min(g, peak / std::max(p, 1e-9f));
    for (float& v : b) {
        v *= g;
    }
}

float noteFreq(int midiNote) {
    return 440.0f * std::pow(2.0f, (midiNote - 69) / 12.0f);
}

void echo(Buffer& b, float delaySeconds, float feedback, float mix) {
    // At least one sample of delay, since wet[i] is built from an earlier wet value.
    size_t d = std::max<size_t>(1, frames(delaySeconds));
    Buffer wet(b.size(), 0.0f);
    for (size_t i = d; i < b.size(); ++i) {
        wet[i] = (b[i - d] + wet[i - d]) * feedback;
    }
    // b changes only once wet is complete, because the loop above reads the dry signal.
    for (size_t i = 0; i < b.size(); ++i) {
        b[i] += wet[i] * mix;
    }
}

} // namespace gen::synth
