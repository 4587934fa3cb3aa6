// The module loaded by file, as the toolkit loads it, and a small graymap to describe with it.
#pragma once

#include <cstdint>
#include <string>

#include "abi/host_records.h"
#include "runtime/context.h"
#include "toolkit/host/module_loader.h"

// Writes the sample file once; its name is relative to the test program's folder, its working
// directory.
const char* lifecycleSampleFile();

// Opens the sample through the table's own open (the kernel's when the table is null), describes
// it with the module's fltInfo and closes it. The module's result, or OpenFailed.
std::int32_t describeSample(const FilterEntries& entries, RuntimeContext* hostContext,
                            FileInfo* fileInfo);
