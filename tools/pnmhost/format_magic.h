#pragma once

#include <cstdint>

// "P1" to "P6" for the module's format codes 102 to 107, else null.
const char* magicForFormatCode(std::int32_t formatCode);
