#include "filter/entries.h"

// Not built yet: every request is refused.
std::int32_t fltInfo(InfoRequest*)
{
    return -1;
}
