// The generic filter driver: each entry's fixed message sequence, run against any codec's message
// function. The exported entries run it with the PNM codec's.
#pragma once

#include <cstdint>

#include "filter/protocol.h"

struct InfoRequest;

// LoadWorkSize, BeginLoad, ReadHeader, EndLoad; the host's records are filled only after the
// codec read the header. Answers the codec's ReadHeader result unchanged, or Failure when the
// request cannot be served (no FileInfo or PageOptions, or the host's streams are not in force).
std::int32_t runInfoEntry(InfoRequest* request, MessageFunction loadMessage);
