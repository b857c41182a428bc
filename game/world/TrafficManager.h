// TrafficManager: the traffic of one run. At set-up it picks one of the
// layouts "TrafficSetting" + k of the shared data and queues vehicles on the
// layout's lanes (gaps, and invisible placeholders for locked types that keep
// their place in the queue); when the run starts it jitters the queues and
// sets the bridge lanes driving; the traffic-light lanes drive once the
// player's vehicle passes the trigger line (the green light); on request the
// bridge traffic or all traffic brakes to a stop. A plain object of the run
// manager; each vehicle's own behaviour is TrafficScript.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "game/core/DicEntry.h"
#include "game/core/OrderedMap.h"

#include <map>
#include <string>
#include <vector>

namespace engine {
class Object;
class Runtime;
} // namespace engine

class TrafficManager {
public:
    using ObjectList = std::vector<engine::Handle<engine::Object>>;

    static constexpr float kStartRipple = 0.3f; // s between two vehicles of a lane starting

    // anActiveTraffic is the run manager's `activeTraffic`: every real vehicle
    // placed here is appended to it. It must outlive the manager.
    TrafficManager(engine::Runtime& aRuntime, ObjectList& anActiveTraffic);

    // Places the traffic of a randomly chosen layout under aTrafficGroup.
    // Raises GameError when there is no layout or a lane marker is missing.
    void SetupTraffic(engine::Object* aTrafficGroup);
    // The shared-data key of a track's traffic layout k (from 1): Track 1 reads
    // "TrafficSetting<k>", every later track "Track<n>TrafficSetting<k>".
    static std::string LayoutName(int aTrack, int aLayout);
    void StartRun();
    void Update();
    void StopBridgeTraffic();
    void StopAllTraffic();

    // Heading of a lane in whole degrees: the compass letter's base heading,
    // plus 180 for lanes 1 to 4.
    static int getLaneRotationAngle(const std::string& aLaneDir, int aLaneNum);

    // ---- read-only views (run report, tests)
    int layoutNumber() const { return pLayoutNumber; }
    int layoutCount() const { return pLayoutCount; }
    const OrderedMap<ObjectList>& laneTraffic() const { return pLaneTraffic; }
    bool greenLight() const { return pGreenLight; }
    float greenLightTriggerZ() const { return pGreenLightTriggerZ; }

private:
    struct Placement {
        engine::Vec3 position{0};
        engine::Quat rotation{1, 0, 0, 0};
    };

    void pPlaceLane(const std::string& aKey, const EntryDict& aLane, engine::Object* aGroup,
                    engine::Object* aCrosses);
    engine::Object* pMakeVehicle(const std::string& aType, engine::Object* aGroup);
    bool pIsTrafficLightLane(const std::string& aKey) const;
    void pStartLane(const std::string& aKey);
    static void pStopLane(const ObjectList& aLane);
    static const std::map<std::string, int>& pLaneDirToAngle();

    engine::Runtime& pRuntime;
    ObjectList& pActiveTraffic;
    EntryDict pTrackSetting;                 // the chosen layout
    std::map<std::string, Placement> pLanes; // lane marker name -> its placement
    OrderedMap<ObjectList> pLaneTraffic;     // lane key -> vehicles and placeholders, in order
    bool pGreenLight = false;
    float pGreenLightTriggerZ = 0; // m; the player at or below it starts the lights' lanes
    int pLayoutNumber = 0;         // k of the chosen "TrafficSetting" + k
    int pLayoutCount = 0;
};
