/*
 * Samples keyframe curves into local transforms and keeps the clock of each clip. AnimationSystem
 * passes the frame's dt to components that are playing; advance adds it to the clip's time,
 * pWrapped folds that time into the clip's length, and apply writes the pose to the tree. The
 * public clips vector can grow at any moment, so the methods that index pStates first call
 * pEnsureStates. When several clips play at once, a later one in the list overwrites the channels
 * it shares with an earlier one.
 */
#include "engine/anim/Animation.h"

#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Runtime.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Index of the key at or before t, and the blend towards the next one.
std::pair<size_t, float> locate(const std::vector<float>& times, float t, bool step) {
    // Also covers an empty list, before front() is touched. Past both early returns, t lies
    // strictly between the first and last key, so times[i + 1] exists.
    if (times.size() < 2 || t <= times.front()) {
        return {0, 0.0f};
    }
    if (t >= times.back()) {
        return {times.size() - 1, 0.0f};
    }
    // upper_bound finds the first key after t, and the one before it is the key to hold. With keys
    // at 0, 1 and 3 and t = 1.5 it finds index 2, so i is 1 and f is 0.5 / 2 = 0.25.
    size_t i =
        static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin()) - 1;
    float span = times[i + 1] - times[i];
    float f = span > 0 ? (t - times[i]) / span : 0.0f;
    return {i, step ? 0.0f : f};
}

} // namespace

Object* AnimationCurve::target(Object& root) const {
    if (!byIndex) {
        return path.empty() ? &root : root.findPath(path);
    }
    Object* o = &root;
    for (size_t i : indexPath) {
        if (i >= o->childCount()) {
            return nullptr;
        }
        o = o->child(i);
    }
    return o;
}

void AnimationClip::apply(Object& root, float time) const {
    for (const AnimationCurve& c : curves) {
        Object* o = c.target(root);
        // A curve whose node is not in this tree is skipped; the others still move theirs.
        if (!o) {
            continue;
        }
        Transform& t = o->transform();
        // A channel without values is not written, so whatever position the object already has
        // stays.
        if (!c.translations.empty()) {
            auto [i, f] = locate(c.translationTimes, time, c.step);
            // Times and values are separate vectors and may differ in length, so the index is held
            // to the last value and a blend needs a next one.
            Vec3 v = c.translations[std::min(i, c.translations.size() - 1)];
            if (f > 0 && i + 1 < c.translations.size()) {
                v = glm::mix(v, c.translations[i + 1], f);
            }
            t.setLocalPosition(v);
        }
        if (!c.rotations.empty()) {
            auto [i, f] = locate(c.rotationTimes, time, c.step);
            Quat q = c.rotations[std::min(i, c.rotations.size() - 1)];
            if (f > 0 && i + 1 < c.rotations.size()) {
                q = slerp(q, c.rotations[i + 1], f);
            }
            t.setLocalRotation(q);
        }
        if (!c.scales.empty()) {
            auto [i, f] = locate(c.scaleTimes, time, c.step);
            Vec3 v = c.scales[std::min(i, c.scales.size() - 1)];
            if (f > 0 && i + 1 < c.scales.size()) {
                v = glm::mix(v, c.scales[i + 1], f);
            }
            t.setLocalScale(v);
        }
    }
}

void AnimationClip::recalculateLength() {
    // Takes back() as the latest key, so times must be ascending. A clip without keys ends with
    // length 0.
    length = 0;
    for (const AnimationCurve& c : curves) {
        for (const auto* times : {&c.translationTimes, &c.rotationTimes, &c.scaleTimes}) {
            if (!times->empty()) {
                length = std::max(length, times->back());
            }
        }
    }
}

void Animation::pEnsureStates() {
    // Only grows, so existing clips keep their time and speed. Growth can move the vector, which
    // invalidates pointers handed out by state().
    if (pStates.size() < clips.size()) {
        pStates.resize(clips.size());
    }
}

Animation::State* Animation::state(size_t i) {
    pEnsureStates();
    return i < pStates.size() ? &pStates[i] : nullptr;
}

Animation::State* Animation::state(const std::string& clipName) {
    pEnsureStates();
    for (size_t i = 0; i < clips.size(); ++i) {
        if (clips[i] && clips[i]->name == clipName) {
            return &pStates[i];
        }
    }
    return nullptr;
}

std::shared_ptr<AnimationClip> Animation::clip(const std::string& clipName) const {
    for (const auto& c : clips) {
        if (c && c->name == clipName) {
            return c;
        }
    }
    return nullptr;
}

void Animation::play() {
    pEnsureStates();
    if (defaultClip < 0 || defaultClip >= static_cast<int>(clips.size())) {
        return;
    }
    for (size_t i = 0; i < pStates.size(); ++i) {
        pStates[i].playing = static_cast<int>(i) == defaultClip;
    }
}

bool Animation::play(const std::string& clipName) {
    pEnsureStates();
    bool found = false;
    for (size_t i = 0; i < clips.size(); ++i) {
        // When several clips share the name, only the first plays. When none has it, all of them
        // end up stopped.
        bool me = clips[i] && clips[i]->name == clipName && !found;
        found = found || me;
        pStates[i].playing = me;
    }
    return found;
}

void Animation::stop() {
    pEnsureStates();
    for (State& s : pStates) {
        s.playing = false;
        s.time = 0;
    }
}

void Animation::rewind() {
    pEnsureStates();
    for (State& s : pStates) {
        s.time = 0;
    }
}

bool Animation::isPlaying() const {
    return std::any_of(pStates.begin(), pStates.end(), [](const State& s) { return s.playing; });
}

float Animation::pWrapped(const AnimationClip& c, float t) const {
    float len = c.length;
    // Also keeps fmod below from dividing by zero, which would give NaN.
    if (len <= 0) {
        return 0;
    }
    switch (c.wrapMode) {
    case WrapMode::Loop: {
        // fmod keeps the sign of t, so a clip running backwards is shifted up: length 2 and t =
        // -0.5 give 1.5.
        float w = std::fmod(t, len);
        return w < 0 ? w + len : w;
    }
    case WrapMode::PingPong: {
        // One period is there and back, twice the length: length 2 and t = 3 give 4 - 3 = 1, on
        // the way back.
        float w = std::fmod(std::abs(t), 2 * len);
        return w > len ? 2 * len - w : w;
    }
    case WrapMode::Once:
    case WrapMode::ClampForever:
        return std::clamp(t, 0.0f, len);
    }
    return t;
}

void Animation::sample() {
    pEnsureStates();
    for (size_t i = 0; i < clips.size(); ++i) {
        if (pStates[i].playing && clips[i]) {
            clips[i]->apply(object(), pWrapped(*clips[i], pStates[i].time));
            return;
        }
    }
    if (defaultClip >= 0 && defaultClip < static_cast<int>(clips.size()) && clips[defaultClip]) {
        const AnimationClip& c = *clips[defaultClip];
        c.apply(object(), pWrapped(c, pStates[defaultClip].time));
    }
}

void Animation::advance(float dt) {
    pEnsureStates();
    for (size_t i = 0; i < clips.size(); ++i) {
        State& s = pStates[i];
        if (!s.playing || !clips[i]) {
            continue;
        }
        const AnimationClip& c = *clips[i];
        // The stored time is left unwrapped, so the end test below can see that it has passed the
        // length.
        s.time += dt * s.speed;
        c.apply(object(), pWrapped(c, s.time));
        bool ended = s.speed >= 0 ? s.time >= c.length : s.time <= 0;
        if (c.wrapMode == WrapMode::Once && ended) {
            // The last pose stays; the clip stops and rewinds.
            s.playing = false;
            s.time = 0;
        }
    }
}

void Animation::onLiveChanged(bool live) {
    // Starts the clip only the first time the component goes live; later changes leave the
    // playback state alone.
    if (live && playAutomatically && !pAutoPlayed) {
        pAutoPlayed = true;
        play();
    }
}

void Animation::registerType() {
    Registry::instance()
        .add<Animation>("Animation")
        .field("defaultClip", &Animation::defaultClip)
        .field("playAutomatically", &Animation::playAutomatically)
        .operation("Play", static_cast<void (Animation::*)()>(&Animation::play))
        .operation("Stop", &Animation::stop)
        .operation("Rewind", &Animation::rewind)
        .operation("Sample", &Animation::sample);
}

void AnimationSystem::animate(float dt) {
    if (!Runtime::exists()) {
        return;
    }
    for (Object* o : Runtime::current().allObjects()) {
        for (Animation* a : o->getAll<Animation>()) {
            if (a->isActiveAndEnabled() && a->isPlaying()) {
                a->advance(dt);
            }
        }
    }
}

} // namespace engine
