#include "filter/entries.h"

// Not built yet: every request is refused.
std::int32_t fltSave(SaveRequest*)
{
    return -1;
}
