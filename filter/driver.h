// The generic filter driver: each entry's fixed message sequence, run against any codec's message
// function. The exported entries run it with the PNM codec's.
#pragma once

#include <cstdint>

#include "abi/host_records.h"
#include "filter/protocol.h"

struct InfoRequest;
struct LoadRequest;
struct SaveRequest;

// LoadWorkSize, BeginLoad, ReadHeader, EndLoad; the host's records are filled only after the
// codec read the header. Answers the codec's ReadHeader result unchanged, or Failure when the
// request cannot be served (no FileInfo or PageOptions, or the host's streams are not in force).
std::int32_t runInfoEntry(InfoRequest* request, MessageFunction loadMessage);

// LoadWorkSize, BeginLoad, the open, ReadHeader, GetPalette, BeginReadStrips, one ReadStrip and
// callback per strip, EndReadStrips, EndLoad. Every codec failure is answered BadFormat; a
// callback's own answer other than 1 ends the load and is answered unchanged.
std::int32_t runLoadEntry(LoadRequest* request, MessageFunction loadMessage);

// SaveWorkSize, BeginSave, ExtraDataFirst, SelectSaveFormat, the host's conversion set-up, the
// open, WriteHeader, SaveExtraData (first or last, as the codec asked), BeginWriteStrips, one
// convertStrip and WriteStrip per strip, EndWriteStrips, EndSave. Answers the first failure.
std::int32_t runSaveEntry(SaveRequest* request, MessageFunction saveMessage);
