// For the tests of the kernel's answers to calls outside its contract: while one of these lives,
// such a call on the calling thread gets the kernel's refusal instead of stopping the process.
#pragma once

#include "toolkit/kernel/imgkernel.h"

struct ContractChecksOff {
    ContractChecksOff() { kernelTestContractChecks(0); }
    ~ContractChecksOff() { kernelTestContractChecks(1); }
    ContractChecksOff(const ContractChecksOff&) = delete;
    ContractChecksOff& operator=(const ContractChecksOff&) = delete;
};
