#include "tools/pnmhost/engine/save_streams.h"

#include <cstring>

#include "abi/stream_open.h"

namespace {

// The held file is new and empty already: opened without create and truncate, it is neither made
// again nor emptied (openEmptiesExistingFile).
constexpr std::int32_t createOrEmpty = openCreate | openTruncate;

std::int32_t openHeldFile(const char* name, std::int32_t flags, std::int32_t mode, std::uintptr_t user)
{
    const SaveStreams& streams = *reinterpret_cast<const SaveStreams*>(user);
    const bool held = name != nullptr && streams.heldName != nullptr && std::strcmp(name, streams.heldName) == 0;
    return streams.thread.openFunction(name, held ? flags & ~createOrEmpty : flags, mode,
                                       streams.thread.openUserValue);
}

}  // namespace

void initSaveStreams(const RuntimeContext& threadContext, const OutputTarget& target, SaveStreams* streams)
{
    streams->context = threadContext;
    streams->thread = threadContext.streams;
    streams->heldName = target.unnamed >= 0 ? target.savePath.c_str() : nullptr;
    streams->context.streams.openFunction = openHeldFile;
    streams->context.streams.openUserValue = reinterpret_cast<std::uintptr_t>(streams);
}
