// A module file with the information entry and neither of the other two: pnmhost must refuse it
// as a whole rather than fail later, at the first load or save.
#include "abi/entries.h"
#include "filter/protocol.h"

std::int32_t fltInfo(InfoRequest*)
{
    return Failure;
}
