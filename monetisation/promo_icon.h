#pragma once
#include "net/net.h"
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"
#include "time/routine.h"

#include <memory>
#include <string>

namespace bw {

class RawImage;
class CanvasGroup;

/// A small tappable icon that promotes the maker's other games in turn, from its own feed.
class PromoIcon2 : public Component {
public:
    int id = 0;
    std::string promoText, thumbURL, link;
    std::string crossPromoXMLUrlIOS, crossPromoXMLUrlWeb, crossPromoXMLUrlAndroid;
    CompRef<RawImage> promoImage;
    int countAds = 3;
    /// The number of the game picked last, shared by every icon for the run.
    static double pickGame;

    PromoIcon2();
    void awake() override;
    void start() override;
    /// Opens the shown game's store page and moves on to the next game.
    void goPromoGame();
    static void reflect(TypeBuilder<PromoIcon2>& t);

private:
    Routine fetch();
    Routine setThumb();
    CanvasGroup& group() const;
    void setVisible(bool on);
    std::unique_ptr<Download> thumb_;
    size_t selfMatches_ = 0;
};

} // namespace bw
