#include "render/text_cache.h"

#include "app/log.h"
#include "render/gl.h"

#include <SDL2/SDL_ttf.h>
#include <algorithm>
#include <tuple>

namespace bw {
namespace {

// A page is allocated whole (and a software rasteriser clears all of it): pages of 1 MB let a
// screen with a few labels take one, and a text-heavy one up to eight.
constexpr int kPageSize = 1024;
constexpr size_t kMaxSharedPages = 8;

int wrappedAlign(TextAlign a) {
    switch (a) {
    case TextAlign::Left:
        return TTF_WRAPPED_ALIGN_LEFT;
    case TextAlign::Right:
        return TTF_WRAPPED_ALIGN_RIGHT;
    default:
        return TTF_WRAPPED_ALIGN_CENTER;
    }
}

unsigned newTexture(int w, int h) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // Left as it comes: only the labels' own rectangles are ever read, each uploaded with a clear
    // border (clearing a page first costs the first frame several milliseconds).
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    gl::linearClamp();
    return t;
}

} // namespace

bool LabelKey::operator<(const LabelKey& o) const {
    return std::tie(pixelSize, bold, align, wrapWidth, text) <
           std::tie(o.pixelSize, o.bold, o.align, o.wrapWidth, o.text);
}

std::vector<std::string> TextCache::defaultRegularFonts() {
    return {"/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf",
            "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
}

std::vector<std::string> TextCache::defaultBoldFonts() {
    return {"/usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf",
            "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
}

TextCache::TextCache(std::vector<std::string> regularFonts, std::vector<std::string> boldFonts)
    : regular_(std::move(regularFonts)), bold_(std::move(boldFonts)) {
    // SDL_ttf counts its initialisations, so several caches (tests) can live side by side.
    ttfReady_ = TTF_Init() == 0;
    if (!ttfReady_)
        Log::write(std::string("Text cannot be drawn: SDL_ttf did not start (") + TTF_GetError() + ")");
}

TextCache::~TextCache() {
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(f);
    for (auto& p : pages_)
        if (p.texture) glDeleteTextures(1, &p.texture);
    if (ttfReady_) TTF_Quit();
}

const TextCache::FontChoice& TextCache::choose(bool bold, int px, TTF_Font** opened) {
    FontChoice& c = bold ? boldChoice_ : regularChoice_;
    if (c.chosen || !ttfReady_) return c;
    c.chosen = true;
    for (const std::string& file : bold ? bold_ : regular_) {
        if (TTF_Font* f = TTF_OpenFont(file.c_str(), px)) {
            // The font that proved the file is the first one asked for: the file is opened once.
            if (opened)
                *opened = f;
            else
                TTF_CloseFont(f);
            c.file = file;
            return c;
        }
        Log::write("Font " + file + " cannot be read (" + TTF_GetError() + "); trying the next one");
    }
    if (bold) {
        c.file = choose(false).file;
        c.synthBold = true;
    } else if (!noFontReported_) {
        noFontReported_ = true;
        Log::write("No font could be opened; text is not drawn");
    }
    return c;
}

std::string TextCache::fontFile(bool bold) {
    return choose(bold).file;
}

TTF_Font* TextCache::font(int px, bool bold) {
    auto key = std::make_pair(px, bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    TTF_Font* f = nullptr;
    const FontChoice& c = choose(bold, px, &f);
    if (!f && !c.file.empty()) f = TTF_OpenFont(c.file.c_str(), px);
    if (f && c.synthBold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    fonts_[key] = f;
    return f;
}

void TextCache::recycle(size_t page) {
    for (auto it = entries_.begin(); it != entries_.end();)
        it = it->second.page == page ? entries_.erase(it) : std::next(it);
    Page& p = pages_[page];
    p.shelves.clear();
    if (p.dedicated) {
        glDeleteTextures(1, &p.texture);
        p = Page{};
    }
}

bool TextCache::place(int w, int h, uint64_t frame, size_t& page, int& x, int& y) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    int shared = std::min(kPageSize, int(maxSize));
    // Big labels stay only while they are shown.
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i].dedicated && pages_[i].lastUsed + 1 < frame) recycle(i);
    auto freeSlot = [&] {
        for (size_t i = 0; i < pages_.size(); ++i)
            if (!pages_[i].texture) return i;
        pages_.emplace_back();
        return pages_.size() - 1;
    };
    if (w > shared || h > shared) {
        if (w > maxSize || h > maxSize) return false;
        page = freeSlot();
        pages_[page] = Page{newTexture(w, h), w, h, true, {}, frame};
        x = y = 0;
        return true;
    }
    auto tryPage = [&](size_t i) {
        Page& p = pages_[i];
        int used = 0;
        for (Shelf& s : p.shelves) {
            // Only shelves that do not waste much height, so small labels do not eat tall shelves.
            if (s.height >= h && s.height <= h + h / 2 + 4 && s.x + w <= p.width) {
                x = s.x;
                y = s.y;
                s.x += w;
                return true;
            }
            used = s.y + s.height;
        }
        if (used + h > p.height || w > p.width) return false;
        p.shelves.push_back({used, h, w});
        x = 0;
        y = used;
        return true;
    };
    size_t sharedCount = 0;
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (!pages_[i].texture || pages_[i].dedicated) continue;
        ++sharedCount;
        if (tryPage(i)) return page = i, true;
    }
    if (sharedCount < kMaxSharedPages) {
        page = freeSlot();
        pages_[page] = Page{newTexture(shared, shared), shared, shared, false, {}, frame};
        return tryPage(page);
    }
    // Every page is full: start over in the one used longest ago, unless this frame or the one before
    // still draws from it (a window may show the frame before after this one is laid out).
    size_t oldest = pages_.size();
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i].texture && !pages_[i].dedicated && pages_[i].lastUsed + 1 < frame &&
            (oldest == pages_.size() || pages_[i].lastUsed < pages_[oldest].lastUsed))
            oldest = i;
    if (oldest == pages_.size()) return false;
    recycle(oldest);
    page = oldest;
    return tryPage(page);
}

const Label* TextCache::label(const LabelKey& key, uint64_t frame) {
    if (key.text.empty()) return nullptr;
    if (auto it = entries_.find(key); it != entries_.end()) {
        pages_[it->second.page].lastUsed = frame;
        return &it->second.label;
    }
    TTF_Font* f = font(std::clamp(key.pixelSize, 4, 512), key.bold);
    if (!f) return nullptr;
    TTF_SetFontWrappedAlign(f, wrappedAlign(key.align));
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, key.text.c_str(), SDL_Color{255, 255, 255, 255},
                                                    Uint32(std::max(0, key.wrapWidth)));
    if (!s) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!rgba) return nullptr;
    const int w = rgba->w, h = rgba->h;
    // One pixel of empty border keeps neighbours from bleeding in under linear filtering.
    std::vector<uint8_t> cover(size_t(w + 2) * size_t(h + 2), 0);
    SDL_LockSurface(rgba);
    for (int row = 0; row < h; ++row) {
        const auto* src = static_cast<const uint8_t*>(rgba->pixels) + size_t(row) * size_t(rgba->pitch);
        for (int col = 0; col < w; ++col)
            cover[size_t(row + 1) * size_t(w + 2) + size_t(col + 1)] = src[col * 4 + 3];
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    if (w <= 0 || h <= 0) return nullptr;

    size_t page = 0;
    int x = 0, y = 0;
    if (!place(w + 2, h + 2, frame, page, x, y)) return nullptr;
    Page& p = pages_[page];
    p.lastUsed = frame;
    glBindTexture(GL_TEXTURE_2D, p.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w + 2, h + 2, GL_RED, GL_UNSIGNED_BYTE, cover.data());
    const float pw = float(p.width), ph = float(p.height);
    Entry e;
    e.page = page;
    e.label = {
        p.texture, float(x + 1) / pw, float(y + 1) / ph, float(x + 1 + w) / pw, float(y + 1 + h) / ph, w, h};
    return &entries_.emplace(key, e).first->second.label;
}

} // namespace bw
