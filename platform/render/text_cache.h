#pragma once
#include "ui/ui.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace bw {

/// One rasterised label and where it sits in its texture (coverage in the red channel).
struct Label {
    unsigned texture = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0; ///< v0 is the label's top row
    int width = 0, height = 0;            ///< pixels
};

/// What a label looks like: the same key always gives the same pixels.
struct LabelKey {
    std::string text;
    int pixelSize = 40;
    bool bold = false;
    TextAlign align = TextAlign::Center;
    int wrapWidth = 0; ///< pixels; 0 breaks lines only at newlines
    bool operator<(const LabelKey& o) const;
};

/// Text labels rasterised with SDL_ttf and kept in a few shared atlas pages, so a screen of labels
/// draws with one texture. Pages are reused least recently used first. Needs a current GL context.
class TextCache {
public:
    /// Font files tried in order for regular and bold text; a missing or unreadable one is logged
    /// once and the next one is tried (bold falls back to the regular font, drawn bold).
    TextCache(std::vector<std::string> regularFonts = defaultRegularFonts(),
              std::vector<std::string> boldFonts = defaultBoldFonts());
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    static std::vector<std::string> defaultRegularFonts();
    static std::vector<std::string> defaultBoldFonts();

    /// The label for `key`, rasterised on first use; nullptr for empty text or when no font opens.
    /// `frame` marks the label as used in that frame (pages in use this frame are never recycled).
    const Label* label(const LabelKey& key, uint64_t frame);
    /// The font file in use for regular or bold text ("" while none could be opened).
    std::string fontFile(bool bold);

private:
    struct Shelf {
        int y = 0, height = 0, x = 0;
    };
    struct Page {
        unsigned texture = 0;
        int width = 0, height = 0;
        bool dedicated = false; ///< holds one label too big for a shared page
        std::vector<Shelf> shelves;
        uint64_t lastUsed = 0;
    };
    struct Entry {
        Label label;
        size_t page = 0;
    };
    struct FontChoice {
        std::string file;
        bool synthBold = false;
        bool chosen = false;
    };
    TTF_Font* font(int pixelSize, bool bold);
    /// Picks the first font file of the style that opens (once); `opened`, when given, receives the
    /// font that picking it opened at `px` points, if it did.
    const FontChoice& choose(bool bold, int px = 24, TTF_Font** opened = nullptr);
    bool place(int w, int h, uint64_t frame, size_t& page, int& x, int& y);
    void recycle(size_t page);

    std::vector<std::string> regular_, bold_;
    FontChoice regularChoice_, boldChoice_;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::map<LabelKey, Entry> entries_;
    std::vector<Page> pages_;
    bool ttfReady_ = false;
    bool noFontReported_ = false;
};

} // namespace bw
