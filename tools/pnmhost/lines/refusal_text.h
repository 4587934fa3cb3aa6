// How pnmhost tells a person what went wrong: one line on standard error per refusal, naming the
// file, the module's result and what it means in plain words.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

// The meaning for fltInfo's refusal of `file`: the module gives one result for every header
// value out of range, and a maximum beyond what two-byte samples hold is worth naming; it gives
// one result for every file that is no PNM, and a PAM file is worth naming too.
const char* headerRefusalMeaning(const std::string& file, std::int32_t result);
// "FILE: WHAT: ResultName (meaning)". A Failure, which the module answers only when the kernel
// refused it memory, is said as that and never as a refusal: "FILE: WHAT: out of memory", with
// "not read" for a WHAT of "refused".
std::string refusalLine(const std::string& file, const std::string& what, std::int32_t result,
                        const char* meaning);
// "FILE: WHAT: out of memory": for what lacked memory in pnmhost or the host too.
std::string outOfMemoryLine(const std::string& file, const std::string& what);
