/*
 * Records a crash as it happens (body poses, particle effects and sounds) and plays it back over
 * the halted scene from a choice of camera angles. lateUpdate drives both halves: during a run it
 * has pRecordFrame append to pFrames, pCarPath and pFrameTime, which share one frame index; while
 * pWatching is set it calls pShowFrame instead. A body's place in pBodies is also its index in a
 * frame's poses, so older frames may be shorter than later ones. Watch saves the scene's poses,
 * camera and time scale before stopping time, and Skip, which also runs at the last frame, puts
 * them back.
 */
#include "game/race/CrashReplay.h"

#include "engine/app/App.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiLayout.h"
#include "game/core/Data.h"
#include "game/core/Scripts.h"
#include "game/race/TrackManager.h"
#include "game/race/TrackScript.h"
#include "game/ui/UiElements.h"
#include "game/vehicles/CarScript.h"

#include <algorithm>
#include <cmath>

namespace {
engine::Handle<CrashReplay> sCurrent;

// The side view stands this far beside the car's path and this high above it, m.
constexpr float kSideDistance = 20.0f;
constexpr float kSideHeight = 8.0f;

// A blast this close to the car shakes the camera by up to this much, m; the
// shake dies away with this time constant, s of watching.
constexpr float kShakeNear = 20.0f;
constexpr float kShakeMost = 0.5f;
constexpr float kShakeFade = 0.35f;
// The scene's time is stopped while watching, so the shake and its clock advance by this fixed
// step for a shown frame.
constexpr float kLogicFrame = 1.0f / static_cast<float>(engine::App::kLogicRate);

// Drops the height without normalising, so callers can still test the length to see whether the
// car moved at all.
engine::Vec3 pFlat(engine::Vec3 v) {
    return engine::Vec3(v.x, 0.0f, v.z);
}

// Effects whose start is a blast: the camera shakes with them.
bool pIsBlast(const std::string& aName) {
    // A case-sensitive match anywhere in the name, so a "(Clone)" ending does not matter.
    return aName.find("Explosion") != std::string::npos ||
           aName.find("Shockwave") != std::string::npos;
}
} // namespace

CrashReplay* CrashReplay::Current() {
    return sCurrent.get();
}

void CrashReplay::awake() {
    sCurrent = this;
}

void CrashReplay::onDestroy() {
    // The scene is going: nothing to put back (the track flow resets the time scale).
    pWatching = false;
}

// Two frames are the least that can be shown, because pShowFrame blends frame f with f + 1; with a
// single frame the replay would end as soon as it began.
bool CrashReplay::CanWatch() const {
    return pRecorded && !pWatching && pFrames.size() > 1;
}

// Runs after the frame's updates, so the poses it reads are the ones the frame ended with. Once
// pRecorded is set, no more is recorded and the method only serves playback.
void CrashReplay::lateUpdate() {
    if (pWatching) {
        pShowFrame();
        return;
    }
    TrackScript* flow = Scripts::trackScript;
    if (pRecorded || flow == nullptr || !flow->trackManager) {
        return;
    }
    const TrackManager::State phase = flow->trackManager->state();
    if (!pCar && Data::playerCarScript) {
        pCar = &Data::playerCarScript->object();
    }
    // Either phase starts the recording, so a crash without a flight is kept too. A run that
    // reaches RESULT without passing through them leaves pRecorded false and cannot be watched.
    if (!pRecording &&
        (phase == TrackManager::State::AIRTIME || phase == TrackManager::State::CRASHTIME)) {
        pRecording = true;
    }
    if (!pRecording) {
        // Driving: only the last moments, for the take-off.
        if (Data::raceInProgress && phase == TrackManager::State::DRIVING) {
            // Append first, trim after: at most kLeadIn frames remain, and they become the opening
            // of the replay when the take-off comes.
            pRecordFrame();
            while (pFrames.size() > kLeadIn) {
                pDropFirstFrame();
            }
        }
        return;
    }
    // The limit counts the lead-in frames as well. A recording cut off by it is still complete
    // enough to watch.
    if (phase == TrackManager::State::RESULT || pFrames.size() >= kMaxFrames) {
        pRecording = false;
        pRecorded = true;
        return;
    }
    pRecordFrame();
}

// Slides the window on by one frame. Everything that stores a frame number must move down with it,
// or effects, sounds and bodies would appear one frame late for each frame dropped.
void CrashReplay::pDropFirstFrame() {
    pFrames.pop_front();
    pCarPath.pop_front();
    pFrameTime.pop_front();
    for (Body& b : pBodies) {
        // A body present since the oldest frame stays at 0; subtracting from an unsigned 0 would
        // wrap to a huge frame number.
        b.firstFrame = b.firstFrame > 0 ? b.firstFrame - 1 : 0;
    }
    // What started in the dropped frame is before the replay's start.
    auto shift = [](auto& aList) {
        std::erase_if(aList, [](const auto& e) { return e.frame == 0; });
        for (auto& e : aList) {
            --e.frame;
        }
    };
    shift(pEffects);
    const size_t before = pSounds.size();
    shift(pSounds);
    for (Sound& sound : pSounds) {
        // An end before the window is held at 0. kNone marks a sound with no end noted yet and
        // must not be counted down.
        if (sound.until != kNone) {
            sound.until = sound.until > 0 ? sound.until - 1 : 0;
        }
    }
    // The sources still heard now point at the sounds that moved up the list.
    const size_t dropped = before - pSounds.size();
    for (auto& [source, index] : pPlaying) {
        index = index == kNone || index < dropped ? kNone : index - dropped;
    }
}

// Gives a body its permanent index on first sight; later calls for the same object change nothing.
// Past kMaxBodies new bodies are left out, so they stay unmoved in the replay.
void CrashReplay::pNoteBody(engine::Object& anObject) {
    engine::Object* o = &anObject;
    auto it = pIndex.find(o);
    // The map is keyed by address, which a new object may reuse after an old one is destroyed.
    // Comparing with the handle tells them apart, and the newcomer then gets an entry of its own.
    if (pBodies.size() >= kMaxBodies ||
        (it != pIndex.end() && pBodies[it->second].object.get() == o)) {
        return;
    }
    // pRecordFrame notes bodies before it appends the frame, so the current size is the index of
    // the first frame that will hold this body's pose.
    Body b{o, pFrames.size(), kNone};
    // A part that comes off a body now was carried by it until now.
    for (engine::Object* up = o->parent(); up && pScannedOnce && b.firstFrame > 0;
         up = up->parent()) {
        // The nearest recorded ancestor wins. Bodies found in the first scan are not given a
        // carrier, as they did not come off anything during the recording.
        auto at = pIndex.find(up);
        if (at != pIndex.end() && pBodies[at->second].object.get() == up) {
            b.rodeOn = at->second;
            break;
        }
    }
    pIndex[o] = pBodies.size();
    pBodies.push_back(b);
}

// Scans the whole scene for new bodies, effects and sounds, then stores one pose for each known
// body. The frame is appended near the end, so whatever is noted during the scan carries this
// frame's index.
void CrashReplay::pRecordFrame() {
    std::unordered_map<const engine::AudioSource*, size_t> playing;
    for (engine::Object* o : runtime().allObjects()) {
        bool hasSystem = false;
        for (size_t c = 0; c < o->componentCount(); ++c) {
            engine::Component* component = o->component(c);
            if (component->destroyRequested()) {
                // A component about to be destroyed must not bring in a body or a sound on its way
                // out.
                continue;
            }
            if (engine::componentAs<engine::RigidBody>(component) != nullptr) {
                pNoteBody(*o);
            } else if (engine::componentAs<engine::ParticleSystem>(component) != nullptr) {
                hasSystem = true;
            } else if (auto* source = engine::componentAs<engine::AudioSource>(component);
                       source && source->bus() == engine::AudioBus::Effects &&
                       source->isPlaying()) {
                // A source heard last frame keeps its index, kNone included, so a rejected sound
                // is not tried again while it plays. A new one is recorded, except in the first
                // scan, where it belongs to the scene rather than the crash.
                auto heard = pPlaying.find(source);
                playing[source] = heard != pPlaying.end() ? heard->second
                                  : pScannedOnce          ? pRecordSound(*source)
                                                          : kNone;
            }
        }
        if (hasSystem) {
            auto seen = pSeenSystems.find(o);
            // As with bodies, the handle comparison catches a new object at an old address.
            if (seen == pSeenSystems.end() || seen->second.get() != o) {
                if (pScannedOnce) {
                    pRecordEffect(*o);
                } else {
                    pSeenSystems[o] = o; // there before: the track's own, not the crash's
                }
            }
        }
    }
    // Loops that went quiet stop there in the replay too.
    for (const auto& [source, index] : pPlaying) {
        if (index != kNone && index < pSounds.size() && playing.count(source) == 0) {
            pSounds[index].until = pFrames.size();
        }
    }
    pPlaying.swap(playing);
    pScannedOnce = true;
    // Sized after the scan, so bodies found in this very frame have a slot.
    std::vector<Pose> frame(pBodies.size());
    for (size_t i = 0; i < pBodies.size(); ++i) {
        if (engine::Object* o = pBodies[i].object.get()) {
            frame[i] = {o->transform().position(), o->transform().rotation()};
        } else if (!pFrames.empty() && i < pFrames.back().size()) {
            frame[i] = pFrames.back()[i]; // gone: it stays where it was last
        }
    }
    pFrames.push_back(std::move(frame));
    // The effects are stepped by this time in playback, so they age as they did in the run even if
    // frames differed in length.
    pFrameTime.push_back(runtime().time().deltaTime);
    engine::Object* car = pCar.get();
    pCarPath.push_back(car ? car->transform().position()
                           : (pCarPath.empty() ? engine::Vec3(0) : pCarPath.back()));
}

// Finds the template an object was copied from by name: "Fire(Clone)" looks up "Fire". Refusals
// are cached as null too, so an unsuitable name is loaded and checked once.
std::shared_ptr<engine::Template> CrashReplay::pEffectTemplate(const std::string& anObjectName) {
    // A copy of a template is named after it, with "(Clone)".
    static constexpr std::string_view kClone = "(Clone)";
    std::string_view name = anObjectName;
    if (name.ends_with(kClone)) {
        name.remove_suffix(kClone.size());
    }
    const std::string aName(name);
    auto it = pTemplates.find(aName);
    if (it != pTemplates.end()) {
        return it->second;
    }
    std::shared_ptr<engine::Template> effect = runtime().resources().load<engine::Template>(aName);
    // Only what is seen and does nothing: particles, no bodies and no behaviours.
    if (effect && effect->root) {
        engine::Object& root = *effect->root;
        // A copy with a rigid body would join the physics, and one with a behaviour could run game
        // logic a second time, so either rules the template out.
        if (root.getInSelfAndDescendants<engine::ParticleSystem>(true).empty() ||
            !root.getInSelfAndDescendants<engine::RigidBody>(true).empty() ||
            !root.getInSelfAndDescendants<engine::Behaviour>(true).empty()) {
            effect = nullptr;
        }
    } else {
        effect = nullptr;
    }
    pTemplates[aName] = effect;
    return effect;
}

// Turns one newly started particle system into a single entry for the whole effect it belongs to.
void CrashReplay::pRecordEffect(engine::Object& aSystem) {
    bool alive = false;
    for (const auto* ps : aSystem.getAll<engine::ParticleSystem>()) {
        alive = alive || ps->isAlive();
    }
    if (!alive) {
        return; // made but not started: looked at again next frame
    }
    // Marked before the search, so a system without a usable template is not looked up again in
    // later frames.
    pSeenSystems[&aSystem] = &aSystem;
    // The effect is the outermost object below any body that is an effect of its own.
    engine::Object* root = nullptr;
    std::shared_ptr<engine::Template> effect;
    // Walking on after a match lets an outer template replace an inner one. The walk stops at a
    // rigid body, so a vehicle is not taken for part of its own fire.
    for (engine::Object* at = &aSystem; at && !at->get<engine::RigidBody>(); at = at->parent()) {
        if (auto t = pEffectTemplate(at->name())) {
            root = at;
            effect = std::move(t);
        }
    }
    if (root == nullptr || pEffects.size() >= kMaxEffects) {
        return;
    }
    // The sibling systems start with the same root; without this each of them would record the
    // whole effect again.
    for (engine::ParticleSystem* ps : root->getInSelfAndDescendants<engine::ParticleSystem>(true)) {
        pSeenSystems[&ps->object()] = &ps->object();
    }
    Effect e;
    e.frame = pFrames.size();
    e.effect = std::move(effect);
    e.blast = pIsBlast(root->name());
    e.original = root;
    engine::Object* parent = root->parent();
    // The pose is local when the direct parent is a recorded body, so the copy can ride on it, and
    // in world space otherwise. e.body tells playback which of the two it has.
    if (auto it = parent ? pIndex.find(parent) : pIndex.end();
        it != pIndex.end() && pBodies[it->second].object.get() == parent) {
        e.body = it->second;
        e.pose = {root->transform().localPosition(), root->transform().localRotation()};
    } else {
        e.pose = {root->transform().position(), root->transform().rotation()};
    }
    pEffects.push_back(std::move(e));
}

// Returns the sound's index in pSounds, or kNone when it is not to be replayed. Volume and pitch
// are taken once, at the start; later changes are not followed.
size_t CrashReplay::pRecordSound(engine::AudioSource& aSource) {
    // The interface's jingles and clicks are not the crash's.
    static const char* const kInterface[] = {
        "Select_SFX",         "Back_SFX", "MissionCleared_SFX", "ItemUnlocked_SFX", "CannotBuy_SFX",
        "GetReadyJingle_SFX", "Go_SFX",   "DamageWarning_SFX"};
    if (!aSource.clip || pSounds.size() >= kMaxSounds ||
        std::find(std::begin(kInterface), std::end(kInterface), aSource.clip->name) !=
            std::end(kInterface)) {
        return kNone;
    }
    pSounds.push_back(
        {pFrames.size(), aSource.clip, aSource.volume(), aSource.pitch(), aSource.loop(), kNone});
    return pSounds.size() - 1;
}

// Gives the body's nearest recorded pose: a frame before its first is raised to its first, one
// past the end is lowered to the last. At least one frame must exist.
CrashReplay::Pose CrashReplay::pPoseAt(size_t aBody, size_t aFrame) const {
    aFrame = std::clamp(aFrame, pBodies[aBody].firstFrame, pFrames.size() - 1);
    // A body first seen after the oldest frame kept has no pose before it.
    while (aFrame + 1 < pFrames.size() && pFrames[aFrame].size() <= aBody) {
        ++aFrame;
    }
    return pFrames[aFrame][aBody];
}

// Returns whether the body should be visible at that frame. aPose is filled in either way, so a
// hidden body already waits at the spot where it will appear.
bool CrashReplay::pShownPose(size_t aBody, size_t aFrame, Pose& aPose) const {
    const Body& b = pBodies[aBody];
    aPose = pPoseAt(aBody, aFrame);
    if (aFrame >= b.firstFrame) {
        return true;
    }
    if (b.rodeOn == kNone) {
        return false; // debris that came out of a blast: not there yet
    }
    // Carried by the body it came off, as it sat on it when it came off.
    const Pose then = pPoseAt(b.rodeOn, b.firstFrame);
    const Pose now = pPoseAt(b.rodeOn, aFrame);
    const engine::Quat back = engine::inverse(then.rotation);
    aPose.position = now.position + now.rotation * (back * (aPose.position - then.position));
    aPose.rotation = now.rotation * back * aPose.rotation;
    return true;
}

// Showing turns on just the renderers this replay turned off for that body. Original effects are
// kept in pHiddenOriginals, so they do not reappear along with the body they sit on.
void CrashReplay::pShowBody(engine::Object& anObject, bool aShown) {
    if (aShown) {
        for (auto& [holder, index] : pHiddenRenderers) {
            engine::Object* o = holder.get();
            if (o != nullptr && (o == &anObject || o->isChildOf(&anObject)) &&
                index < o->componentCount()) {
                o->component(index)->setEnabled(true);
                holder = {};
            }
        }
        std::erase_if(pHiddenRenderers, [](const auto& h) { return h.first.get() == nullptr; });
        return;
    }
    pHide(anObject, pHiddenRenderers);
}

// Lists what it disables as holder and component index. Renderers that were already off are
// skipped, so the game's own hidden parts stay hidden after the replay.
void CrashReplay::pHide(engine::Object& anObject,
                        std::vector<std::pair<engine::Handle<engine::Object>, size_t>>& aList) {
    for (engine::Renderer* r : anObject.getInSelfAndDescendants<engine::Renderer>(true)) {
        if (!r->enabled()) {
            continue;
        }
        engine::Object& holder = r->object();
        for (size_t i = 0; i < holder.componentCount(); ++i) {
            if (holder.component(i) == r) {
                aList.emplace_back(&holder, i);
            }
        }
        r->setEnabled(false);
    }
}

size_t CrashReplay::effectsShown() const {
    return static_cast<size_t>(std::count_if(pShown.begin(), pShown.end(),
                                             [](const auto& h) { return h.get() != nullptr; }));
}

// Effects are stored in frame order, so a cursor is enough. In slow motion the same frame comes
// round several times, and the cursor keeps an effect from starting again.
void CrashReplay::pStartEffects(size_t aFrame) {
    for (; pNextEffect < pEffects.size() && pEffects[pNextEffect].frame <= aFrame; ++pNextEffect) {
        const Effect& e = pEffects[pNextEffect];
        engine::Object* copy = runtime().instantiate(*e.effect->root);
        engine::Vec3 at = e.pose.position;
        engine::Object* body = e.body != kNone ? pBodies[e.body].object.get() : nullptr;
        // Attached without keeping its world pose, since the recorded pose is relative to the
        // body; the copy then follows as the body is moved. The world position is read back for
        // the distance to the car.
        if (body != nullptr) {
            copy->setParent(body, false);
            copy->transform().setLocalPosition(e.pose.position);
            copy->transform().setLocalRotation(e.pose.rotation);
            at = copy->transform().position();
        } else {
            copy->transform().setPositionAndRotation(e.pose.position, e.pose.rotation);
        }
        for (engine::ParticleSystem* ps : copy->getInSelfAndDescendants<engine::ParticleSystem>()) {
            ps->play(false);
        }
        pShown.emplace_back(copy);
        if (e.blast && aFrame < pCarPath.size()) {
            const float d = engine::length(at - pCarPath[aFrame]);
            // The pad shakes with the blast as it did the first time (the switch decides).
            if (auto* input = runtime().subsystem<engine::InputSystem>()) {
                input->rumble(std::clamp(kShakeNear / (kShakeNear + d), 0.15f, 1.0f), 0.3f);
            }
            // At 0 m a blast adds 0.5 m of shake, at 20 m it adds 0.5 * 20 / 40 = 0.25 m. Blasts
            // close together add up, but to no more than 0.75 m.
            pShake =
                std::min(1.5f * kShakeMost, pShake + kShakeMost * kShakeNear / (kShakeNear + d));
        }
    }
    pStartSounds(aFrame);
}

// Works like the effects, with a cursor of its own. Without a holder the sounds are passed over,
// yet the cursor still moves on.
void CrashReplay::pStartSounds(size_t aFrame) {
    engine::Object* holder = pSoundHolder.get();
    for (; pNextSound < pSounds.size() && pSounds[pNextSound].frame <= aFrame; ++pNextSound) {
        const Sound& sound = pSounds[pNextSound];
        if (holder == nullptr) {
            continue;
        }
        auto* source = holder->add<engine::AudioSource>();
        source->playOnAwake = false;
        source->clip = sound.clip;
        source->setVolume(sound.volume);
        source->setPitch(sound.pitch);
        source->setLoop(sound.loop);
        source->setBus(engine::AudioBus::Effects);
        source->setMute(!Data::sfx || Data::muteAllSound);
        source->play();
        // Loops are remembered by their index in pSounds, where their end frame is found; one-shot
        // sounds run out by themselves.
        if (sound.loop) {
            pLoops.emplace_back(pNextSound, source);
        }
    }
    for (auto& [index, handle] : pLoops) {
        engine::AudioSource* source = handle.get();
        if (source != nullptr && pSounds[index].until <= aFrame) {
            source->stop();
            handle = {};
        }
    }
    std::erase_if(pLoops, [](const auto& l) { return l.second.get() == nullptr; });
}

// Ages the running copies by hand and removes those with no living particles. Effects begun in
// this frame by pStartEffects are stepped here as well.
void CrashReplay::pStepEffects(float aGameSeconds) {
    // The scene's time stands still: the copies run on the replay's own clock.
    for (auto& handle : pShown) {
        engine::Object* copy = handle.get();
        if (copy == nullptr) {
            continue;
        }
        bool alive = false;
        for (engine::ParticleSystem* ps : copy->getInSelfAndDescendants<engine::ParticleSystem>()) {
            ps->simulate(aGameSeconds);
            alive = alive || ps->isAlive();
        }
        if (!alive) {
            runtime().destroy(copy);
            handle = {};
        }
    }
    std::erase_if(pShown, [](const auto& h) { return h.get() == nullptr; });
    // The holder's finished sources go, so a long watch does not pile them up.
    if (engine::Object* holder = pSoundHolder.get()) {
        for (engine::AudioSource* source : holder->getAll<engine::AudioSource>()) {
            if (!source->isPlaying() && source->time() == 0.0f) {
                runtime().destroy(source);
            }
        }
    }
}

// Ends playback's additions and turns the hidden renderers on again. The lists are emptied
// afterwards, so another watch starts afresh.
void CrashReplay::pStopEffects() {
    for (auto& handle : pShown) {
        if (engine::Object* copy = handle.get()) {
            runtime().destroy(copy);
        }
    }
    pShown.clear();
    if (engine::Object* holder = pSoundHolder.get()) {
        for (engine::AudioSource* source : holder->getAll<engine::AudioSource>()) {
            source->stop();
        }
        runtime().destroy(holder);
    }
    pSoundHolder = {};
    pLoops.clear();
    for (auto* list : {&pHiddenRenderers, &pHiddenOriginals}) {
        for (auto& [holder, index] : *list) {
            // An object may have gone, or may have lost components, since its renderer was hidden;
            // the index is checked before use.
            if (engine::Object* o = holder.get(); o && index < o->componentCount()) {
                o->component(index)->setEnabled(true);
            }
        }
        list->clear();
    }
    pHiddenBodies.clear();
    pShake = 0;
}

// Picks one side for the whole replay, so the side camera does not jump across the path midway.
void CrashReplay::pChooseSide() {
    // The side view looks across the car's path from its right, at its middle.
    const engine::Vec3 travel = pFlat(pCarPath.back() - pCarPath.front());
    // A car that moved 1 m or less overall gives no dependable direction, so +Z stands in. For +Z
    // the side becomes +X, a unit vector in either case.
    const engine::Vec3 dir =
        engine::sqrLength(travel) > 1.0f ? engine::normalize(travel) : engine::Vec3(0, 0, 1);
    pSide = engine::Vec3(dir.z, 0.0f, -dir.x);
    pPathMiddle = (pCarPath.front() + pCarPath.back()) * 0.5f;
    // The side with the clearer view across the path (not from up on a bridge or into a wall).
    auto clearance = [&](engine::Vec3 aSide) {
        float total = 0;
        // Start, middle and end of the path are each tried. With level ground a free view measures
        // sqrt(20² + 6.5²), about 21 m, so a clear side totals about 63 and a wall near the path
        // lowers that.
        for (const engine::Vec3& at : {pCarPath.front(), pPathMiddle, pCarPath.back()}) {
            const engine::Vec3 from = at + engine::Vec3(0, 1.5f, 0);
            const engine::Vec3 to = engine::Vec3(at.x, pPathMiddle.y, at.z) +
                                    aSide * kSideDistance + engine::Vec3(0, kSideHeight, 0);
            const auto hit = engine::PhysicsWorld::of(runtime()).raycast(
                from, engine::normalize(to - from), engine::length(to - from));
            total += hit ? hit->distance : engine::length(to - from);
            // Not from over a bridge or a roof: the ground under the eye is the path's.
            const auto ground = engine::PhysicsWorld::of(runtime()).raycast(
                to + engine::Vec3(0, 30.0f, 0), engine::Vec3(0, -1, 0), 60.0f);
            // The downward ray runs from 38 m above the path's middle to 22 m below it. Ground
            // over 2 m higher than the middle costs 20 m, nearly a whole free view.
            if (ground && ground->point.y > pPathMiddle.y + 2.0f) {
                total -= kSideDistance;
            }
        }
        return total;
    };
    // The margin keeps the right side when both are about equally clear.
    if (clearance(-pSide) > clearance(pSide) + 0.5f) {
        pSide = -pSide;
    }
}

// Starts playback from the first frame, hiding aScreen until Skip shows it again. The order
// matters: poses, camera and time scale are saved before pShowFrame moves anything.
void CrashReplay::Watch(engine::Object* aScreen) {
    if (!CanWatch()) {
        return;
    }
    pWatching = true;
    pAt = 0;
    pNextEffect = 0;
    pNextSound = 0;
    pShake = 0;
    pClock = 0;
    pSoundHolder = runtime().createObject("CrashReplaySounds");
    // The crash's own fire and smoke, frozen as the run ended, would hang over their copies.
    for (const Effect& e : pEffects) {
        if (engine::Object* o = e.original.get()) {
            pHide(*o, pHiddenOriginals);
        }
    }
    // The scene holds still while the crash plays over it.
    pTimeScale = runtime().timeScale();
    runtime().setTimeScale(0.0f);
    // Local poses, so Skip restores a body relative to its parent whatever order the bodies come
    // in. Entries of destroyed bodies stay at the default and are not used.
    pNow.assign(pBodies.size(), Pose());
    for (size_t i = 0; i < pBodies.size(); ++i) {
        if (engine::Object* o = pBodies[i].object.get()) {
            pNow[i] = {o->transform().localPosition(), o->transform().localRotation()};
        }
    }
    pScreen = aScreen;
    ui::Show(pScreen, false);
    pChooseSide();
    if (TrackScript* flow = Scripts::trackScript; flow && flow->trackManager) {
        if (engine::Object* cam = flow->trackManager->camera.get()) {
            pCameraParent = cam->parent();
            pCameraLocal = {cam->transform().localPosition(), cam->transform().localRotation()};
            if (auto* c = cam->get<engine::Camera>()) {
                pFieldOfView = c->fieldOfView;
                c->fieldOfView = 60.0f;
            }
            // Detached with its world pose kept, so moving the bodies cannot carry the camera
            // along.
            cam->setParent(nullptr, true);
        }
    }
    // Built on the first watch and reused by later ones, so the buttons are wired once.
    if (!pPanel) {
        if (engine::Object* iface = runtime().find("Interface")) {
            pPanel = engine::loadUiLayout(runtime(), "CrashReplayPanel", iface);
            pWirePanel();
        }
    }
    ui::Show(pPanel, true);
    pLightPanel();
    engine::log::info("Crash replay: " + std::to_string(pFrames.size()) + " frames, " +
                      std::to_string(pEffects.size()) + " effects, " +
                      std::to_string(pSounds.size()) + " sounds, from logic frame " +
                      std::to_string(runtime().time().frameCount));
    pShowFrame();
}

void CrashReplay::pWirePanel() {
    engine::Object* panel = pPanel.get();
    if (panel == nullptr) {
        return;
    }
    // The buttons hold a handle, not a plain pointer, so a click after this component is gone does
    // nothing.
    engine::Handle<CrashReplay> self(this);
    auto wire = [&](const char* aName, auto aDo) {
        if (engine::Object* b = ui::Find(panel, aName)) {
            if (auto* button = b->get<engine::UiButton>()) {
                button->onClick = [self, aDo](engine::Object*) {
                    if (CrashReplay* r = self.get()) {
                        aDo(*r);
                    }
                };
            }
        }
    };
    wire("ReplayChaseButton", [](CrashReplay& r) { r.SetAngle(Angle::CHASE); });
    wire("ReplaySideButton", [](CrashReplay& r) { r.SetAngle(Angle::SIDE); });
    wire("ReplayOverheadButton", [](CrashReplay& r) { r.SetAngle(Angle::OVERHEAD); });
    wire("ReplaySlowButton", [](CrashReplay& r) { r.SetSlowed(!r.slowed()); });
    wire("ReplaySkipButton", [](CrashReplay& r) { r.Skip(); });
}

void CrashReplay::SetAngle(Angle anAngle) {
    pAngle = anAngle;
    pLightPanel();
}

void CrashReplay::SetSlowed(bool aSlowed) {
    pSlowed = aSlowed;
    pLightPanel();
}

void CrashReplay::pLightPanel() {
    engine::Object* panel = pPanel.get();
    if (panel == nullptr) {
        return;
    }
    // Lit buttons at full brightness, the others dimmed (a tint would muddy the blue).
    const engine::Color chosen(1, 1, 1, 1);
    const engine::Color plain(0.55f, 0.6f, 0.7f, 1.0f);
    const std::pair<const char*, bool> lit[] = {
        {"ReplayChaseButton", pAngle == Angle::CHASE},
        {"ReplaySideButton", pAngle == Angle::SIDE},
        {"ReplayOverheadButton", pAngle == Angle::OVERHEAD},
        {"ReplaySlowButton", pSlowed},
    };
    for (const auto& [name, on] : lit) {
        ui::SetImageColor(ui::Find(panel, name), on ? chosen : plain);
    }
}

// Shows the moment pAt, then advances it. Effects start first, then the bodies move, then the
// camera is placed with any new shake at full strength.
void CrashReplay::pShowFrame() {
    const size_t last = pFrames.size() - 1;
    // The last frame serves as a blend target, so playback ends on reaching it; f + 1 below is
    // therefore in range.
    if (pAt >= static_cast<double>(last)) {
        Skip();
        return;
    }
    const size_t f = static_cast<size_t>(pAt);
    // At pAt = 12.25 the picture is frame 12 blended a quarter of the way to frame 13.
    const float t = static_cast<float>(pAt - static_cast<double>(f));
    pStartEffects(f);
    for (size_t i = 0; i < pBodies.size(); ++i) {
        engine::Object* o = pBodies[i].object.get();
        if (o == nullptr) {
            continue;
        }
        Pose a, b;
        const bool seen = pShownPose(i, f, a);
        // Visibility is switched on a change alone, so the renderers are not searched again for a
        // body that stays as it is.
        const bool hidden = std::find(pHiddenBodies.begin(), pHiddenBodies.end(),
                                      engine::Handle<engine::Object>(o)) != pHiddenBodies.end();
        if (!seen && !hidden) {
            pShowBody(*o, false);
            pHiddenBodies.emplace_back(o);
        } else if (seen && hidden) {
            pShowBody(*o, true);
            std::erase(pHiddenBodies, engine::Handle<engine::Object>(o));
        }
        if (!seen || !pShownPose(i, f + 1, b)) {
            b = a; // appearing: no blend from where it was not
        }
        o->transform().setPositionAndRotation(engine::lerp(a.position, b.position, t),
                                              engine::slerp(a.rotation, b.rotation, t));
    }
    const engine::Vec3 car = engine::lerp(pCarPath[f], pCarPath[f + 1], t);
    // The heading spans up to 11 frames, from f - 10 to f + 1, which smooths out the small jolts a
    // single frame's movement would pass to the camera.
    const size_t back = f >= 10 ? f - 10 : 0;
    const engine::Vec3 heading = pFlat(pCarPath[f + 1] - pCarPath[back]);
    pPlaceCamera(car, heading);
    const double share = pSlowed ? 1.0 / kSlowFactor : 1.0;
    // In slow motion a recorded frame is shown kSlowFactor times with that fraction of its time,
    // so effects age in step with the bodies.
    pStepEffects(pFrameTime[f] * static_cast<float>(share));
    // The fade follows watching time, also in slow motion: after 0.35 s about 37% is left, so 0.25
    // m has become 0.09 m.
    pShake *= std::exp(-kLogicFrame / kShakeFade);
    pClock += kLogicFrame;
    pAt += share;
}

void CrashReplay::pPlaceCamera(engine::Vec3 aCar, engine::Vec3 aHeading) {
    TrackScript* flow = Scripts::trackScript;
    engine::Object* cam = flow && flow->trackManager ? flow->trackManager->camera.get() : nullptr;
    if (cam == nullptr) {
        return;
    }
    // A car that moved less than 0.1 m has no usable heading, and normalising a near-zero vector
    // would make the view spin. The direction across the path takes its place.
    const engine::Vec3 dir =
        engine::sqrLength(aHeading) > 0.01f ? engine::normalize(aHeading) : -pSide;
    engine::Vec3 eye;
    engine::Vec3 up(0, 1, 0);
    switch (pAngle) {
    case Angle::CHASE:
        eye = aCar - dir * 11.0f + engine::Vec3(0, 4.5f, 0);
        break;
    case Angle::SIDE:
        // Beside the path, level with the car: the crash seen across.
        eye = engine::Vec3(aCar.x, pPathMiddle.y, aCar.z) + pSide * kSideDistance +
              engine::Vec3(0, kSideHeight, 0) - dir * 6.0f;
        break;
    case Angle::OVERHEAD:
        eye = aCar + engine::Vec3(0, 38.0f, 0) - dir * 4.0f;
        // Looking almost straight down, world up would be nearly parallel to the view and leave
        // its roll undefined; the heading puts the direction of travel at the top of the screen.
        up = dir;
        break;
    }
    if (pShake > 0.01f) {
        // The blasts' shake: a quick wobble of the eye, never the same way twice running.
        const float c = static_cast<float>(pClock);
        // The axes swing at different rates and phases, so the eye does not just slide along one
        // line. Each axis moves by at most pShake.
        eye += engine::Vec3(std::sin(c * 41.0f), std::sin(c * 53.0f + 1.3f),
                            std::sin(c * 47.0f + 2.1f)) *
               pShake;
    }
    const engine::Vec3 look = aCar + engine::Vec3(0, 1.0f, 0) - eye;
    cam->transform().setPositionAndRotation(eye, engine::lookRotation(look, up));
}

// Ends the watch and restores the scene; does nothing when no replay is running. The recording is
// kept, so it can be watched again.
void CrashReplay::Skip() {
    if (!pWatching) {
        return;
    }
    pWatching = false;
    // Copies riding on bodies are dealt with before those bodies are moved back.
    pStopEffects();
    for (size_t i = 0; i < pBodies.size() && i < pNow.size(); ++i) {
        if (engine::Object* o = pBodies[i].object.get()) {
            // A move (physics takes the body back), then the very same bits as before.
            engine::Transform& t = o->transform();
            t.setLocalPosition(pNow[i].position);
            t.setLocalRotation(pNow[i].rotation);
            t.setDrawnLocalPose(pNow[i].position, pNow[i].rotation);
        }
    }
    if (TrackScript* flow = Scripts::trackScript; flow && flow->trackManager) {
        if (engine::Object* cam = flow->trackManager->camera.get()) {
            // The parent is set first without keeping the world pose, as the saved pose is
            // relative to it; in the other order the camera would end up elsewhere.
            cam->setParent(pCameraParent.get(), false);
            cam->transform().setLocalPosition(pCameraLocal.position);
            cam->transform().setLocalRotation(pCameraLocal.rotation);
            if (auto* c = cam->get<engine::Camera>()) {
                c->fieldOfView = pFieldOfView;
            }
        }
    }
    // Returns to the time scale found at the start, which need not have been 1.
    runtime().setTimeScale(pTimeScale);
    ui::Show(pPanel, false);
    ui::Show(pScreen, true);
}
