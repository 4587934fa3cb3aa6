/*
 * Routes a load message by its code, which also decides the type record is cast to: FilterState,
 * StripRequest or PaletteRequest. Other codes reach defaultMessageHandler with their arguments
 * unchanged.
 */
#include "pnm/codec.h"

std::int32_t pnmLoadMessage(void* context, std::int32_t code, std::int32_t handle, void* record)
{
    switch (code) {
    case ReadHeader:
        return pnmReadHeader(handle, static_cast<FilterState*>(record));
    case ReadStrip: {
        auto* request = static_cast<StripRequest*>(record);
        return pnmReadStrip(handle, request->state, request->buffers->stripBuffer,
                            request->buffers->rowBuffer);
    }
    case GetPalette: {
        auto* request = static_cast<PaletteRequest*>(record);
        return pnmGetPalette(request->state, request);
    }
    default:
        return defaultMessageHandler(context, code, handle, record);
    }
}
