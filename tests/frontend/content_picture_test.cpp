#include "support.h"

#include "app/log.h"
#include "frontend/content_picture.h"
#include "scene/world.h"
#include "ui/ui.h"

#include <gtest/gtest.h>

using namespace bw;

// A picture of the content folder shows in its raw image; a missing one, one that is not a
// picture, or a name that reaches outside the folder is a content error naming it, and shows nothing.
TEST(ContentPicture, ShowsAContentPngAndNamesTheOnesItCannotShow) {
    bwtest::TestEngine t;
    struct Case {
        const char* file;
        int width; // 0: nothing shown
        const char* error;
    };
    const Case cases[] = {
        {"pictures/task-2.png", 384, nullptr},
        {"pictures/no-such-picture.png", 0, "the picture pictures/no-such-picture.png cannot be shown"},
        {"scenes/MainMenu.json", 0, "the picture scenes/MainMenu.json cannot be shown"},
        {"../README.md", 0, "bad picture file \"../README.md\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Log::clearTrace();
        GameObject& o = t.engine.world().create("Picture", nullptr, t.scene);
        auto& image = o.addComponent<RawImage>();
        o.addComponent<ContentPicture>().file = c.file;
        t.engine.world().activate(o);
        EXPECT_EQ(image.textureWidth, c.width);
        int errors = 0;
        for (const TraceLine& l : Log::trace())
            errors +=
                l.text.find("Content error") == 0 && (!c.error || l.text.find(c.error) != std::string::npos);
        EXPECT_EQ(errors, c.error ? 1 : 0);
    }
}
