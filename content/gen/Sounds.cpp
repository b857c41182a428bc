// Sound effects: engines as harmonic tones the game bends in pitch, crashes and
// blasts as shaped noise with metal resonances, glass as showers of short high
// partials, horns, pick-up and interface jingles. Every clip has its own seed,
// so the output is the same on every run.
#include "Audio.h"
#include "Output.h"
#include "Synth.h"
#include "Wav.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace gen {
namespace {

using namespace synth;

// Last step shared by save and saveLoop. The buffer comes in by value, so the scaling in place
// leaves the caller's own data alone. Whatever else changes the samples has to happen before this,
// or the file no longer peaks at `peak`.
void write(Output& out, const std::string& name, Buffer b, float peak) {
    scaleToPeak(b, peak);
    out.write("Audio/" + name + ".wav", encodeWav(b, 1, kRate));
}

// One-shots start and end at silence, so they never click in or out, and
// carry no DC, so a pile of them does not push the mix off centre.
void save(Output& out, const std::string& name, Buffer b, float peak = 0.89f) {
    // The DC goes first: taking it out after the fades could lift both ends off zero again and
    // bring the click back. The fades are 2 ms in and 10 ms out, and scaling follows in write, so
    // neither step lowers the final peak.
    removeDc(b);
    fadeEdges(b, 0.002f, 0.01f);
    write(out, name, std::move(b), peak);
}

// Loops: the overlap past `seconds` is crossfaded into the start.
void saveLoop(Output& out, const std::string& name, const Buffer& rendered, float seconds,
              float peak = 0.8f) {
    // `rendered` must run longer than `seconds`, because the surplus is the crossfade material:
    // 2.3 s rendered for a 2.0 s loop leaves 0.3 s. Loops skip fadeEdges on purpose, since a dip
    // to silence at the ends would be heard on every pass.
    Buffer loop = makeLoop(rendered, frames(seconds));
    removeDcLoop(loop);
    write(out, name, std::move(loop), peak);
}

// ---------------------------------------------------------------- engines

struct EngineTimbre {
    // Entry h plays at h + 1 times the firing frequency, so the vector's length sets how many
    // partials are computed per sample.
    std::vector<float> harmonics; // amplitude of harmonic 1, 2, ...
    float subHarmonic = 0.3f;     // half-order rumble of an uneven firing order
    float noise = 0.2f;           // combustion noise, pulsed by the firing
    float noiseCutoff = 1500;     // Hz
    float cutoff = 2500;          // Hz, the exhaust's muffling
    float drive = 1.5f;           // saturation before the muffler
    float whine = 0;              // turbine or hydraulic whine level
    float whineRatio = 20;        // whine frequency as a multiple of the firing frequency
    float clank = 0;              // track or valve clatter level
    float clankRate = 6;          // clanks per second
};

// One engine note: the firing frequency follows `freq(t)`; `throttle(t)` opens
// the muffler and the noise. Harmonics share one phase, so a glide stays coherent.
Buffer engineTone(float seconds, const std::function<float(float)>& freq,
                  const std::function<float(float)>& throttle, const EngineTimbre& tb,
                  uint64_t seed) {
    // Each sample adds harmonics, half-order, pulsed noise, whine and clank into `v`, which then
    // goes through saturation and the two muffler filters. Both callbacks are asked once per
    // sample with the time in seconds.
    Buffer b(frames(seconds));
    Noise noise(seed);
    Biquad noiseFilter, muffler, muffler2;
    // Start between firings, so a loop's seam never falls on a combustion burst.
    double phase = 0.37, clankPhase = 0;
    Osc whine;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = timeOf(i);
        float f = freq(t);
        float th = throttle(t);
        // Adding up f / kRate, instead of computing sin(f * t), keeps the wave continuous while
        // freq changes. The sum is deliberately not wrapped: the half-order below needs to know
        // odd firings from even ones, which a phase cut to 0..1 would lose.
        phase += static_cast<double>(f) / kRate;
        // Position within the current firing, 0 to 1. Whole multiples of it also land on whole
        // cycles when it wraps, so the harmonics pass the wrap without a jump.
        double p = phase - std::floor(phase);
        float v = 0;
        for (size_t h = 0; h < tb.harmonics.size(); ++h) {
            // Drops partials above 45% of the sample rate, which would otherwise fold back as
            // false low tones. The test runs per sample, so a rising note sheds its top harmonics
            // as it climbs.
            if (f * (h + 1) < kRate * 0.45f) {
                v += tb.harmonics[h] *
                     static_cast<float>(std::sin(2 * 3.141592653589793 * p * (h + 1)));
            }
        }
        // The half-order: one cylinder bank a little stronger than the other.
        double half = std::fmod(phase * 0.5, 1.0);
        // `half` takes two firings to go from 0 to 1, so this sine sounds an octave below the
        // firing note: 18 Hz under a 36 Hz idle.
        v += tb.subHarmonic * static_cast<float>(std::sin(2 * 3.141592653589793 * half));
        // Combustion noise bursts once per firing.
        float pulse = static_cast<float>(std::pow(1.0 - p, 6.0));
        // Throttle brightens the noise: at the idle setting of 0.15 the cutoff is 0.69 times
        // noiseCutoff, at the driving setting of 0.85 it is 1.11 times.
        noiseFilter.lowpass(tb.noiseCutoff * (0.6f + 0.6f * th));
        v += tb.noise * (0.4f + th) * pulse * noiseFilter.process(noise.white()) * 3.0f;
        if (tb.whine > 0) {
            v += tb.whine * (0.5f + 0.5f * th) * whine.next(f * tb.whineRatio, Wave::Sine);
        }
        // A timbre with clank draws a second white value per sample from the same Noise, so
        // turning clank on or off also changes the combustion noise that follows.
        if (tb.clank > 0) {
            // The rate rises with engine speed and equals clankRate at 30 Hz. A tank with
            // clankRate 5 makes about 6.2 clanks a second at its 44 Hz driving note.
            clankPhase += tb.clankRate * (0.5 + f / 60.0) / kRate;
            double cp = clankPhase - std::floor(clankPhase);
            // Each clank is a noise burst that has faded to about 2% after a tenth of its cycle.
            v += tb.clank * static_cast<float>(std::exp(-cp * 40.0)) * noise.white();
        }
        // Saturation has to come before the filters, so that the overtones it creates are muffled
        // along with the rest.
        v = saturate(v * tb.drive);
        // The low-pass opens with the throttle. With a cutoff of 2200 Hz it sits near 1360 Hz at
        // throttle 0.15, near 2050 Hz at 0.85, and reaches 2200 Hz at full throttle.
        muffler.lowpass(tb.cutoff * (0.55f + 0.45f * th), 0.9f);
        muffler2.highpass(25);
        b[i] = muffler2.process(muffler.process(v));
    }
    return b;
}

// One row of the vehicle table. audioType is the front part of the file names, and an empty one is
// valid: it gives the plain names such as "Stationair_SFX".
struct EngineDef {
    std::string audioType;
    // The idle and driving loops round these through loopFreq, while the start sound uses them as
    // they are, since it never has to close on itself.
    float idle;  // Hz firing frequency at idle
    float drive; // Hz firing frequency when cruising
    EngineTimbre timbre;
};

// Loop frequencies are whole multiples of 1 / loop length, so the harmonic part
// repeats exactly and only the noise needs the crossfade.
float loopFreq(float f, float loopSeconds) {
    // Even, so the half-order rumble closes the loop too.
    return std::round(f * loopSeconds * 0.5f) * 2.0f / loopSeconds;
}

// Renders the idle loop, the driving loop and the start sound from one timbre, using `seed`,
// `seed` + 1 and `seed` + 2. Callers must therefore space their seeds by at least 3 to keep the
// noise of two vehicles apart.
void engineSet(Output& out, const EngineDef& e, uint64_t seed, bool startSound,
               const std::string& startName) {
    // The renders below add 0.3 s to this length, which saveLoop uses up in the crossfade.
    // Changing it also changes which frequencies loopFreq allows.
    const float loop = 2.0f;
    // For a 2 s loop loopFreq rounds to whole hertz. An idle of 36 Hz stays at 36, giving 72
    // firings and 36 half-order cycles per loop, both whole.
    float idle = loopFreq(e.idle, loop), drive = loopFreq(e.drive, loop);
    // A slow lope at idle: a whole number of swings per loop.
    auto idleFreq = [idle](float t) {
        // The swing is 3% either way at 2 Hz, so four swings fit the 2 s loop. An idle of 36 Hz
        // moves between about 34.9 and 37.1 Hz.
        return idle * (1.0f + 0.03f * std::sin(2 * kPi * t * 2.0f));
    };
    // That swing averages out, so the loop still holds a whole number of firings.
    Buffer idleBuf = engineTone(
        loop + 0.3f, idleFreq, [](float) { return 0.15f; }, e.timbre, seed);
    saveLoop(out, e.audioType + "Stationair_SFX", idleBuf, loop);
    Buffer driveBuf = engineTone(
        loop + 0.3f, [drive](float) { return drive; }, [](float) { return 0.85f; }, e.timbre,
        seed + 1);
    saveLoop(out, e.audioType + "Driving_SFX", driveBuf, loop);
    if (startSound) {
        // Blip the throttle, then pull away and climb to the driving note.
        float peakF = e.drive * 1.25f;
        // Two pieces that meet at 0.25 s. With idle 36 and drive 78 the pitch jumps from 36 to
        // 64.8 Hz in the blip, then reaches 97.5 Hz at 1.45 s and holds there to the end of the
        // clip.
        auto f = [&](float t) {
            if (t < 0.25f) {
                return e.idle + (e.idle * 1.8f - e.idle) * (t / 0.25f);
            }
            float x = std::min(1.0f, (t - 0.25f) / 1.2f);
            // Eases out: halfway through the climb three quarters of the rise is done, which is
            // about 89 Hz in the same example. The min on `x` keeps the curve from turning back
            // down after 1.2 s.
            return e.idle * 1.8f + (peakF - e.idle * 1.8f) * (1 - (1 - x) * (1 - x));
        };
        auto th = [](float t) { return t < 0.05f ? t / 0.05f : 1.0f; };
        Buffer b = engineTone(1.8f, f, th, e.timbre, seed + 2);
        // A long 0.3 s fade-out, because the engine is still at full throttle when the render
        // stops. The short fades in save would cut it off abruptly.
        fadeEdges(b, 0.01f, 0.3f);
        save(out, startName, b);
    }
}

void engines(Output& out) {
    // The braces fill EngineTimbre by position: harmonics, subHarmonic, noise, noiseCutoff,
    // cutoff, drive. Reordering the fields of the struct would silently change each timbre built
    // this way; whine and clank keep their defaults of zero.
    EngineTimbre v8{
        {1.0f, 0.7f, 0.45f, 0.35f, 0.2f, 0.15f, 0.1f, 0.06f}, 0.55f, 0.3f, 1200, 2200, 2.2f};
    EngineTimbre compact{
        {1.0f, 0.5f, 0.5f, 0.3f, 0.25f, 0.2f, 0.12f}, 0.25f, 0.25f, 2000, 3200, 1.8f};
    EngineTimbre diesel{
        {1.0f, 0.8f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.15f, 0.1f}, 0.35f, 0.45f, 2500, 1800, 2.5f};
    diesel.clank = 0.12f;
    diesel.clankRate = 9;
    // The variants are copies, so they inherit what they don't override, and a change to v8 or
    // diesel made above its copies carries over to them.
    EngineTimbre monster = v8;
    monster.subHarmonic = 0.9f;
    monster.drive = 3.5f;
    monster.cutoff = 1500;
    // Keeps the diesel's clank of 0.12 at rate 9 and adds a hydraulic whine, at 28 times the
    // firing frequency: 896 Hz at idle and 1624 Hz when driving.
    EngineTimbre loader = diesel;
    loader.whine = 0.06f;
    loader.whineRatio = 28;
    EngineTimbre tank = diesel;
    tank.whine = 0.1f;
    // Puts the whine at 1440 Hz for the 24 Hz idle and 2640 Hz for the 44 Hz driving note.
    tank.whineRatio = 60;
    tank.clank = 0.3f;
    tank.clankRate = 5;
    tank.cutoff = 1400;
    // Mostly noise: two weak harmonics, no half-order, and high cutoffs that let the hiss through.
    // The whine set below carries the pitch.
    EngineTimbre jet{{0.2f, 0.1f}, 0.0f, 1.0f, 6000, 7000, 1.2f};
    jet.whine = 0.35f;
    jet.whineRatio = 30;
    EngineTimbre generic = compact;
    generic.harmonics = {1.0f, 0.6f, 0.4f, 0.3f, 0.15f};

    const std::vector<EngineDef> engineSets = {
        {"Mustang", 36, 78, v8},         {"ChevyNova", 44, 95, compact},
        {"Schoolbus", 27, 52, diesel},   {"MonsterTruck", 30, 60, monster},
        {"WheelLoader", 32, 58, loader}, {"Tank", 24, 44, tank},
        {"Boeing", 80, 120, jet},        {"", 40, 86, generic},
    };
    // Seeds follow the position in the table, so inserting or moving a row changes the noise of
    // the vehicles after it. Appending at the end leaves the others as they were.
    uint64_t seed = 100;
    for (const EngineDef& e : engineSets) {
        bool isTank = e.audioType == "Tank";
        // The tank's start is the shared truck start sound.
        engineSet(out, e, seed, true,
                  isTank ? "TruckStartAccelerate_SFX" : e.audioType + "StartAccelerate_SFX");
        seed += 10;
    }
}

// ---------------------------------------------------------------- impacts and blasts

// Decaying sines at inharmonic ratios: struck metal, glass or wood.
Buffer modal(float seconds, float base, const std::vector<float>& ratios, float decay,
             uint64_t seed, float spread = 0.02f) {
    // Partials are added one at a time over the whole buffer. Each takes two random draws,
    // detuning then phase, so a longer ratio list leaves the earlier partials unchanged.
    Buffer b(frames(seconds));
    Rng rng(seed);
    for (size_t k = 0; k < ratios.size(); ++k) {
        // `spread` is a fraction of the pitch: at the default 0.02 a partial meant for 1000 Hz
        // lands between 980 and 1020. A spread of 0 keeps the exact ratios, as bell needs.
        float f = base * ratios[k] * (1 + rng.signedUnit() * spread);
        // Higher partials start weaker and die sooner. The first three have amplitudes 1, 0.63 and
        // 0.45, and with a decay of 0.35 s their time constants are 0.35, 0.27 and 0.22 s.
        float amp = 1.0f / (1.0f + static_cast<float>(k) * 0.6f);
        float tau = decay / (1.0f + static_cast<float>(k) * 0.3f);
        float ph = rng.uniform(0, 1);
        for (size_t i = 0; i < b.size(); ++i) {
            float t = timeOf(i);
            // The 1 ms ramp is needed because of the random phase: a partial may start anywhere on
            // its cycle, and without the ramp it would begin with a step.
            b[i] += amp * std::exp(-t / tau) * std::min(1.0f, t / 0.001f) *
                    std::sin(2 * kPi * (f * t + ph));
        }
    }
    return b;
}

// A low boom whose pitch falls, as a blast or heavy thud.
Buffer boom(float seconds, float fStart, float fEnd, float tau, uint64_t seed) {
    Buffer b(frames(seconds));
    Osc osc;
    Noise n(seed);
    Biquad lp;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = timeOf(i);
        // Pitch closes in on fEnd with a time constant of 80 ms. Falling from 140 to 50 Hz, it has
        // reached about 83 Hz after 80 ms.
        float f = fEnd + (fStart - fEnd) * std::exp(-t / 0.08f);
        lp.lowpass(180);
        float body = osc.next(f, Wave::Sine) + 0.5f * lp.process(n.white());
        // One envelope covers both tone and noise, with a 2 ms attack so the low-passed noise
        // doesn't start with a click.
        b[i] = body * expDecay(t, tau) * std::min(1.0f, t / 0.002f);
    }
    return b;
}

// Noise through a falling low-pass: the roar of a blast or a crash.
Buffer roar(float seconds, float attack, float tau, float fStart, float fEnd, uint64_t seed,
            bool brown = true) {
    // `attack` must be above zero, as the envelope divides by it; the shortest used here is 0.0005
    // s.
    Buffer b(frames(seconds));
    Noise n(seed);
    Biquad lp, lp2;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = timeOf(i);
        // The cutoff falls with half the time constant of the loudness, so the sound turns dull
        // before it turns quiet.
        float f = fEnd + (fStart - fEnd) * std::exp(-t / (tau * 0.5f));
        // Two low-passes in series cut the highs more steeply than one. The second sits 20%
        // higher, and both have to be set again for each sample because the cutoff keeps moving.
        lp.lowpass(f, 0.8f);
        lp2.lowpass(f * 1.2f, 0.7f);
        float src = brown ? n.brown() + 0.3f * n.white() : n.white();
        // The decay is counted from the end of the attack, so a slow swell such as the 0.3 s of
        // the nuke still reaches full level before it fades.
        float env = std::min(1.0f, t / attack) * expDecay(t - attack, tau);
        b[i] = lp2.process(lp.process(src)) * env;
    }
    return b;
}

// Random short clicks: crackle of fire, debris gravel, splinters.
Buffer crackle(float seconds, float perSecond, float cutoff, float clickTau, uint64_t seed,
               float fadeTau = 0) {
    Buffer b(frames(seconds));
    Rng rng(seed);
    Noise n(seed + 7);
    Biquad hp;
    hp.highpass(cutoff);
    // Rounded down, so a very short clip can end up with few clicks: 60 per second over 0.05 s
    // makes 3. A product below 1 gives silence.
    int count = static_cast<int>(perSecond * seconds);
    for (int c = 0; c < count; ++c) {
        float at = rng.uniform(0, seconds);
        float amp = rng.uniform(0.2f, 1.0f);
        // A fadeTau of 0 means no fade, which loops depend on: a crackle that thinned out would
        // pulse with each repeat.
        if (fadeTau > 0) {
            amp *= std::exp(-at / fadeTau);
        }
        size_t start = frames(at);
        // Six time constants take a click down to about 0.25%, so cutting it there is inaudible.
        // The loop below also stops at the end of the buffer, which a late click would otherwise
        // overrun.
        size_t len = frames(clickTau * 6);
        for (size_t i = 0; i < len && start + i < b.size(); ++i) {
            b[start + i] += amp * n.white() * std::exp(-timeOf(i) / clickTau);
        }
    }
    // One filter pass over the finished sum does the same work as filtering each click, and lets
    // the filter ring on after a click has stopped.
    for (float& s : b) {
        s = hp.process(s);
    }
    return b;
}

// A shower of glass: many tiny high rings at random moments, each ringing for
// up to `ring` seconds.
Buffer glass(float seconds, int shards, uint64_t seed, float ring = 0.06f) {
    Buffer b(frames(seconds));
    Rng rng(seed);
    for (int s = 0; s < shards; ++s) {
        // Squaring crowds the shards towards the start. A draw of 0.5 in a 1.8 s clip lands at
        // 0.315 s instead of 0.63 s, and nothing starts in the last 30%, which is left for ringing
        // out.
        float at = std::pow(rng.uniform(0, 1), 2.0f) * seconds * 0.7f;
        // Spread evenly in pitch up to 12 kHz, so no flat band builds up.
        float f = 2500.0f * std::pow(4.8f, rng.uniform(0, 1));
        // The min keeps the lower bound below the upper one for a very short `ring`. For the
        // values used here, 0.03 and 0.06, the range starts at 10 ms.
        float tau = rng.uniform(std::min(0.01f, ring * 0.5f), ring);
        float amp = rng.uniform(0.2f, 1.0f) * std::exp(-at * 2.0f);
        size_t start = frames(at);
        size_t len = frames(tau * 6);
        for (size_t i = 0; i < len && start + i < b.size(); ++i) {
            float t = timeOf(i);
            // No attack ramp is needed, unlike in modal, because each ring starts at phase zero
            // and so at silence.
            b[start + i] += amp * std::exp(-t / tau) * std::sin(2 * kPi * f * t);
        }
    }
    // The first smash: a 50 ms burst of white noise. It is high-passed at 2 kHz below, so it adds
    // splash without any thud.
    Buffer burst = roar(seconds, 0.001f, 0.05f, 9000, 4000, seed + 3, false);
    Biquad hp;
    hp.highpass(2000);
    for (size_t i = 0; i < b.size(); ++i) {
        b[i] += 0.6f * hp.process(burst[i]);
    }
    return b;
}

// Takes pointers so the initializer list doesn't copy whole buffers; they must point to buffers
// that live through the call. All parts start at time zero, and the result begins empty and grows
// with them, so parts of different length can be mixed.
Buffer mixAll(std::initializer_list<std::pair<const Buffer*, float>> parts) {
    Buffer out;
    for (const auto& [b, g] : parts) {
        addInto(out, *b, 0, g);
    }
    return out;
}

// A blast as one punch: a sharp crack with a brief bright flash, a deep thump
// whose pitch drops fast, a roar that darkens within a tenth of a second, and
// a low rumble that rolls on. Most of the energy sits below 500 Hz, so a run of
// them stays a run of bangs instead of a hiss. `size` stretches the thump and
// the tail.
Buffer blast(float seconds, float size, uint64_t seed) {
    // The crack decays in 6 ms and then loses what lies below 700 Hz, leaving the low end to the
    // thump.
    Buffer crack = roar(seconds, 0.0005f, 0.006f, 9000, 2500, seed, false);
    Biquad hp;
    hp.highpass(700);
    for (float& v : crack) {
        v = hp.process(v);
    }
    Buffer thump(frames(seconds));
    {
        Osc osc;
        for (size_t i = 0; i < thump.size(); ++i) {
            float t = timeOf(i);
            // The pitch settles at 38 / size. For size 1 it drops from 158 to 38 Hz, for the 1.5
            // of the player's car from about 145 to 25 Hz.
            float f = 38.0f / size + 120.0f * std::exp(-t / 0.045f);
            // Driving the sine into saturation flattens its tops and adds overtones, which makes
            // the thump fuller than a pure low tone.
            thump[i] = saturate(1.8f * osc.next(f, Wave::Sine)) * expDecay(t, 0.2f * size) *
                       std::min(1.0f, t / 0.0015f);
        }
    }
    Buffer flash = roar(seconds, 0.001f, 0.035f, 6500, 1500, seed + 4, false);
    Buffer body = roar(seconds, 0.002f, 0.28f * size, 2400, 220, seed + 1);
    Buffer rumble = roar(seconds, 0.04f, 0.8f * size, 320, 90, seed + 2);
    Buffer bits = crackle(seconds, 18, 1500, 0.004f, seed + 3, 0.5f * size);
    // Brings each layer to the same peak, so the gains below are true proportions. The raw level
    // of filtered noise depends on cutoff and length, and would shift the balance with `size`.
    for (Buffer* part : {&crack, &flash, &thump, &body, &rumble, &bits}) {
        scaleToPeak(*part, 1.0f);
    }
    return mixAll({{&thump, 1.0f},
                   {&body, 0.75f},
                   {&crack, 0.5f},
                   {&flash, 0.3f},
                   {&rumble, 0.55f},
                   {&bits, 0.12f}});
}

void crashes(Output& out) {
    // The index turns one recipe into three variants. Crash 1 falls from 140 to 50 Hz and crash 3
    // from 180 to 60 Hz, with a longer crunch and higher metal.
    for (int i = 1; i <= 3; ++i) {
        uint64_t s = 300 + static_cast<uint64_t>(i) * 17;
        Buffer thump = boom(1.4f, 120.0f + 20 * i, 45.0f + 5 * i, 0.18f, s);
        Buffer crunch = roar(1.4f, 0.002f, 0.25f + 0.05f * i, 5000, 600, s + 1, false);
        Buffer metal =
            modal(1.4f, 310.0f + 70 * i, {1.0f, 2.32f, 3.17f, 4.61f, 6.2f}, 0.35f, s + 2);
        Buffer bits = crackle(1.4f, 40, 1500, 0.004f, s + 3, 0.3f);
        save(out, "Crash" + std::to_string(i) + "_SFX",
             mixAll({{&thump, 1.0f}, {&crunch, 0.7f}, {&metal, 0.25f}, {&bits, 0.4f}}));
    }
    for (int i = 1; i <= 3; ++i) {
        uint64_t s = 400 + static_cast<uint64_t>(i) * 13;
        Buffer thud = boom(0.4f, 140.0f + 25 * i, 60.0f + 10 * i, 0.06f, s);
        Buffer knock = modal(0.4f, 180.0f + 60 * i, {1.0f, 2.7f, 5.1f}, 0.05f, s + 1);
        save(out, "Clunk" + std::to_string(i) + "_SFX", mixAll({{&thud, 1.0f}, {&knock, 0.5f}}),
             0.7f);
    }
    // The player's own wreck is the biggest bang of the run.
    save(out, "CarExplosion_SFX", blast(3.5f, 1.5f, 500));
    save(out, "Explosion_SFX", blast(2.4f, 1.0f, 510));
    // Glass goes with every wreck: a sprinkle over the blast, not a wall of hiss.
    save(out, "CrashGlass1_SFX", glass(0.8f, 60, 520, 0.03f), 0.4f);
    save(out, "CrashGlass2_SFX", glass(0.9f, 80, 530, 0.03f), 0.4f);
    {
        // Everything is stretched: the boom settles at 18 Hz, and the roar takes 0.3 s to swell,
        // so the deep hit is heard before the fire.
        Buffer b1 = boom(7.0f, 60, 18, 2.2f, 540);
        Buffer r = roar(7.0f, 0.3f, 2.5f, 1500, 120, 541);
        Buffer c = crackle(7.0f, 20, 800, 0.01f, 542, 3.0f);
        save(out, "Nuke_SFX", mixAll({{&b1, 1.0f}, {&r, 1.4f}, {&c, 0.3f}}));
    }
    {
        Buffer crack = roar(1.6f, 0.0005f, 0.04f, 12000, 3000, 550, false);
        Buffer b1 = boom(1.6f, 150, 40, 0.35f, 551);
        Buffer r = roar(1.6f, 0.01f, 0.4f, 3000, 300, 552);
        save(out, "TankFire_SFX", mixAll({{&crack, 1.2f}, {&b1, 1.0f}, {&r, 0.6f}}));
    }
    {
        Buffer b1 = boom(1.5f, 100, 35, 0.3f, 560);
        Buffer r = roar(1.5f, 0.003f, 0.35f, 5000, 500, 561);
        Buffer d = crackle(1.5f, 60, 1000, 0.005f, 562, 0.5f);
        save(out, "TankFireImpact_SFX", mixAll({{&b1, 1.0f}, {&r, 0.9f}, {&d, 0.5f}}));
    }
    {
        Buffer thud = boom(1.4f, 70, 30, 0.4f, 570);
        Buffer crunch = roar(1.4f, 0.002f, 0.3f, 3000, 300, 571);
        Buffer metal = modal(1.4f, 90, {1.0f, 2.1f, 3.4f, 5.3f}, 0.5f, 572);
        save(out, "MonsterTruckPound_SFX",
             mixAll({{&thud, 1.2f}, {&crunch, 0.7f}, {&metal, 0.3f}}));
    }
    // Debris hitting the street: concrete thuds with a trickle of gravel.
    for (int i = 1; i <= 5; ++i) {
        // Steps of 11 leave room for the three seeds each impact uses. Higher numbers are longer
        // and higher in pitch: impact 1 lasts 0.72 s and falls from 105 to 44 Hz, impact 5 lasts
        // 1.2 s and falls from 165 to 60 Hz.
        uint64_t s = 600 + static_cast<uint64_t>(i) * 11;
        float len = 0.6f + 0.12f * i;
        Buffer thud = boom(len, 90.0f + 15 * i, 40.0f + 4 * i, 0.08f + 0.02f * i, s);
        Buffer grit = crackle(len, 80.0f + 20 * i, 700.0f + 150 * i, 0.003f, s + 1, 0.25f);
        Buffer dust = roar(len, 0.003f, 0.15f, 2000, 300, s + 2);
        save(out, "DebrisSounds/Debris_Impact" + std::to_string(i) + "_SFX",
             mixAll({{&thud, 1.0f}, {&grit, 0.5f}, {&dust, 0.5f}}), 0.8f);
    }
}

// ---------------------------------------------------------------- loops: tyres, fire, city

void loops(Output& out) {
    {
        // Tyre squeal: a wavering resonant tone over hiss.
        Buffer b(frames(1.8f));
        Noise n(700);
        Biquad bp, bp2;
        Osc o;
        for (size_t i = 0; i < b.size(); ++i) {
            float wob = n.smooth(7.0f);
            float f = 1350 + 120 * wob;
            // This band follows the wavering tone at 1.6 times its pitch, 2160 Hz at the centre,
            // so tone and hiss move together. The second band stays put.
            bp.bandpass(f * 1.6f, 6);
            bp2.bandpass(2600, 2);
            b[i] = 0.5f * o.next(f, Wave::Triangle) * (0.7f + 0.3f * n.smooth(13)) +
                   1.5f * bp.process(n.white()) + 0.5f * bp2.process(n.white());
        }
        saveLoop(out, "Skid_SFX", b, 1.5f, 0.7f);
    }
    {
        // Rolling on asphalt: a low road rumble with fine grit.
        Buffer b(frames(2.3f));
        Noise n(710);
        Biquad lp, hp, bp;
        // These filters never change, so they are set once before the loop. In the squeal above,
        // the band has to be set per sample because its centre moves.
        lp.lowpass(380, 0.7f);
        hp.highpass(40);
        bp.bandpass(1800, 0.8f);
        for (size_t i = 0; i < b.size(); ++i) {
            b[i] = hp.process(lp.process(n.brown())) * (0.85f + 0.15f * n.smooth(3)) +
                   0.08f * bp.process(n.white());
        }
        saveLoop(out, "CarAsphalt_SFX", b, 2.0f, 0.7f);
    }
    {
        // Metal scraping along the street: grinding partials and sparks of hiss.
        Buffer b(frames(1.8f));
        Noise n(720);
        Biquad bp1, bp2, bp3;
        for (size_t i = 0; i < b.size(); ++i) {
            float g = 0.6f + 0.4f * n.smooth(22);
            bp1.bandpass(2200 + 300 * n.smooth(5), 8);
            bp2.bandpass(3700, 10);
            bp3.bandpass(900, 3);
            // One noise value feeds all three bands, so they flare up together like one scraping
            // surface. Separate draws would sound like three sources.
            float w = n.white();
            b[i] = g * (bp1.process(w) * 2.5f + bp2.process(w) * 2.0f + bp3.process(w));
        }
        saveLoop(out, "Slide_SFX", b, 1.5f, 0.7f);
    }
    {
        // Fire: a low roar with crackles (the menu plays it as music as well).
        Buffer r(frames(4.4f));
        Noise n(730);
        Biquad lp;
        lp.lowpass(500, 0.7f);
        for (size_t i = 0; i < r.size(); ++i) {
            r[i] = lp.process(n.brown()) * (0.7f + 0.3f * n.smooth(2.5f));
        }
        // No fadeTau is passed to either crackle, so their level stays even across the 4.4 s and
        // the loop point doesn't stand out.
        Buffer c = crackle(4.4f, 35, 1500, 0.003f, 731);
        Buffer pops = crackle(4.4f, 6, 300, 0.015f, 732);
        saveLoop(out, "Fire_SFX", mixAll({{&r, 1.0f}, {&c, 0.6f}, {&pops, 0.5f}}), 4.0f);
    }
    {
        // The city: distant traffic hum, wind, the odd bird and far-off horn.
        const float len = 12.0f;
        Buffer b(frames(len + 0.6f));
        Noise n(740);
        Biquad lp, hp;
        lp.lowpass(600, 0.6f);
        hp.highpass(60);
        for (size_t i = 0; i < b.size(); ++i) {
            b[i] = hp.process(lp.process(n.pink())) * (0.7f + 0.3f * n.smooth(0.4f));
        }
        Rng rng(741);
        // The last bird starts by 11.5 s and its three chirps take 0.29 s, so it is finished
        // before the loop's end at 12 s.
        for (int k = 0; k < 9; ++k) {
            // Bird chirps: quick downward sweeps.
            float at = rng.uniform(0.5f, len - 0.5f);
            float f0 = rng.uniform(2800, 4200);
            size_t start = frames(at);
            Osc o;
            for (int c = 0; c < 3; ++c) {
                size_t s0 = start + frames(0.11f * c);
                for (size_t i = 0; i < frames(0.07f) && s0 + i < b.size(); ++i) {
                    float t = timeOf(i);
                    // The half sine opens and closes each 70 ms chirp at silence. The pitch drops
                    // by 17.5% over it, for example from 3000 to 2475 Hz.
                    b[s0 + i] += 0.06f * std::sin(kPi * t / 0.07f) *
                                 o.next(f0 * (1.0f - 2.5f * t), Wave::Sine);
                }
            }
        }
        for (int k = 0; k < 2; ++k) {
            // Starting by 10 s, a half-second horn ends by 10.5 s. That is what lets the loop
            // below write without a bounds check, so a later start or a shorter buffer would need
            // one.
            float at = rng.uniform(1.0f, len - 2.0f);
            size_t start = frames(at);
            Osc o1, o2;
            Biquad lpH;
            lpH.lowpass(900);
            for (size_t i = 0; i < frames(0.5f); ++i) {
                float t = timeOf(i);
                b[start + i] +=
                    0.03f * arEnvelope(t, 0.02f, 0.1f, 0.5f) *
                    lpH.process(o1.next(392, Wave::Square) + o2.next(494, Wave::Square));
            }
        }
        saveLoop(out, "Ambient_SFX", b, len, 0.5f);
    }
    {
        // Air-raid siren: rises and falls every two seconds; a whole number of cycles.
        const float period = 2.0f;
        // Two periods plus 0.5 s for the crossfade.
        Buffer b(frames(period * 2 + 0.5f));
        double phase = 0;
        Biquad lp;
        lp.lowpass(2500);
        for (size_t i = 0; i < b.size(); ++i) {
            float t = timeOf(i);
            // Moves between 250 and 950 Hz. The swing averages out over a period, so the 4 s loop
            // holds 600 * 4 = 2400 cycles and the phase meets itself at the seam.
            float f = 600 + 350 * std::sin(2 * kPi * t / period);
            phase += f / static_cast<double>(kRate);
            double p = phase - std::floor(phase);
            float v = static_cast<float>(std::sin(2 * 3.141592653589793 * p) +
                                         0.4 * std::sin(4 * 3.141592653589793 * p) +
                                         0.2 * std::sin(6 * 3.141592653589793 * p));
            b[i] = lp.process(v);
        }
        saveLoop(out, "NukeAlarm_SFX", b, period * 2, 0.75f);
    }
}

// ---------------------------------------------------------------- musical blips and jingles

// A bright synth note with a quick attack, for jingles and interface sounds.
Buffer note(float seconds, float freq, Wave wave, float decayTau, float vibrato = 0) {
    Buffer b(frames(seconds));
    Osc o, o2;
    Biquad lp;
    // The cutoff follows the note at six times its pitch, up to a ceiling of 9 kHz: 1320 Hz gives
    // 7920 Hz, 2200 Hz hits the ceiling.
    lp.lowpass(std::min(9000.0f, freq * 6));
    for (size_t i = 0; i < b.size(); ++i) {
        float t = timeOf(i);
        // `vibrato` is a fraction of the pitch, swinging six times a second; 0.004 means 0.4% up
        // and down.
        float f = freq * (1 + vibrato * std::sin(2 * kPi * 6 * t));
        float v = o.next(f, wave) * 0.7f + o2.next(f * 2.0f, Wave::Sine) * 0.2f;
        // The last envelope releases the note over its final 10 ms. It matters when decayTau is
        // long compared with the note, and inside a jingle, where the edge fades in save don't
        // reach the single notes.
        b[i] = lp.process(v) * std::min(1.0f, t / 0.004f) * expDecay(t, decayTau) *
               arEnvelope(t, 0, 0.01f, seconds);
    }
    return b;
}

// A bell: inharmonic partials with long decay (cash register, clock, star).
Buffer bell(float seconds, float freq, float tau, uint64_t seed) {
    // The spread of 0 keeps bells in tune, which the ice-cream melody relies on. The seed then
    // affects just the starting phases of the partials.
    return modal(seconds, freq, {1.0f, 2.0f, 2.76f, 5.4f, 8.93f}, tau, seed, 0.0f);
}

// Places each buffer at its time in seconds and adds it in, so events may overlap and may be
// listed in any order. The result ends where the last event ends.
Buffer sequence(const std::vector<std::pair<float, Buffer>>& events) {
    Buffer out;
    for (const auto& [at, b] : events) {
        addInto(out, b, frames(at));
    }
    return out;
}

// Notes at given times: {time, midi note}.
Buffer arpeggio(const std::vector<std::pair<float, int>>& notes, float noteLen, Wave wave,
                float tau) {
    std::vector<std::pair<float, Buffer>> ev;
    for (const auto& [t, n] : notes) {
        // Entries with the same time sound together as a chord. `noteLen` is the same for all
        // notes, so one longer than the spacing makes them ring into each other.
        ev.push_back({t, note(noteLen, noteFreq(n), wave, tau)});
    }
    return sequence(ev);
}

Buffer whoosh(float seconds, float fFrom, float fTo, uint64_t seed) {
    Buffer b(frames(seconds));
    Noise n(seed);
    Biquad bp;
    for (size_t i = 0; i < b.size(); ++i) {
        float x = timeOf(i) / seconds;
        // Sweeps by equal ratios, so halfway from 300 to 4000 Hz it is at about 1095 Hz. Both
        // frequencies must be above zero; fTo below fFrom gives a falling sweep.
        bp.bandpass(fFrom * std::pow(fTo / fFrom, x), 2.5f);
        // The half-sine envelope is loudest in the middle and silent at both ends, so a whoosh can
        // be placed anywhere in a sequence without a click.
        b[i] = bp.process(n.white()) * std::sin(kPi * x) * 2.0f;
    }
    return b;
}

void pickUps(Output& out) {
    save(out, "PickUpCoin_SFX", arpeggio({{0.0f, 83}, {0.07f, 88}}, 0.3f, Wave::Square, 0.12f),
         0.6f);
    save(out, "PickUpHiddenPackage_SFX",
         arpeggio({{0.0f, 72}, {0.1f, 76}, {0.2f, 79}, {0.3f, 84}, {0.45f, 88}}, 0.6f,
                  Wave::Pulse25, 0.3f));
    {
        Buffer beeps = arpeggio({{0.0f, 81}, {0.18f, 81}, {0.36f, 81}}, 0.12f, Wave::Square, 0.1f);
        // Placed at 0.45 s, the whoosh runs to 1.75 s, so its tail overlaps the boom at 1.6 s and
        // no gap opens before the bang.
        Buffer rise = whoosh(1.3f, 300, 4000, 800);
        Buffer b1 = boom(1.6f, 80, 35, 0.4f, 801);
        save(out, "PickUpExplosionTrigger_SFX",
             sequence({{0.0f, beeps}, {0.45f, rise}, {1.6f, b1}}));
    }
    save(out, "PickUpScoreMultiplierx2_SFX",
         arpeggio({{0.0f, 76}, {0.09f, 83}}, 0.35f, Wave::Saw, 0.15f), 0.7f);
    save(out, "PickUpScoreMultiplierx4_SFX",
         arpeggio({{0.0f, 79}, {0.07f, 83}, {0.14f, 86}, {0.21f, 91}}, 0.35f, Wave::Saw, 0.15f),
         0.7f);
    {
        // Secret crate: a shimmering chord with tremolo.
        Buffer b;
        for (int n : {69, 72, 76, 81}) {
            Buffer nb = note(1.4f, noteFreq(n), Wave::Triangle, 0.8f, 0.004f);
            for (size_t i = 0; i < nb.size(); ++i) {
                // Tremolo at 9 Hz between 0.4 and 1.0 of the level. Each note gets it in the same
                // phase, so the chord shimmers as one.
                nb[i] *= 0.7f + 0.3f * std::sin(2 * kPi * 9 * timeOf(i));
            }
            addInto(b, nb, 0);
        }
        Buffer wood = modal(0.3f, 220, {1.0f, 2.4f, 3.9f}, 0.04f, 802);
        save(out, "PickUpSecretCrate_SFX", sequence({{0.0f, wood}, {0.05f, b}}));
    }
    {
        Buffer w = whoosh(0.9f, 400, 6000, 803);
        Buffer sweep(frames(0.9f));
        Osc o;
        for (size_t i = 0; i < sweep.size(); ++i) {
            float x = timeOf(i) / 0.9f;
            sweep[i] = 0.3f * o.next(150 + 900 * x * x, Wave::Saw) * std::sin(kPi * x);
        }
        save(out, "PickUpInstantNitro_SFX", mixAll({{&w, 1.0f}, {&sweep, 0.6f}}));
    }
    {
        // Shield: a warm rising hum.
        Buffer b(frames(1.0f));
        Osc a, c, d;
        for (size_t i = 0; i < b.size(); ++i) {
            float t = timeOf(i);
            float f = 220 * (1 + 0.5f * t);
            // Root, fifth and a slightly sharp octave. The 2.003 instead of 2 beats slowly against
            // the root's second harmonic, about 0.66 Hz at the start. All three rise by half over
            // the second.
            b[i] = (a.next(f, Wave::Saw) + c.next(f * 1.5f, Wave::Saw) * 0.6f +
                    d.next(f * 2.003f, Wave::Sine)) *
                   arEnvelope(t, 0.15f, 0.35f, 1.0f);
        }
        Biquad lp;
        lp.lowpass(2000);
        for (float& s : b) {
            s = lp.process(s);
        }
        save(out, "PickUpShield_SFX", b, 0.7f);
    }
    {
        std::vector<std::pair<float, Buffer>> ev;
        for (int k = 0; k < 4; ++k) {
            ev.push_back({0.12f * k, modal(0.1f, 2500, {1.0f, 2.3f}, 0.01f, 810 + k)});
        }
        ev.push_back({0.5f, bell(1.2f, 1046, 0.4f, 815)});
        save(out, "PickUpTimeBonus_SFX", sequence(ev));
    }
    {
        // Quad damage: a heavy power chord swelling in.
        Buffer b;
        for (int n : {40, 47, 52}) {
            Buffer nb(frames(1.1f));
            Osc o;
            for (size_t i = 0; i < nb.size(); ++i) {
                float t = timeOf(i);
                // Each note is distorted on its own before the sum. Saturating the whole chord
                // would add sum and difference tones between the notes and muddy it.
                nb[i] = saturate(o.next(noteFreq(n), Wave::Saw) * 3.0f) *
                        arEnvelope(t, 0.25f, 0.3f, 1.1f);
            }
            addInto(b, nb, 0);
        }
        Biquad lp;
        lp.lowpass(1800);
        for (float& s : b) {
            s = lp.process(s);
        }
        save(out, "PickUpQuadDamage_SFX", b);
    }
    {
        Buffer w = whoosh(0.5f, 2000, 300, 820);
        Buffer b1 = boom(1.5f, 120, 40, 0.35f, 821);
        Buffer r = roar(1.5f, 0.003f, 0.4f, 5000, 400, 822);
        // Boom and roar start together at 0.35 s, while the 0.5 s falling whoosh is already
        // fading, so the sweep runs straight into the blast.
        save(out, "PickUpInstantExplosion_SFX", sequence({{0.0f, w}, {0.35f, b1}, {0.35f, r}}));
    }
    {
        Buffer click = crackle(0.05f, 60, 2000, 0.002f, 830);
        Buffer ding = bell(1.0f, 1568, 0.35f, 831);
        save(out, "PickUpCashBonus_SFX", sequence({{0.0f, click}, {0.05f, ding}}));
    }
    {
        std::vector<std::pair<float, Buffer>> ev;
        ev.push_back({0.0f, crackle(0.05f, 60, 2000, 0.002f, 840)});
        ev.push_back({0.05f, bell(1.4f, 1568, 0.4f, 841)});
        ev.push_back({0.2f, bell(1.4f, 2093, 0.4f, 842)});
        Rng rng(843);
        for (int k = 0; k < 14; ++k) {
            // The jitter of up to 0.03 s is smaller than the 0.05 s spacing, so the coins sound
            // irregular but stay in order. Time is drawn before pitch, and swapping them would
            // change the clip.
            ev.push_back(
                {0.3f + 0.05f * k + rng.uniform(0, 0.03f),
                 modal(0.3f, rng.uniform(2500, 4200), {1.0f, 1.7f, 2.9f}, 0.05f, 844 + k)});
        }
        save(out, "PickUpCashBonusBig_SFX", sequence(ev));
    }
    {
        Buffer fuse = crackle(0.7f, 300, 3000, 0.001f, 850);
        Buffer click = modal(0.1f, 900, {1.0f, 3.1f}, 0.01f, 851);
        Buffer ding = arpeggio({{0.0f, 84}, {0.08f, 91}}, 0.4f, Wave::Square, 0.15f);
        save(out, "PickUpDetonatorUpgrade_SFX",
             sequence({{0.0f, fuse}, {0.65f, click}, {0.7f, ding}}));
    }
}

void interfaceSounds(Output& out) {
    save(out, "Select_SFX", note(0.08f, 1320, Wave::Square, 0.03f), 0.5f);
    save(out, "Back_SFX", arpeggio({{0.0f, 76}, {0.06f, 69}}, 0.1f, Wave::Square, 0.04f), 0.5f);
    // Pause falls from 79 to 72 and UnPause climbs back over the same two notes, so the pair must
    // be changed together.
    save(out, "Pause_SFX", arpeggio({{0.0f, 79}, {0.1f, 72}}, 0.2f, Wave::Triangle, 0.1f), 0.6f);
    save(out, "UnPause_SFX", arpeggio({{0.0f, 72}, {0.1f, 79}}, 0.2f, Wave::Triangle, 0.1f), 0.6f);
    {
        std::vector<std::pair<float, Buffer>> ev;
        ev.push_back({0.0f, bell(0.9f, 1760, 0.3f, 900)});
        for (int k = 0; k < 6; ++k) {
            ev.push_back(
                {0.08f + 0.04f * k, modal(0.25f, 3000.0f + 150 * k, {1.0f, 1.8f}, 0.04f, 901 + k)});
        }
        save(out, "Buy_SFX", sequence(ev), 0.7f);
    }
    {
        Buffer a = note(0.18f, 140, Wave::Square, 0.2f);
        Buffer b = note(0.25f, 110, Wave::Square, 0.2f);
        save(out, "CannotBuy_SFX", sequence({{0.0f, a}, {0.2f, b}}), 0.55f);
    }
    {
        Buffer click = modal(0.08f, 1200, {1.0f, 2.6f}, 0.008f, 910);
        Buffer ping = note(0.3f, noteFreq(88), Wave::Triangle, 0.12f);
        save(out, "Equip_SFX", sequence({{0.0f, click}, {0.04f, ping}}), 0.6f);
    }
    // The last three entries share 0.55 s: the run up ends on a chord instead of a single note.
    save(out, "MissionCleared_SFX",
         arpeggio({{0.0f, 67},
                   {0.12f, 72},
                   {0.24f, 76},
                   {0.36f, 79},
                   {0.55f, 84},
                   {0.55f, 76},
                   {0.55f, 79}},
                  0.9f, Wave::Pulse25, 0.45f));
    {
        Buffer sparkle;
        Rng rng(920);
        // Twelve bells 0.05 s apart, the last at 0.55 s, so the chord at 0.3 s comes in while they
        // are still falling.
        for (int k = 0; k < 12; ++k) {
            addInto(sparkle, bell(0.5f, rng.uniform(2000, 5000), 0.12f, 921 + k),
                    frames(0.05f * k));
        }
        Buffer chord =
            arpeggio({{0.3f, 72}, {0.3f, 76}, {0.3f, 79}, {0.3f, 84}}, 1.2f, Wave::Triangle, 0.6f);
        save(out, "ItemUnlocked_SFX", mixAll({{&sparkle, 0.4f}, {&chord, 1.0f}}));
    }
    save(out, "Level_SFX",
         arpeggio({{0.0f, 60},
                   {0.08f, 64},
                   {0.16f, 67},
                   {0.24f, 72},
                   {0.32f, 76},
                   {0.40f, 79},
                   {0.48f, 84}},
                  0.6f, Wave::Square, 0.25f),
         0.7f);
    save(out, "Star_SFX", bell(0.8f, 2637, 0.25f, 930), 0.6f);
    save(out, "NewHighscore_SFX",
         arpeggio({{0.0f, 72},
                   {0.15f, 72},
                   {0.3f, 72},
                   {0.45f, 79},
                   {0.9f, 77},
                   {1.05f, 79},
                   {1.2f, 84},
                   {1.2f, 76},
                   {1.2f, 79}},
                  1.0f, Wave::Saw, 0.35f));
    save(out, "StuntCounter_SFX", note(0.05f, 2200, Wave::Square, 0.015f), 0.45f);
    save(out, "StuntBonusBig_SFX",
         arpeggio({{0.0f, 60}, {0.0f, 64}, {0.0f, 67}, {0.0f, 72}, {0.2f, 84}}, 1.0f, Wave::Saw,
                  0.4f));
    save(out, "StuntBonusSmall_SFX",
         arpeggio({{0.0f, 76}, {0.0f, 79}, {0.1f, 84}}, 0.4f, Wave::Triangle, 0.15f), 0.7f);
    {
        // Get ready: a drum roll under three rising stabs, about as long as the wait.
        Buffer roll = crackle(3.3f, 30, 200, 0.02f, 940);
        // Swells the roll in a straight line from 0.3 to full level at the end of its 3.3 s.
        for (size_t i = 0; i < roll.size(); ++i) {
            roll[i] *= 0.3f + 0.7f * timeOf(i) / 3.3f;
        }
        // Each stab is a note with the fifth above it, two semitones higher than the stab before.
        // The last starts at 2.4 s and ends at 3.1 s, inside the roll.
        Buffer stabs =
            arpeggio({{0.2f, 60}, {0.2f, 67}, {1.3f, 62}, {1.3f, 69}, {2.4f, 64}, {2.4f, 71}}, 0.7f,
                     Wave::Saw, 0.3f);
        save(out, "GetReadyJingle_SFX", mixAll({{&roll, 0.5f}, {&stabs, 1.0f}}));
    }
    {
        Buffer hit =
            arpeggio({{0.0f, 72}, {0.0f, 76}, {0.0f, 79}, {0.0f, 84}}, 0.9f, Wave::Saw, 0.35f);
        Buffer w = whoosh(0.6f, 500, 5000, 950);
        save(out, "Go_SFX", mixAll({{&hit, 1.0f}, {&w, 0.5f}}));
    }
    save(out, "DamageWarning_SFX", note(0.16f, 1000, Wave::Square, 0.2f), 0.55f);
    {
        Buffer w = whoosh(1.0f, 300, 5000, 960);
        Buffer up =
            arpeggio({{0.3f, 72}, {0.38f, 79}, {0.46f, 84}, {0.54f, 91}}, 0.5f, Wave::Sine, 0.2f);
        save(out, "Respawn_SFX", mixAll({{&w, 0.8f}, {&up, 1.0f}}));
    }
}

void vehicleActions(Output& out) {
    {
        // School bus dash: an air-brake blast and a roar.
        Buffer hiss = whoosh(0.9f, 6000, 1500, 1000);
        // Revs from 40 to 100 Hz in a third of a second and holds. The clip doesn't loop, so the
        // pitch needs no rounding through loopFreq.
        Buffer rev = engineTone(
            1.0f, [](float t) { return 40 + 60 * std::min(1.0f, t * 3); },
            [](float) { return 1.0f; },
            EngineTimbre{{1.0f, 0.8f, 0.6f, 0.5f, 0.4f}, 0.3f, 0.5f, 2500, 2000, 2.5f}, 1001);
        fadeEdges(rev, 0.01f, 0.3f);
        save(out, "SchoolbusPush_SFX", mixAll({{&hiss, 0.8f}, {&rev, 0.8f}}));
    }
    {
        // Monster truck jump: a big spring "boing".
        Buffer b(frames(0.9f));
        Osc o;
        for (size_t i = 0; i < b.size(); ++i) {
            float t = timeOf(i);
            // The spring: a 14 Hz wobble of up to 30 Hz that dies away on a pitch climbing from 90
            // to 306 Hz.
            float f = 90 + 240 * t + 30 * std::sin(2 * kPi * 14 * t) * expDecay(t, 0.4f);
            b[i] = o.next(f, Wave::Triangle) * expDecay(t, 0.35f) * std::min(1.0f, t / 0.005f);
        }
        Buffer thump = boom(0.4f, 100, 50, 0.08f, 1010);
        save(out, "MonsterTruckJump_SFX", mixAll({{&b, 1.0f}, {&thump, 0.8f}}));
    }
    {
        // Wheel loader scoop: hydraulics and a clank of the bucket.
        Buffer b(frames(1.1f));
        Osc o;
        Noise n(1020);
        Biquad bp;
        bp.bandpass(1200, 4);
        for (size_t i = 0; i < b.size(); ++i) {
            float t = timeOf(i);
            b[i] = (0.4f * o.next(420 + 180 * t, Wave::Saw) + bp.process(n.white()) * 1.5f) *
                   arEnvelope(t, 0.05f, 0.2f, 1.1f);
        }
        Biquad lp;
        lp.lowpass(2500);
        for (float& s : b) {
            s = lp.process(s);
        }
        Buffer clank = modal(0.8f, 260, {1.0f, 2.4f, 3.7f, 5.2f}, 0.2f, 1021);
        // The clank starts halfway through the hydraulics and rings until 1.35 s, so it sets the
        // length of the clip.
        save(out, "WheelLoaderScoop_SFX", sequence({{0.0f, b}, {0.55f, clank}}));
    }
    {
        // Plane glide: jet roar swelling through a sweep.
        Buffer b(frames(2.2f));
        Noise n(1030);
        Biquad bp;
        Osc o;
        for (size_t i = 0; i < b.size(); ++i) {
            float x = timeOf(i) / 2.2f;
            // The band rises from 600 to 3100 Hz and returns, on the same half sine as the
            // loudness below, so the jet is brightest when it is loudest.
            bp.bandpass(600 + 2500 * std::sin(kPi * x), 1.2f);
            b[i] = (bp.process(n.pink()) * 3 + 0.15f * o.next(3000 + 1500 * x, Wave::Sine)) *
                   std::sin(kPi * x);
        }
        save(out, "BoeingGlide_SFX", b);
    }
}

// ---------------------------------------------------------------- horns

Buffer horn(float seconds, const std::vector<float>& freqs, Wave wave, float cutoff,
            const std::vector<std::pair<float, float>>& honks) {
    // `honks` holds start and length pairs in seconds. They should end before `seconds`, since
    // what falls past the buffer is not rendered.
    Buffer b(frames(seconds));
    // One oscillator per tone, running on through the pauses, so the second honk continues the
    // wave instead of restarting it.
    std::vector<Osc> osc(freqs.size());
    Biquad lp, lp2;
    lp.lowpass(cutoff, 1.2f);
    lp2.lowpass(cutoff * 1.5f);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = timeOf(i);
        float env = 0;
        for (const auto& [start, len] : honks) {
            // Adding the envelopes works as long as the honks don't overlap; two at once would
            // double the level.
            env += arEnvelope(t - start, 0.01f, 0.03f, len);
        }
        float v = 0;
        for (size_t k = 0; k < freqs.size(); ++k) {
            v += osc[k].next(freqs[k], wave);
        }
        // The tones are saturated as a sum, which gives the rough blend of a real horn. The
        // envelope comes last, so the timbre stays the same during attack and release and the
        // pauses are silent.
        b[i] = lp2.process(lp.process(saturate(v * 1.5f))) * env;
    }
    return b;
}

void horns(Output& out) {
    save(out, "TrafficSounds/CarHorn1_SFX",
         horn(0.6f, {415, 523}, Wave::Square, 1800, {{0.0f, 0.5f}}), 0.7f);
    save(out, "TrafficSounds/CarHorn2_SFX",
         horn(0.6f, {370, 466}, Wave::Square, 1500, {{0.0f, 0.18f}, {0.25f, 0.3f}}), 0.7f);
    save(out, "TrafficSounds/HatchbackHorn_SFX",
         horn(0.45f, {660, 830}, Wave::Pulse25, 3000, {{0.0f, 0.12f}, {0.18f, 0.14f}}), 0.6f);
    save(out, "TrafficSounds/TaxiHorn_SFX",
         horn(0.9f, {440, 554}, Wave::Square, 2200, {{0.0f, 0.12f}, {0.17f, 0.12f}, {0.4f, 0.45f}}),
         0.7f);
    save(out, "TrafficSounds/TruckHorn_SFX",
         horn(1.3f, {185, 233, 277}, Wave::Saw, 1200, {{0.0f, 1.2f}}), 0.75f);
    save(out, "TrafficSounds/VanHorn_SFX",
         horn(0.7f, {330, 392}, Wave::Square, 1400, {{0.0f, 0.6f}}), 0.7f);
    save(out, "TrafficSounds/PickupHorn_SFX",
         horn(0.7f, {294, 370}, Wave::Saw, 1300, {{0.0f, 0.25f}, {0.32f, 0.3f}}), 0.7f);
    {
        // Police: two wails of the siren, starting and ending quiet so repeats join.
        Buffer b(frames(2.4f));
        Osc o;
        Biquad lp;
        lp.lowpass(3000);
        for (size_t i = 0; i < b.size(); ++i) {
            float t = timeOf(i);
            // The shift of a quarter turn starts the pitch at its lowest, 450 Hz. It peaks at 1350
            // Hz after 0.6 s and is back at 450 Hz at 2.4 s, so the pitch also matches when the
            // clip repeats.
            float f = 900 + 450 * std::sin(2 * kPi * t / 1.2f - kPi / 2);
            b[i] = lp.process(o.next(f, Wave::Triangle)) * arEnvelope(t, 0.08f, 0.15f, 2.4f);
        }
        save(out, "TrafficSounds/PoliceSiren_SFX", b, 0.7f);
    }
    {
        // Ice-cream van: a music-box tune.
        const std::vector<int> tune = {72, 76, 79, 76, 77, 74, 71, 74, 72, 67, 72};
        std::vector<std::pair<float, Buffer>> ev;
        for (size_t k = 0; k < tune.size(); ++k) {
            // Notes come every 0.2 s but ring for 0.7 s, so up to four sound at once, as in a
            // music box without dampers.
            ev.push_back(
                {0.2f * static_cast<float>(k), bell(0.7f, noteFreq(tune[k]), 0.25f, 1100 + k)});
        }
        save(out, "TrafficSounds/IceCreamJingle_SFX", sequence(ev), 0.7f);
    }
    save(out, "TrafficSounds/BusHorn_SFX",
         horn(1.0f, {165, 196, 247}, Wave::Saw, 1000, {{0.0f, 0.35f}, {0.45f, 0.5f}}), 0.75f);
}

// ---------------------------------------------------------------- props and buildings

void props(Output& out) {
    {
        // Wood splintering: cracks over a hollow knock.
        Buffer knock = modal(0.6f, 240, {1.0f, 2.2f, 3.6f}, 0.06f, 1200);
        Buffer cracks = crackle(0.6f, 60, 600, 0.006f, 1201, 0.15f);
        save(out, "CrateBreak_SFX", mixAll({{&knock, 0.8f}, {&cracks, 1.0f}}));
    }
    {
        Buffer knock = modal(0.6f, 170, {1.0f, 2.5f, 4.1f}, 0.05f, 1210);
        Buffer cracks = crackle(0.6f, 45, 400, 0.008f, 1211, 0.2f);
        Buffer thud = boom(0.4f, 110, 60, 0.06f, 1212);
        save(out, "PalletBreak_SFX", mixAll({{&knock, 0.6f}, {&cracks, 1.0f}, {&thud, 0.6f}}));
    }
    {
        // Leaves: rustling high noise.
        Buffer b(frames(0.8f));
        Noise n(1220);
        Biquad hp, lp;
        hp.highpass(2500);
        lp.lowpass(9000);
        for (size_t i = 0; i < b.size(); ++i) {
            float t = timeOf(i);
            // The fabs folds the slow noise upwards, so the flutter adds to a base level of 0.5
            // and the rustle never drops out.
            b[i] = lp.process(hp.process(n.white())) * (0.5f + 0.5f * std::fabs(n.smooth(30))) *
                   arEnvelope(t, 0.03f, 0.4f, 0.8f);
        }
        save(out, "HedgeRustle_SFX", b, 0.6f);
    }
    save(out, "GlassBreak_SFX", glass(1.8f, 320, 1230));
    save(out, "ConeHit_SFX", modal(0.35f, 520, {1.0f, 1.9f, 3.3f}, 0.04f, 1240), 0.7f);
    {
        // The ratios are close to those of an ideal round drumhead, which gives a hollow drum tone
        // where evenly spaced partials would sound like a pitched note.
        Buffer drum = modal(0.9f, 150, {1.0f, 1.59f, 2.14f, 2.65f, 3.16f}, 0.25f, 1250);
        Buffer thud = boom(0.5f, 120, 60, 0.08f, 1251);
        save(out, "BarrelHit_SFX", mixAll({{&drum, 1.0f}, {&thud, 0.7f}}));
    }
    save(out, "MetalHit_SFX", modal(1.0f, 420, {1.0f, 2.76f, 5.4f, 8.9f}, 0.3f, 1260));
    {
        Buffer clank = modal(0.8f, 330, {1.0f, 2.3f, 3.8f}, 0.12f, 1270);
        Buffer spray(frames(1.5f));
        Noise n(1271);
        Biquad hp;
        hp.highpass(3000);
        for (size_t i = 0; i < spray.size(); ++i) {
            // The spray fades over its last 0.8 s, and so goes on after the 0.8 s clank has died.
            spray[i] = hp.process(n.white()) * arEnvelope(timeOf(i), 0.05f, 0.8f, 1.5f);
        }
        save(out, "HydrantHit_SFX", mixAll({{&clank, 1.0f}, {&spray, 0.4f}}));
    }
    {
        Buffer cracks = crackle(0.7f, 50, 500, 0.007f, 1280, 0.2f);
        Buffer knock = modal(0.7f, 200, {1.0f, 2.8f}, 0.08f, 1281);
        Buffer clang = modal(0.7f, 600, {1.0f, 2.7f}, 0.1f, 1282);
        save(out, "BenchBreak_SFX", mixAll({{&cracks, 1.0f}, {&knock, 0.5f}, {&clang, 0.3f}}));
    }
    {
        Buffer thud = boom(0.8f, 90, 45, 0.15f, 1290);
        Buffer rattle = crackle(0.8f, 80, 900, 0.004f, 1291, 0.3f);
        Buffer metal = modal(0.8f, 180, {1.0f, 2.2f, 3.1f}, 0.2f, 1292);
        save(out, "DumpsterHit_SFX", mixAll({{&thud, 1.0f}, {&rattle, 0.6f}, {&metal, 0.5f}}));
    }
}

// One row per building. The layers of a collapse take their seeds as offsets from `seed`, and the
// numbers scale a common recipe in buildings.
struct CollapseDef {
    std::string name;
    float seconds;
    float lowness; // 0 small kiosk .. 1 tower
    float metal;   // steel groans and clangs
    // Scales both the number of shards and their level: 1.6 gives 320 shards at a gain of 0.96,
    // and 0 skips the layer.
    float glassAmount;
    uint64_t seed;
};

void buildings(Output& out) {
    const std::vector<CollapseDef> collapses = {
        {"OfficeCollapse_SFX", 7.0f, 1.0f, 0.3f, 1.0f, 1300},
        {"CarDealerCollapse_SFX", 5.0f, 0.6f, 0.2f, 1.6f, 1310},
        {"CraneCollapse_SFX", 6.0f, 0.7f, 1.2f, 0.0f, 1320},
        {"BridgeCollapse_SFX", 6.5f, 0.9f, 0.8f, 0.0f, 1330},
        {"WarehouseCollapse_SFX", 5.5f, 0.7f, 0.9f, 0.2f, 1340},
        {"KioskCollapse_SFX", 3.0f, 0.3f, 0.3f, 0.6f, 1350},
        {"HangarCollapse_SFX", 6.0f, 0.8f, 1.0f, 0.3f, 1360},
        {"ParkingCollapse_SFX", 6.5f, 0.95f, 0.2f, 0.1f, 1370},
        {"WaterTowerCollapse_SFX", 4.5f, 0.6f, 1.1f, 0.0f, 1380},
    };
    for (const CollapseDef& c : collapses) {
        // More lowness means a deeper boom: the kiosk at 0.3 falls from 81 to 26.4 Hz, the office
        // at 1.0 from 60 to 18 Hz.
        Buffer blast = boom(c.seconds, 90 - 30 * c.lowness, 30 - 12 * c.lowness, 0.5f, c.seed);
        // The decay is 35% of the length, so the rumble fills short and long collapses alike: 2.45
        // s for the 7 s office.
        Buffer rumble =
            roar(c.seconds, 0.4f, c.seconds * 0.35f, 1500 - 700 * c.lowness, 150, c.seed + 1);
        Buffer rubble = crackle(c.seconds, 60, 500, 0.01f, c.seed + 2, c.seconds * 0.5f);
        Buffer parts;
        Rng rng(c.seed + 3);
        if (c.metal > 0) {
            for (int k = 0; k < 4; ++k) {
                // Steel groaning as it bends: slow sliding resonances.
                Buffer groan(frames(1.5f));
                Noise n(c.seed + 10 + k);
                Biquad bp;
                float f0 = rng.uniform(150, 400);
                for (size_t i = 0; i < groan.size(); ++i) {
                    float t = timeOf(i);
                    // The resonance slides down by 30% over the groan, from 300 to 210 Hz for
                    // example. The band is very narrow and passes little of the noise, hence the
                    // factor 6 below.
                    bp.bandpass(f0 * (1 - 0.3f * t / 1.5f), 25);
                    groan[i] = bp.process(n.white()) * 6 * std::sin(kPi * t / 1.5f);
                }
                // A late groan can outlast the nominal length. In the 3 s kiosk it may start at
                // 1.8 s and end at 3.3 s, and the mix grows to hold it.
                addInto(parts, groan, frames(rng.uniform(0.2f, c.seconds * 0.6f)), c.metal);
                addInto(
                    parts,
                    modal(1.0f, rng.uniform(200, 600), {1.0f, 2.6f, 4.3f}, 0.3f, c.seed + 20 + k),
                    frames(rng.uniform(0.5f, c.seconds * 0.7f)), 0.4f * c.metal);
            }
        }
        if (c.glassAmount > 0) {
            addInto(parts, glass(1.8f, static_cast<int>(200 * c.glassAmount), c.seed + 30),
                    frames(0.05f), c.glassAmount * 0.6f);
        }
        Buffer all = mixAll({{&blast, 1.0f}, {&rumble, 1.2f}, {&rubble, 0.3f}, {&parts, 1.0f}});
        // Fades the finished mix, so the fade sits at its real end, even when a groan or clang has
        // made it longer than c.seconds. There is no fade-in here, to keep the first hit hard;
        // save adds its 2 ms.
        fadeEdges(all, 0.0f, 0.8f);
        save(out, c.name, all);
    }
    {
        Buffer b1 = boom(2.5f, 140, 40, 0.4f, 1400);
        Buffer r = roar(2.5f, 0.002f, 0.6f, 7000, 400, 1401);
        save(out, "BuildingExplosion_SFX", mixAll({{&b1, 1.0f}, {&r, 1.0f}}));
    }
    {
        Buffer r = roar(3.0f, 0.2f, 1.0f, 1200, 200, 1410);
        Buffer c = crackle(3.0f, 70, 600, 0.008f, 1411, 1.2f);
        save(out, "BuildingCrumble_SFX", mixAll({{&r, 1.0f}, {&c, 0.5f}}));
    }
}

} // namespace

// Entry point for all sound effects. The groups share nothing but `out`, and each builds its
// generators from its own fixed seeds, so changing the order of these calls leaves the clips
// themselves unchanged.
void generateSounds(Output& out) {
    engines(out);
    crashes(out);
    loops(out);
    pickUps(out);
    interfaceSounds(out);
    vehicleActions(out);
    horns(out);
    props(out);
    buildings(out);
}

} // namespace gen
