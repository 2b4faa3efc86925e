#include "app/options.h"

#include <gtest/gtest.h>

using namespace bw;

// The store folder is always absolute: a missing or relative variable falls back to the next source,
// and with no home at all the answer is empty (a store in memory), never a path under the working folder.
TEST(StoreDir, IsAlwaysAbsoluteOrNone) {
    struct Case {
        const char *xdg, *home, *user, *want;
    } cases[] = {
        {"/x/data", "/home/a", "/home/u", "/x/data/bulwark"},
        {"rel/data", "/home/a", "/home/u", "/home/a/.local/share/bulwark"},
        {"", "/home/a", "/home/u", "/home/a/.local/share/bulwark"},
        {nullptr, "", "/home/u", "/home/u/.local/share/bulwark"},
        {nullptr, nullptr, "/home/u", "/home/u/.local/share/bulwark"},
        {nullptr, "relative", "/home/u", "/home/u/.local/share/bulwark"},
        {nullptr, nullptr, nullptr, ""},
        {nullptr, "", "", ""},
        {"", ".", "rel", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(storeDirFrom("", c.xdg, c.home, c.user), c.want)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)") << " "
            << (c.user ? c.user : "(none)");
    EXPECT_EQ(storeDirFrom("some/dir", nullptr, nullptr, nullptr), "some/dir") << "--store is taken as given";
}
