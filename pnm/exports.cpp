// The module's three exports: the filter driver's entries run with the PNM codec's message
// functions.
#include "abi/entries.h"
#include "filter/driver.h"
#include "pnm/codec.h"

std::int32_t fltInfo(InfoRequest* request)
{
    return runInfoEntry(request, pnmLoadMessage);
}

std::int32_t fltLoad(LoadRequest* request)
{
    return runLoadEntry(request, pnmLoadMessage);
}

std::int32_t fltSave(SaveRequest* request)
{
    return runSaveEntry(request, pnmSaveMessage);
}
