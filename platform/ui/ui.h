#pragma once
#include "scene/component.h"
#include "scene/object.h"
#include "scene/registry.h"

#include <array>
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace bw {

/// The drawable size the UI is laid out for (headless: 1920 x 1080). The engine owns one and hands
/// it to its world; whoever shows the frames sets its size.
class Screen {
public:
    int width() const { return width_; }
    int height() const { return height_; }
    /// Sizes below one pixel count as one.
    void setSize(int width, int height);
    /// The screen of `world`; a world that was given none is laid out for the headless size.
    static const Screen& of(const World& world);

private:
    int width_ = 1920, height_ = 1080;
};

/// The UI's reference canvas: layouts are made for 1920 x 1080 and scaled to the window by height.
constexpr float kReferenceWidth = 1920, kReferenceHeight = 1080;

/// A UI rectangle. Its object's local position is the pivot's place relative to the parent
/// rectangle's pivot; the anchored position is the same place measured from the anchors.
class RectTransform : public Component {
public:
    glm::vec2 size{100, 100}; ///< size beyond the anchors' span (the whole size for point anchors)
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};

    /// Width and height in the parent's units.
    glm::vec2 rectSize() const;
    /// The rectangle in its own object's space (pivot at the origin).
    glm::vec2 localMin() const { return -pivot * rectSize(); }
    glm::vec2 localMax() const { return (glm::vec2(1.0f) - pivot) * rectSize(); }
    glm::vec2 anchoredPosition() const;
    void setAnchoredPosition(const glm::vec2& p);
    /// The four corners in screen pixels (bottom left, top left, top right, bottom right).
    std::array<glm::vec2, 4> screenCorners() const;
    /// The centre of the rectangle in screen pixels.
    glm::vec2 screenCentre() const;
    /// True when the screen point lies inside the (possibly rotated) rectangle.
    bool containsScreenPoint(const glm::vec2& p) const;

    static void reflect(TypeBuilder<RectTransform>& t);

private:
    glm::vec2 anchorReference() const;
};

/// The root of a UI tree. Screen-space: its rectangle covers the screen, scaled by height.
class Canvas : public Component {
public:
    int sortingOrder = 0;
    /// Lays the canvas over the current screen (called by the event system every frame).
    void fitToScreen();
    void awake() override;
    static void reflect(TypeBuilder<Canvas>& t);
};

/// Fades a UI subtree as one; alpha multiplies into every graphic below.
class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    static void reflect(TypeBuilder<CanvasGroup>& t);
};

/// Shrinks its object evenly on a screen narrower than `width` canvas units, so that a layout made
/// for a wide screen stays whole on a squarer one (a tablet's 4:3); never grows it.
class FitWidth : public Component {
public:
    float width = kReferenceWidth;
    void onEnable() override { fit(); }
    void update() override { fit(); }
    static void reflect(TypeBuilder<FitWidth>& t);

private:
    void fit();
};

/// Base of everything the UI draws.
class Graphic : public Component {
public:
    Color color;
    bool raycastTarget = true; ///< receives pointer hits
};

enum class FillMethod { None, Horizontal, Vertical, Radial };

/// A flat (optionally rounded) panel or sprite, with a fill amount for bars and spinners.
class Image : public Graphic {
public:
    SpriteRef sprite;
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1;
    float cornerRadius = 0;
    static void reflect(TypeBuilder<Image>& t);
};

/// An image from pixels the game got at run time (a downloaded promotion picture).
class RawImage : public Graphic {
public:
    /// RGBA8 pixels, row by row from the top.
    std::vector<unsigned char> pixels;
    int textureWidth = 0, textureHeight = 0;
    uint64_t revision = 0; ///< grows when pixels change, so the renderer re-uploads
    void setTexture(std::vector<unsigned char> rgba, int width, int height);
    static void reflect(TypeBuilder<RawImage>& t);
};

enum class TextAlign { Left, Center, Right };

/// A text label.
class Text : public Graphic {
public:
    std::string text;
    float fontSize = 40;
    TextAlign alignment = TextAlign::Center;
    bool bold = false;
    Text() { raycastTarget = false; }
    static void reflect(TypeBuilder<Text>& t);
};

/// Calls its bindings when clicked, while interactable.
class Button : public Component {
public:
    bool interactable = true;
    std::vector<Binding> onClick;
    bool pressed() const { return pressed_; }

    void onPointerDown(const PointerEvent&) override;
    void onPointerUp(const PointerEvent&) override;
    void onPointerClick(const PointerEvent&) override;
    void onDisable() override { pressed_ = false; }
    static void reflect(TypeBuilder<Button>& t);

private:
    bool pressed_ = false;
};

/// Calls bindings on pointer down and up (held buttons: steering, turning).
class EventTrigger : public Component {
public:
    std::vector<Binding> pointerDown;
    std::vector<Binding> pointerUp;
    void onPointerDown(const PointerEvent&) override;
    void onPointerUp(const PointerEvent&) override;
    static void reflect(TypeBuilder<EventTrigger>& t);
};

/// A horizontal slider; dragging or clicking along it sets the value.
class Slider : public Component {
public:
    float minValue = 0, maxValue = 1, value = 0;
    bool wholeNumbers = false;
    bool interactable = true;
    std::vector<Binding> onValueChanged;
    /// Sets the value, clamped (and rounded for whole numbers).
    void setValue(float v);
    void onPointerDown(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void onBeginDrag(const PointerEvent&) override {}
    static void reflect(TypeBuilder<Slider>& t);

private:
    void setFromPointer(const glm::vec2& screen);
};

/// An on/off switch; a click flips it.
class Toggle : public Component {
public:
    bool isOn = false;
    bool interactable = true;
    ObjRef checkmark; ///< shown while on
    std::vector<Binding> onValueChanged;
    void setIsOn(bool on);
    void onPointerClick(const PointerEvent&) override;
    void start() override;
    static void reflect(TypeBuilder<Toggle>& t);
};

/// Calls a binding's operation on its target (content errors go to the caller's dispatch).
void callBinding(const Binding& b);

} // namespace bw
