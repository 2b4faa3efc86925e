/*
 * Chooses the test level or the stored one and activates its root object, leaving the other roots
 * untouched.
 */
#include "core/level_manager.h"

#include "app/log.h"
#include "core/preferences.h"
#include "scene/object.h"

namespace bw {

void LevelManager::start() {
    Preferences& prefs = Preferences::Instance();
    // Comes before the level is read: with ten roots, a stored 12 is already 10 below.
    prefs.keepLevelsWithin(int(Levels.size()));
    if (testLevel) {
        curLevel = testLevelNum;
        prefs.setLevel(testLevelNum);
    } else {
        curLevel = prefs.Level();
    }
    // Still needed for an empty list, which keepLevelsWithin ignores, and for the test number.
    if (curLevel < 1 || curLevel > int(Levels.size())) {
        throw ContentError("no level root for level " + std::to_string(curLevel), "Levels");
    }
    Levels[size_t(curLevel - 1)]->setActive(true);
    Log::write("level " + std::to_string(Preferences::Instance().Level()));
}

void LevelManager::reflect(TypeBuilder<LevelManager>& t) {
    t.field("Levels", &LevelManager::Levels)
        .field("curLevel", &LevelManager::curLevel)
        .field("testLevel", &LevelManager::testLevel)
        .field("testLevelNum", &LevelManager::testLevelNum);
}

} // namespace bw
