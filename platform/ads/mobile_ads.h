#pragma once
#include "ads/ads.h"
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"
#include "service/service.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bw {

class App;
class World;
class GameObject;

/// How the simulated network answers (the "adNetwork" setting).
struct AdNetworkSettings {
    double loadSeconds = 1.0; ///< unscaled seconds from a request to its loaded or failed event
    std::map<AdFormat, std::vector<bool>> fill; ///< taken in turn, one per request; a format not named fills
    std::string failureMessage = "No fill";
    double rewardAmount = 10;
    std::string rewardType = "coins";
    double videoSeconds = 5; ///< how long a rewarded video plays before its reward
};

/// Reads the "adNetwork" setting, the one place its keys are checked: anything of the wrong type or
/// range gets one line and is left at its default. An "adNetwork" that is not an object gives the
/// defaults quietly, since App has already reported and dropped it.
AdNetworkSettings readAdNetworkSettings(const nlohmann::json& settings);

/// The ad network behind the client library: a simulation that answers each request after
/// `loadSeconds` of unscaled time, filling or failing as the settings say, and draws its adverts in
/// the window where a real network would, each marked as an advert. Headless runs count the time in
/// their fixed frames, so every run gets the same events in the same frames.
class MobileAds : public Service {
public:
    MobileAds(const App& app, World& world);
    ~MobileAds();
    MobileAds(const MobileAds&) = delete;
    MobileAds& operator=(const MobileAds&) = delete;


    /// The client's start-up call with the publisher's application identifier.
    void initialize(const std::string& appId) { appId_ = appId; }
    const std::string& appId() const { return appId_; }
    /// Delivers every event that is due after `unscaledSeconds` more of real time.
    void tick(double unscaledSeconds);
    // Frame step 0: the ad network's events arrive before anything of the frame runs.
    void beginFrame(const FrameTimes& t) override;

    RewardBasedVideoAd& rewardedVideo() { return *rewarded_; }
    const AdNetworkSettings& settings() const { return settings_; }
    /// Requests made so far of a format (all units).
    int requests(AdFormat f) const;
    /// True for the network's own canvas, which lies over the whole game.
    bool isOverlay(const GameObject& o) const { return overlay_.get() == &o; }
    /// The height, in canvas units, of a banner shown along the bottom of the screen; 0 when none is.
    float bottomBannerHeight() const;
    /// Loads still waiting for their answer.
    size_t pending() const { return pending_.size(); }
    /// Stands before every click-through that would leave the game for the advertiser's page: it
    /// gets the click's continuation and runs it only when the way out is allowed. None: clicks go.
    std::function<void(std::function<void()>)> leaveGuard;

    // Used by the client objects.
    void request(AdFormat format, std::weak_ptr<int> alive, std::function<void(bool filled)> answer);
    void viewChanged(AdView& view);
    void present(InterstitialAd& ad);
    void present(RewardBasedVideoAd& ad);

private:
    struct Pending {
        double due;
        std::weak_ptr<int> alive;
        std::function<void(bool)> answer;
        bool filled;
    };
    bool nextFill(AdFormat format);
    GameObject* overlay();
    GameObject& fullScreenAdvert(const std::string& name, const std::string& title);

    World& world_;
    AdNetworkSettings settings_;
    std::string appId_;
    double now_ = 0;
    std::vector<Pending> pending_;
    std::map<AdFormat, int> requests_;
    std::unique_ptr<RewardBasedVideoAd> rewarded_;
    ObjRef overlay_;
    /// The views on screen, each with its view's lifetime token; a view that went is swept away at
    /// the next frame (a view may go while the world itself is going, so it touches nothing then).
    struct Drawn {
        std::weak_ptr<int> view;
        ObjRef object;
    };
    std::vector<Drawn> drawn_;
    Drawn* drawnFor(const AdView& view);
};

/// A full-screen advert holds the game's time and sound while it is up, as on a phone, so what the
/// game was playing (a level's jingle) goes on after it; each hold is matched by one release.
void holdGameUnderAdvert(World& world, bool hold);

/// The simulated network's full-screen advert and banner on screen: its buttons close or click it;
/// a video counts down and then earns its reward.
class SimulatedAd : public Component {
public:
    std::function<void()> onClose, onClick, onFinished;
    double videoLeft = 0;   ///< seconds of video still to play (0: not a video, or it ended)
    ObjRef countdown;       ///< the label that shows the seconds left
    bool holdsTime = false; ///< a full-screen advert stops game time until it goes

    void Close();
    void Click();
    void update() override;
    void onDestroy() override;
    static void reflect(TypeBuilder<SimulatedAd>& t);
};

} // namespace bw
