// Faults that a test asks the kernel for through its test exports, each on the test's own thread.
#pragma once

namespace imgkernel {

// Whether the calling thread's next system write is to be refused as a full disk refuses it
// (kernelTestRefuseWrites); counts the write against the plan either way.
bool writeRefusedForTest();

}  // namespace imgkernel
