/*
 * Routes each save message by its code to the function that carries out that step, first casting
 * the untyped record to the type that the code implies.
 */
#include "pnm/codec.h"

std::int32_t pnmSaveMessage(void* context, std::int32_t code, std::int32_t handle, void* record)
{
    auto* request = static_cast<SaveRequest*>(context);
    switch (code) {
    case SelectSaveFormat:
        return pnmSelectSaveFormat(request, static_cast<SaveSelectRequest*>(record)->state);
    case WriteHeader:
        return pnmWriteHeader(request, handle, static_cast<FilterState*>(record));
    case WriteStrip: {
        auto* strips = static_cast<StripRequest*>(record);
        return pnmWriteStrip(request, handle, strips->state, strips->buffers->stripBuffer,
                             strips->buffers->rowBuffer, strips->stripEndRow);
    }
    // Other codes pass on with every argument unchanged, the context still untyped.
    default:
        return defaultMessageHandler(context, code, handle, record);
    }
}
