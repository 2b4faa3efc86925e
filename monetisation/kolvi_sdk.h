#pragma once
#include "content/registry.h"
#include "scene/component.h"

#include <string>

namespace bw {

/// The game's one entry point into adverts and store links. It lives on a persistent object;
/// the game reaches it through Instance().
class KolviSdk : public Component {
public:
    std::string gpMoreFunURL;

    /// The live SDK, found among the loaded objects on first use; nullptr when there is none.
    static KolviSdk* Instance();
    /// The live SDK; none is a content error of the calling operation (which then stops).
    static KolviSdk& Require();

    void ShowSequence(int sequenceId);
    void ShowBanner();
    void HideBanner();
    void ShowNative();
    void HideNative();
    std::string MoreFunURL();
    std::string RateUsURL();

    /// Forgets the registration if this is the registered SDK (a world that ends calls no onDestroy).
    ~KolviSdk() override;
    void awake() override;
    void onDestroy() override;
    static void reflect(TypeBuilder<KolviSdk>& t);

private:
    void initialize();

    std::string bundleIdentifier_;
    std::string moreFunURL_, rateUsURL_;
    bool initialized_ = false;
};

} // namespace bw
