// The codec's work area: asked for with the side's work-size message before anything else of an
// entry, allocated for the call, released by the entry with kernelFree after its last message.
#pragma once

#include <cstdint>

#include "filter/protocol.h"

// Success with state->workArea allocated (or null when the codec wants none), the codec's own
// answer when it refused the message, or Failure when the block cannot be had.
std::int32_t acquireWorkArea(void* context, MessageFunction codec, std::int32_t workSizeMessage,
                             FilterState* state);

// Gives the work area back when the entry took one; a codec that wanted none leaves nothing to
// free, and kernelFree takes live blocks only.
void releaseWorkArea(FilterState* state);
