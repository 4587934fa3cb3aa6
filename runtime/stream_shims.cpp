// The only way the module reaches a file: the calling thread's stream table, with the table's
// user value handed back as the last argument. The fallback context's table holds no function;
// a shim on it fails as its callers expect instead of calling null.
#include "runtime/context.h"

std::int32_t streamOpen(const char* name, std::int32_t flags, std::int32_t mode)
{
    const StreamTable& table = findThreadContext()->streams;
    if (table.openFunction == nullptr) return -1;
    return table.openFunction(name, flags, mode, table.openUserValue);
}

std::int32_t streamRead(std::int32_t handle, void* buffer, std::int32_t count)
{
    const StreamTable& table = findThreadContext()->streams;
    if (table.readFunction == nullptr) return 0;
    return table.readFunction(handle, buffer, count, table.readUserValue);
}

std::int32_t streamWrite(std::int32_t handle, const void* buffer, std::int32_t count)
{
    const StreamTable& table = findThreadContext()->streams;
    if (table.writeFunction == nullptr) return 0;
    return table.writeFunction(handle, buffer, count, table.writeUserValue);
}

std::int32_t streamSeek(std::int32_t handle, std::int32_t offset, std::int32_t origin)
{
    const StreamTable& table = findThreadContext()->streams;
    if (table.seekFunction == nullptr) return -1;
    return table.seekFunction(handle, offset, origin, table.seekUserValue);
}

std::int32_t streamClose(std::int32_t handle)
{
    const StreamTable& table = findThreadContext()->streams;
    if (table.closeFunction == nullptr) return -1;
    return table.closeFunction(handle, table.closeUserValue);
}
