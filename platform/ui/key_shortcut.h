#pragma once
#include "scene/component.h"
#include "scene/registry.h"

#include <string>

namespace bw {

/// Lets a key work an on-screen button: a tap clicks it; with `hold`, the key presses it while held
/// (steering and driving buttons). Keys are named as in scenarios: "space", "escape", "left", "a", ...
class KeyShortcut : public Component {
public:
    std::string key;
    std::string alternateKey;
    bool hold = false;

    void start() override;
    void update() override;
    void onDisable() override;
    static void reflect(TypeBuilder<KeyShortcut>& t);

private:
    int resolve(const std::string& name, const char* field);
    void release();
    bool held_ = false;
    int code_ = -1, alternate_ = -1;
};

} // namespace bw
