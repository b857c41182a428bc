// Keyframe clips that move the objects of a tree (translation, rotation,
// scale of descendants by name or by child index), and the component that plays them in game
// time at the animation step of the frame. Not a skinning or blending system.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Subsystem.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Object;

enum class WrapMode { Once, Loop, PingPong, ClampForever };

struct AnimationCurve {
    std::string path; // from the animated object: "" itself, "a/b" a descendant
    // Child indices from the animated object, used instead of path when byIndex is set:
    // imported files bind by node, so unnamed or same-named nodes still get their own curve.
    bool byIndex = false;
    std::vector<size_t> indexPath;
    bool step = false; // hold each key instead of interpolating
    std::vector<float> translationTimes;
    std::vector<Vec3> translations;
    std::vector<float> rotationTimes;
    std::vector<Quat> rotations;
    std::vector<float> scaleTimes;
    std::vector<Vec3> scales;

    // The object this curve moves under root, or null when the tree has no such node.
    Object* target(Object& root) const;
};

struct AnimationClip {
    std::string name;
    float length = 0; // s
    WrapMode wrapMode = WrapMode::Once;
    std::vector<AnimationCurve> curves;

    // Puts the pose at `time` (seconds, already wrapped) on the tree under root.
    void apply(Object& root, float time) const;
    // Length from the last key of every curve.
    void recalculateLength();
};

class Animation final : public Component {
    ENGINE_COMPONENT(Animation)
public:
    struct State {
        float time = 0;  // s
        float speed = 1; // kept across plays
        bool playing = false;
    };

    std::vector<std::shared_ptr<AnimationClip>> clips;
    int defaultClip = 0;
    bool playAutomatically = false;

    // Plays the default clip from its current time.
    void play();
    // Plays the named clip from its current time (others stop); false when none has that name.
    bool play(const std::string& clipName);
    // Stops every clip and rewinds it.
    void stop();
    // Time 0 for every clip, without applying a pose.
    void rewind();
    // Applies the pose of the playing (else the default) clip at its current time, now.
    void sample();
    bool isPlaying() const;
    // The playback state of clip i (0 is "the first clip"), or of a clip by name.
    State* state(size_t i);
    State* state(const std::string& clipName);
    std::shared_ptr<AnimationClip> clip(const std::string& clipName) const;

    // Advances the playing clips by dt seconds of game time and applies their poses.
    void advance(float dt);

    void onLiveChanged(bool live) override;
    static void registerType();

private:
    void pEnsureStates();
    float pWrapped(const AnimationClip& c, float t) const;
    std::vector<State> pStates;
    bool pAutoPlayed = false;
};

// Advances every live Animation at the animation step of the frame.
class AnimationSystem : public Subsystem {
public:
    void animate(float dt) override;
    int order() const override { return 0; }
};

} // namespace engine
