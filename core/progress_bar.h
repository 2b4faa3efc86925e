#pragma once
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"
#include "ui/ui.h"

namespace bw {

/// A mission component the player steers while a level's task runs. Once the task is done the task
/// bar tells it so, and it takes its controls away.
class TaskControls {
public:
    virtual ~TaskControls() = default;
    virtual void taskDone() = 0;
};

/// A mission component that plays out a level's ending (a load flying into place) and completes the
/// level itself once it is over. While one is under way the task bar leaves the completion to it, so
/// that the level-complete panel, and the advert after it, never cut into what the child watches.
class LevelEnding {
public:
    virtual ~LevelEnding() = default;
    virtual bool endingUnderWay() const = 0;
};

/// Measures a level's task: counts the "Interact" objects when the level starts, moves the bar with
/// every task reported done, and once the caller's share is reached completes the level (or, after
/// the last mission, shows the credits).
class ProgressBar : public Component {
public:
    ObjRef progressBar;          ///< the bar's own object
    CompRef<Text> progressCount; ///< the percent text
    CompRef<Image> fillImage;    ///< the bar's fill
    ObjRef kolviCredits;         ///< the closing credits, shown after the last mission
    ObjRef hideObjects;          ///< hidden when level 1 is completed
    ObjRef level10hideObjects;   ///< hidden when level 10's task is done
    ObjRef level4hideobjects;    ///< hidden when level 4 is completed
    int totalObjects = 0;
    int currCount = 0;
    float percentage = 0;
    bool calonce = false;

    /// One more task object is done; `completeValue` is the share in percent that completes the task.
    void Progress(int completeValue);
    void WaitInLevelComplete();

    void start() override;
    static void reflect(TypeBuilder<ProgressBar>& t);

private:
    /// The first active mission component with task controls, in hierarchy order (nullptr: none).
    TaskControls* steeredPart() const;
    /// Whether an active mission component is still playing out the level's ending.
    bool endingUnderWay() const;
    /// The first active, enabled component of kind T, in hierarchy order, that passes `test`
    /// (nullptr: none).
    template <class T, class Test> T* firstActive(Test test) const;
};

} // namespace bw
