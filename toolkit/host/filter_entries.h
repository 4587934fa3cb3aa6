// The module's three entries as the host calls them, however it reached them: linked for the
// tests, or found in the loaded module by pnmhost.
#pragma once

#include <cstdint>

struct InfoRequest;
struct LoadRequest;
struct SaveRequest;

using InfoEntryFunction = std::int32_t (*)(InfoRequest* request);
using LoadEntryFunction = std::int32_t (*)(LoadRequest* request);
using SaveEntryFunction = std::int32_t (*)(SaveRequest* request);

struct FilterEntries {
    InfoEntryFunction infoEntry;
    LoadEntryFunction loadEntry;
    SaveEntryFunction saveEntry;
};
