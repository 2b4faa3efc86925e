#pragma once
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"
#include "scene_loading/scene_manager.h"
#include "ui/ui.h"

#include <memory>

namespace bw {

/// The loading screen: loads "GamePlay" in the background and lets it in once the bar has filled,
/// which takes at least four seconds however fast the load is.
class Loading : public Component {
public:
    CompRef<Image> fillImage;
    std::shared_ptr<AsyncLoad> async;

    /// One step of the bar: poll the load, then fill towards its progress or, from 0.1 on, to full.
    void _Loading();
    void start() override;
    static void reflect(TypeBuilder<Loading>& t);
};

} // namespace bw
