#include "pnm/codec.h"

std::int32_t pnmLoadMessage(void* context, std::int32_t code, std::int32_t handle, void* record)
{
    switch (code) {
    case ReadHeader:
        return pnmReadHeader(handle, static_cast<FilterState*>(record));
    default:
        return defaultMessageHandler(context, code, handle, record);
    }
}
