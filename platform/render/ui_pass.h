#pragma once
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <unordered_map>
#include <vector>

namespace bw {

class World;
class Content;
class GameObject;
class RectTransform;
class Slider;
class Toggle;
class Text;
class TextCache;
struct RenderStats;

/// The pixel size a label is rasterised at: the font size on the reference canvas times the canvas
/// scale (screen height / 1080), so text stays as sharp as the screen allows.
int labelPixelSize(float fontSize, float canvasScale);

/// The UI part of the frame: every enabled canvas in sorting order (then hierarchy order, the order
/// the event system hit-tests in), then the busy indicator over everything.
class UiPass {
public:
    UiPass() = default;
    ~UiPass();
    UiPass(const UiPass&) = delete;
    UiPass& operator=(const UiPass&) = delete;

    bool init(std::string& error);
    /// Lays out the frame's quads (and uploads the labels and pictures they show); touches no
    /// framebuffer, so it can run while the GPU is still drawing the 3D part of the frame.
    void prepare(World& world, Content& content, TextCache& text, bool busy, int busyStyle, double realTime,
                 uint64_t frame, int width, int height, RenderStats& stats);
    /// Draws the quads prepared last into the bound framebuffer, `width` x `height` pixels.
    void draw(int width, int height, RenderStats& stats);
    /// Keeps the quads prepared last for drawHeld, so the next frame can be prepared before they are drawn.
    void hold();
    /// Draws the quads kept by hold().
    void drawHeld(int width, int height, RenderStats& stats);

    /// How a subtree looks: inherited from canvases, groups and controls above it.
    struct Look {
        int sorting = 0;
        float alpha = 1;
        float canvasScale = 1;
        bool groupBlocks = false; ///< a canvas group above switched interaction off
        bool dim = false;         ///< a disabled control (or one below a non-interactable group)
        bool pressed = false;     ///< a pressed button: its subtree shrinks a little about its centre
        glm::vec2 pressCentre{0.0f};
    };

private:
    struct Vertex {
        glm::vec2 pos, local, tex;
        glm::vec4 color, shape, fill;
    };
    struct Batch {
        unsigned atlas = 0, picture = 0;
        size_t first = 0, count = 0;
        int variant = 0; ///< the fragment program its quads need (see variantOf)
    };
    struct Program {
        unsigned id = 0;
        int screen = -1;
    };
    /// An object to draw, with the components collect already looked up on it.
    struct Node {
        GameObject* object;
        RectTransform* rect;
        Slider* slider;
        Toggle* toggle;
        Look look;
    };
    struct Picture {
        unsigned texture = 0;
        uint64_t revision = 0;
        uint64_t lastFrame = 0;
    };
    using Corners = std::array<glm::vec2, 4>; // bottom left, top left, top right, bottom right

    void collect(GameObject& o, Look look, bool underCanvas);
    void emit(const Node& n, Content& content, TextCache& text, uint64_t frame);
    void emitLabel(const Text& label, const Corners& corners, const Look& look, glm::vec2 size, float pxPerUnit,
                   TextCache& text, uint64_t frame);
    /// Sliders and toggles without child graphics of their own get theirs drawn here.
    void emitControls(const Node& n, const Corners& corners);
    void quad(Corners c, const glm::vec4& color, int kind, float radius, const glm::vec4& fill,
              const glm::vec4& uv = {0, 0, 1, 1}, unsigned atlas = 0, unsigned picture = 0);
    int spriteShape(Content& content, const std::string& sprite, const GameObject& o);
    unsigned pictureTexture(uint64_t serial, const std::vector<unsigned char>& pixels, int w, int h,
                            uint64_t revision, uint64_t frame);
    /// The program of a variant, built the first time it is drawn; nullptr (logged once) when it
    /// cannot be.
    const Program* program(int variant);
    /// A frame's laid-out quads.
    struct Quads {
        std::vector<Vertex> vertices;
        std::vector<uint32_t> indices;
        std::vector<Batch> batches;
    };
    void drawQuads(const Quads& quads, int width, int height, RenderStats& stats);

    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0, white_ = 0;
    std::unordered_map<int, Program> programs_;
    bool drawnBefore_ = false; ///< the first frame has been drawn (with the program for every quad)
    std::string programError_;
    std::vector<Node> nodes_;
    Quads quads_; ///< the ones prepared last
    Quads held_;  ///< the ones kept by hold()
    std::unordered_map<std::string, int> shapes_;
    std::unordered_map<uint64_t, Picture> pictures_;
};

} // namespace bw
