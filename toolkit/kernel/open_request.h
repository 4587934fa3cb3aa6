// What an open asks of the file system, decoded from the C runtime's low-level flags and mode.
#pragma once

#include <cstdint>

namespace imgkernel {

struct OpenRequest {
    bool read = false;
    bool write = false;
    bool append = false;
    bool create = false;
    bool truncate = false;
    bool exclusive = false;
    bool writePermission = false;  // a created file may be written later; it is always readable
};

// False for an access value of 3 or any bit outside the ones the kernel knows.
bool decodeOpenRequest(std::int32_t flags, std::int32_t mode, OpenRequest* request);

}  // namespace imgkernel
