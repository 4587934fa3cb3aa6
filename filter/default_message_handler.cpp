#include "filter/protocol.h"

std::int32_t defaultMessageHandler(void*, std::int32_t code, std::int32_t, void* record)
{
    switch (code) {
    case LoadWorkSize:
    case SaveWorkSize:
        // No work area: workAreaSize keeps the 0 of the zero fill.
        return Success;
    case ReadHeader:
    case SelectSaveFormat:
    case WriteHeader:
    case ReadStrip:
    case WriteStrip:
        // A codec must handle these itself.
        return BadFormat;
    case GetPalette: {
        auto* request = static_cast<PaletteRequest*>(record);
        if (request->state->bitsPerPixel > 8) {
            request->count = 0;
            return Success;
        }
        // An image of palette indices needs its codec's palette.
        return BadFormat;
    }
    case ExtraDataFirst:
        *static_cast<std::int32_t*>(record) = 1;
        return Success;
    case SaveExtraData:
    case EndLoad:
    case EndSave:
    case BeginLoad:
    case BeginSave:
    case BeginReadStrips:
    case EndReadStrips:
    case BeginWriteStrips:
    case EndWriteStrips:
        return Success;
    default:
        return 0;
    }
}
