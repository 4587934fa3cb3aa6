#include "toolkit/kernel/stream_table.h"

#include <new>
#include <vector>

namespace imgkernel {

namespace {

// Far more than a host keeps open; it bounds the damage a leaking caller can do.
constexpr std::size_t maxHandles = 65536;

struct StreamTable {
    std::mutex lock;
    std::vector<std::shared_ptr<OpenStream>> slots;  // null: a free handle
};

// Never destroyed: a host or module may still close its streams while the process exits.
StreamTable& table()
{
    static StreamTable* const instance = new StreamTable;
    return *instance;
}

}  // namespace

std::int32_t addStream(std::shared_ptr<OpenStream> stream)
{
    StreamTable& streams = table();
    std::lock_guard<std::mutex> guard(streams.lock);
    for (std::size_t handle = 0; handle < streams.slots.size(); ++handle) {
        if (!streams.slots[handle]) {
            streams.slots[handle] = std::move(stream);
            return static_cast<std::int32_t>(handle);
        }
    }
    if (streams.slots.size() >= maxHandles) return -1;
    try {
        streams.slots.push_back(std::move(stream));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return static_cast<std::int32_t>(streams.slots.size() - 1);
}

std::shared_ptr<OpenStream> findStream(std::int32_t handle)
{
    StreamTable& streams = table();
    std::lock_guard<std::mutex> guard(streams.lock);
    if (handle < 0 || static_cast<std::size_t>(handle) >= streams.slots.size()) return nullptr;
    return streams.slots[static_cast<std::size_t>(handle)];
}

std::shared_ptr<OpenStream> removeStream(std::int32_t handle)
{
    StreamTable& streams = table();
    std::lock_guard<std::mutex> guard(streams.lock);
    if (handle < 0 || static_cast<std::size_t>(handle) >= streams.slots.size()) return nullptr;
    return std::move(streams.slots[static_cast<std::size_t>(handle)]);
}

}  // namespace imgkernel
