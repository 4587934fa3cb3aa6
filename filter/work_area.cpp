/*
 * Asks the codec how much scratch memory it wants, stores that kernel block in the call's state,
 * and frees it at the end.
 */
#include "filter/work_area.h"

#include "abi/kernel.h"

std::int32_t acquireWorkArea(void* context, MessageFunction codec, std::int32_t workSizeMessage,
                             FilterState* state)
{
    const std::int32_t answer = codec(context, workSizeMessage, 0, &state->workAreaSize);
    if (answer != Success) return answer;
    // Otherwise workArea stays null from the entry's zero-fill.
    if (state->workAreaSize > 0) {
        state->workArea = kernelAlloc(state->workAreaSize);
        if (state->workArea == nullptr) return Failure;
    }
    return Success;
}

void releaseWorkArea(FilterState* state)
{
    if (state->workArea != nullptr) kernelFree(state->workArea);
}
