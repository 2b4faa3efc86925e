/*
 * Runs the cannon task: the cannon turns while a direction flag is set and fires balls that take
 * down objects tagged "Interact". Ball hits and the enemies that give up after taskDone both go
 * through downTarget, so each target leaves play the same way and counts on the progress bar. The
 * tag is the shared mark of a target still standing. The file also holds a steadily moving wall
 * and a catcher that lights a marker for each body it takes.
 */
#include "missions/cannon.h"

#include "app/log.h"
#include "clock/clock.h"
#include "content/content.h"
#include "core/game_sounds.h"
#include "core/progress_bar.h"
#include "missions/battle.h"
#include "missions/scene_lookup.h"
#include "physics/physics.h"
#include "scene/object.h"
#include "scene/world.h"
#include "tween/tweens.h"

namespace bw {

namespace {
// A target goes down: its arrow goes, no ball counts it again (its tag goes first), it dies and
// counts on the task bar.
void downTarget(const Component& by, GameObject& target) {
    // The first child may be something other than the arrow, so its name is checked before it is
    // hidden.
    if (GameObject* first = target.child(0); first && first->name() == "Arrow") first->setActive(false);
    target.setTag("Untagged");
    // A ball checks the tag alone, so whatever is tagged "Interact" within its reach needs an
    // Enemy component.
    target.requireComponent<Enemy>("Enemy").Killed();
    sceneComponent<ProgressBar>(by.gameObject(), "ProgressBar").Progress(80);
}
} // namespace

void Canon::start() {
    controls->setActive(true);
    AnimateButtons();
}

void Canon::AnimateButtons() {
    gameObject().world().service<Tweens>().scale(*playSprite, 0.96f, 0.3).onComplete([this] {
        gameObject().world().service<Tweens>().scale(*playSprite, 1.0f, 0.3).onComplete([this] { AnimateButtons(); });
    });
}

void Canon::update() {
    float step = speed * Time::deltaTime();
    // Both held: the two turns cancel.
    if (rotateLeft) canon->transform().rotateSelf({0, 1, 0}, step);
    if (rotateRight) canon->transform().rotateSelf({0, 1, 0}, -step);
}

void Canon::Firing() {
    Transform& muzzle = bulletPos->transform();
    World& world = gameObject().world();
    GameObject* ball = world.service<Content>().instantiate(world, bullet.name, muzzle.position(),
                                                            quatFromEuler(muzzle.localEulerAngles()));
    if (!ball) throw ContentError("the ball \"" + bullet.name + "\" cannot be made", "bullet");
    // An impulse is divided by the mass: a ball of mass 1 leaves at 100 units per second, one of
    // mass 2 at 50.
    ball->requireComponent<Rigidbody>("Rigidbody").addForce(muzzle.forward() * 100.0f, ForceMode::Impulse);
    playSound(gameObject(), &GameSounds::cannonFire);
}

void Canon::taskDone() {
    startRoutine(EnemiesGiveUp());
}

Routine Canon::EnemiesGiveUp() {
    co_await WaitSeconds{giveUpDelay};
    World& world = gameObject().world();
    // Targets are gathered first and taken down afterwards, because the routine waits between
    // them. Ids are kept instead of pointers, since an object may be gone by the time its turn
    // comes.
    std::vector<ObjectId> standing;
    world.forEachObject([&standing](GameObject& o) {
        if (o.activeInHierarchy() && o.tag() == "Interact" && o.getComponent<Enemy>())
            standing.push_back(o.id());
        return true;
    });
    for (ObjectId id : standing) {
        // A ball still in the air may have got there first.
        if (GameObject* target = world.get(id); target && target->tag() == "Interact") {
            downTarget(*this, *target);
            // The wait follows a target that really went down. If a ball takes the second of three
            // during the first wait, the third falls right after that wait, with no extra pause.
            co_await WaitSeconds{giveUpInterval};
        }
    }
}

void Canon::reflect(TypeBuilder<Canon>& t) {
    t.field("canon", &Canon::canon)
        .field("speed", &Canon::speed)
        .field("bullet", &Canon::bullet)
        .field("bulletPos", &Canon::bulletPos)
        .field("controls", &Canon::controls)
        .field("playSprite", &Canon::playSprite)
        .field("rotateLeft", &Canon::rotateLeft)
        .field("rotateRight", &Canon::rotateRight)
        .field("giveUpDelay", &Canon::giveUpDelay)
        .field("giveUpInterval", &Canon::giveUpInterval)
        .op("LeftPointerDown", &Canon::LeftPointerDown)
        .op("LeftPointerUp", &Canon::LeftPointerUp)
        .op("RighPinterDown", &Canon::RighPinterDown)
        .op("RightPinterUp", &Canon::RightPinterUp)
        .op("Firing", &Canon::Firing)
        .op("AnimateButtons", &Canon::AnimateButtons);
}

void Bullet::start() {
    // Bounds the life of a ball that never comes down to groundLevel.
    gameObject().world().destroy(gameObject(), lifeTime);
}

void Bullet::update() {
    glm::vec3 at = transform().position();
    // The landed flag keeps a second puff from being made if update runs again before the ball is
    // gone. At 100 units per second and 60 frames a second a ball covers about 1.7 units a frame,
    // so it may already be below the ground here; the puff is therefore placed at groundLevel, not
    // at the ball's own height.
    if (landed || at.y > groundLevel) return;
    // The ball ends where it meets the ground, hit or miss, and leaves a puff of dust there.
    landed = true;
    World& world = gameObject().world();
    if (!landingPrefab.name.empty())
        if (GameObject* puff = world.service<Content>().instantiate(world, landingPrefab.name, {at.x, groundLevel, at.z},
                                                                    glm::quat(1, 0, 0, 0)))
            world.destroy(*puff, 3);
    world.destroy(gameObject());
}

// A hit does not end the ball. One that touches two targets takes both down and counts both, but
// fire lets the blast and its sound come once, at the first.
void Bullet::onTriggerEnter(Collider& other) {
    GameObject& target = other.gameObject();
    if (target.tag() != "Interact") return;
    if (!fire) {
        World& world = gameObject().world();
        GameObject* blast = world.service<Content>().instantiate(
            world, blastPrefab.name, target.transform().position(), glm::quat(1, 0, 0, 0));
        if (blast) world.destroy(*blast, 5);
        playSound(gameObject(), &GameSounds::blast);
        fire = true;
    }
    downTarget(*this, target);
}

void Bullet::reflect(TypeBuilder<Bullet>& t) {
    t.field("blastPrefab", &Bullet::blastPrefab)
        .field("fire", &Bullet::fire)
        .field("lifeTime", &Bullet::lifeTime)
        .field("landingPrefab", &Bullet::landingPrefab)
        .field("groundLevel", &Bullet::groundLevel)
        .field("landed", &Bullet::landed);
}

void BreakWall::update() {
    // One unit per second along the wall's own x axis.
    transform().translateSelf({Time::deltaTime(), 0, 0});
}

void CollisonTwoD::onCollisionEnter2D(Collider& other) {
    GameObject& body = other.gameObject();
    // A body already marked as destroyed is passed over, so a repeated contact does not count it
    // twice.
    if (body.name() != "Enemy" || body.destroyed()) return;
    body.setParent(&gameObject(), true);
    // More bodies than markers: the body is still caught, there is just nothing more to show.
    if (size_t(count) < positions.size()) positions[size_t(count)]->setActive(true);
    gameObject().world().destroy(body);
    // Counts past the markers too: with three markers, the fourth body finds count at 3, lights
    // nothing and leaves it at 4.
    ++count;
}

void CollisonTwoD::reflect(TypeBuilder<CollisonTwoD>& t) {
    t.field("positions", &CollisonTwoD::positions).field("count", &CollisonTwoD::count);
}

} // namespace bw
