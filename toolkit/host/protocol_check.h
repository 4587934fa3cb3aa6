// The module's three entries called as a host that holds the module to its side of the protocol:
// the strip callback and the conversion functions get what the entries' contract promises them,
// and the host's records keep every byte that the module must not write. A call outside it
// prints "host: protocol violation: <what>" on standard error as one line and aborts, so that no
// test, pnmhost run or fuzz run goes on past it.
#pragma once

#include <cstdint>

#include "abi/host_records.h"
#include "toolkit/host/filter_entries.h"

// The entry's answer unchanged. The request's own callbacks are called through checks that
// forward every call to them; the request holds them again when the call returns.
std::int32_t hostCallInfo(InfoEntryFunction entry, InfoRequest* request);
std::int32_t hostCallLoad(LoadEntryFunction entry, LoadRequest* request);
std::int32_t hostCallSave(SaveEntryFunction entry, SaveRequest* request);
