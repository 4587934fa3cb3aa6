// Describing a file with fltInfo as a toolkit does: on a handle the host opened itself, through
// its own stream table (or the kernel's, when the host has no context of its own).
#pragma once

#include <cstdint>

#include "abi/host_records.h"
#include "abi/runtime_context.h"
#include "toolkit/host/filter_entries.h"

// The host context's stream table, or the kernel's default streams for a null context.
StreamTable hostStreamTable(const RuntimeContext* hostContext);

// fltInfo on an open handle, which stays open: the module's answer, with fileInfo filled on
// success.
std::int32_t hostDescribeOpenFile(const FilterEntries& entries, std::int32_t handle,
                                  RuntimeContext* hostContext, FileInfo* fileInfo);

// Opens the file for reading through hostStreamTable, describes it and closes it: the module's
// answer, or OpenFailed when the host cannot open the file.
std::int32_t hostDescribeFile(const FilterEntries& entries, const char* fileName,
                              RuntimeContext* hostContext, FileInfo* fileInfo);
