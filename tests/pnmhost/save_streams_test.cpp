// The save's stream table: the open of the file pnmhost already holds goes on without create and
// truncate, so that the held file is neither made again nor emptied; every other open is the
// module's own.
#include <gtest/gtest.h>

#include <string>

#include "abi/stream_open.h"
#include "tools/pnmhost/engine/save_streams.h"

namespace {

struct SeenOpen {
    std::string name;
    std::int32_t flags = -1;
    std::int32_t mode = -1;
};

std::int32_t recordOpen(const char* name, std::int32_t flags, std::int32_t mode, std::uintptr_t user)
{
    auto* seen = reinterpret_cast<SeenOpen*>(user);
    *seen = SeenOpen{name, flags, mode};
    return 7;
}

TEST(SaveStreams, OnlyTheHeldFileOpensWithoutCreateAndTruncate)
{
    const struct {
        const char* what;
        int unnamed;
        const char* opened;
        std::int32_t flags;
        std::int32_t passedOn;
    } cases[] = {
        {"held, the save's open", 3, "dir/.held", saveOpenFlags, openReadWrite},
        {"held, with truncate", 3, "dir/.held", saveOpenFlags | openTruncate, openReadWrite},
        {"held, another file", 3, "dir/other", saveOpenFlags, saveOpenFlags},
        {"held, a read", 3, "dir/.held", loadOpenFlags, loadOpenFlags},
        {"nothing held", -1, "dir/.held", saveOpenFlags, saveOpenFlags},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SeenOpen seen;
        RuntimeContext thread{};
        thread.streams.openFunction = recordOpen;
        thread.streams.openUserValue = reinterpret_cast<std::uintptr_t>(&seen);
        OutputTarget target{};
        target.unnamed = c.unnamed;
        target.savePath = "dir/.held";
        SaveStreams streams;
        initSaveStreams(thread, target, &streams);
        const StreamTable& table = streams.context.streams;
        EXPECT_EQ(table.openFunction(c.opened, c.flags, saveOpenMode, table.openUserValue), 7);
        EXPECT_EQ(seen.name, c.opened);
        EXPECT_EQ(seen.flags, c.passedOn);
        EXPECT_EQ(seen.mode, saveOpenMode);
    }
}

}  // namespace
