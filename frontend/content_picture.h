#pragma once
#include "scene/component.h"
#include "scene/registry.h"

#include <string>

namespace bw {

/// Shows a picture of the game's content folder (a PNG under content/) in the raw image of its
/// object: the help's pictures, and the picture of what to do on a level's task card.
class ContentPicture : public Component {
public:
    /// The file, relative to the content folder; "{level}" becomes the stored level's number.
    std::string file;

    void onEnable() override;
    static void reflect(TypeBuilder<ContentPicture>& t);

private:
    std::string shown_; ///< the file now in the image
};

} // namespace bw
