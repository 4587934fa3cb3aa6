// Every test program works in a folder of its own in the build tree (tests/AREA/PROGRAM_files,
// named by the build): made afresh before the first test, the working directory while the tests
// run, and removed with everything in it after the last. So a relative name in a test is a file
// of that program alone, and programs that ctest runs at once never meet in a folder. ctest starts
// each program at the build tree's top, where the build's programs and libraries are.
#pragma once

#include <string>

// `name` at the build tree's top (a program or library of the build), as a path from the
// working folder with the system's separator: "../../../pnmhost".
std::string buildTopPath(const std::string& name);
