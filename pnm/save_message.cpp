#include "pnm/codec.h"

// The writer's handlers are not in yet: every save-side code gets the default answer, which
// refuses SelectSaveFormat, WriteHeader and WriteStrip.
std::int32_t pnmSaveMessage(void* context, std::int32_t code, std::int32_t handle, void* record)
{
    return defaultMessageHandler(context, code, handle, record);
}
