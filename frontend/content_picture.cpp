/*
 * Loads a picture from the content folder into the object's RawImage when the component is
 * enabled, unless that file is already in it. The name is resolved, checked, read and decoded in
 * turn; a step that fails reports a content error and leaves the image as it was.
 */
#include "frontend/content_picture.h"

#include "content/content.h"
#include "core/preferences.h"
#include "image/image.h"
#include "scene/object.h"
#include "scene/world.h"
#include "ui/ui.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace bw {

void ContentPicture::onEnable() {
    std::string name = file;
    // Replaces the first placeholder, all 7 characters of it: at level 3, "help{level}.png"
    // becomes "help3.png".
    if (auto at = name.find("{level}"); at != std::string::npos)
        name.replace(at, 7, std::to_string(Preferences::Instance().Level()));
    if (name == shown_) return;
    auto* image = gameObject().getComponent<RawImage>();
    if (!image) {
        gameObject().world().reportContentError(this, ContentError("a picture needs a RawImage", "file"));
        return;
    }
    // Only a plain name below the content folder: no way out of it.
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos) {
        gameObject().world().reportContentError(this,
                                                ContentError("bad picture file \"" + name + "\"", "file"));
        return;
    }
    std::ifstream in(gameObject().world().service<Content>().dir() + "/" + name, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    DecodedImage picture;
    std::string why;
    // A file that cannot be opened also gives no bytes; `why` then stays empty and the message
    // carries no reason.
    if (bytes.empty() || !decodeImage(bytes.data(), bytes.size(), picture, &why)) {
        gameObject().world().reportContentError(
            this,
            ContentError("the picture " + name + " cannot be shown" + (why.empty() ? "" : " (" + why + ")"),
                         "file"));
        return;
    }
    image->setTexture(std::move(picture.rgba), picture.width, picture.height);
    // Set only on success, so a failed file is tried again at the next enable.
    shown_ = name;
}

void ContentPicture::reflect(TypeBuilder<ContentPicture>& t) {
    t.field("file", &ContentPicture::file);
}

} // namespace bw
