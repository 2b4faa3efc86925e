#include "frontend/bar_fill.h"

#include "scene/object.h"
#include "ui/ui.h"

#include <algorithm>

namespace bw {

void BarFill::start() {
    if (auto* img = gameObject().getComponent<Image>()) {
        radius_ = img->cornerRadius;
        img->fillMethod = FillMethod::None; // the width shows the amount now
    }
}

void BarFill::lateUpdate() {
    auto* img = gameObject().getComponent<Image>();
    auto* rt = gameObject().getComponent<RectTransform>();
    if (!img || !rt) return;
    float amount = std::clamp(img->fillAmount, 0.0f, 1.0f);
    rt->anchorMin.x = 0;
    rt->anchorMax.x = amount;
    rt->setAnchoredPosition({0, rt->anchoredPosition().y}); // from the new anchors' span
    float width = rt->rectSize().x;
    // A short fill is still a pill: its ends never round off more than half its width.
    img->cornerRadius = std::min(radius_, width * 0.5f);
}

void BarFill::reflect(TypeBuilder<BarFill>&) {}

} // namespace bw
