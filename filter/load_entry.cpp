#include "filter/entries.h"

// Not built yet: every request is refused.
std::int32_t fltLoad(LoadRequest*)
{
    return -1;
}
