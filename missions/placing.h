#pragma once
#include "core/progress_bar.h"
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"
#include "time/routine.h"

#include <vector>

namespace bw {

/// The end of a hauling mission: flies each carried object, one after the other, to its place, and
/// completes the level a fixed time after the start.
class PlacingObjects : public Component, public LevelEnding {
public:
    std::vector<ObjRef> placingObjects;          ///< the objects to place, in placing order
    std::vector<ObjRef> placingObjectsPositions; ///< entry i: where object i ends up (position and rotation)
    float animationSpeed = 1;                    ///< seconds each object's move takes
    float delay = 0.2f;                          ///< start delay of the next object; grows by 0.3 per object
    float completTime = 2;                       ///< seconds from the start to the level's completion

    /// Starts the placing sequence.
    void PlacingNow();
    /// From `PlacingNow` until the sequence has completed the level.
    bool endingUnderWay() const override { return running > 0; }

    static void reflect(TypeBuilder<PlacingObjects>& t);

private:
    Routine WaitForAnim();
    int running = 0; ///< sequences started and not yet at their completion
};

/// The workers of the wall-assembly mission: every accepted drop builds one wall set, a piece every
/// quarter second; the third set completes the level.
class WorkingCharacters : public Component {
public:
    ObjRef controls;                ///< the player's controls, hidden while the workers build
    std::vector<ObjRef> workers;    ///< each with an Animator ("work")
    std::vector<ObjRef> wallsParts; ///< the first wall set, switched off until built
    std::vector<ObjRef> wallsParts0;
    std::vector<ObjRef> wallsParts1; ///< the third set, and any after it
    int count = 0;                   ///< next piece of the set being built
    int wallCount = 0;               ///< finished sets

    /// Starts building the next wall set.
    void StartWorking();
    /// Puts the workers to work; the time has no effect.
    void StopWorking(float stopTime);
    /// Builds one piece of the current set (a repeating delayed call).
    void PlacingWalls();

    void start() override;
    static void reflect(TypeBuilder<WorkingCharacters>& t);

private:
    void setWork(bool on);
    const std::vector<ObjRef>* placingParts = nullptr; ///< the set being built
};

} // namespace bw
