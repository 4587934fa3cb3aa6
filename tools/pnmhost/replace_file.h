// Saving beside the target and replacing it only once the new file is complete, so that a failed
// save never leaves a partial file, nor a mixed one over an older OUT.
#pragma once

#include <string>

// Where a save of `target` is written first: beside it, so that the replacement is a rename
// within one directory.
std::string temporaryNameFor(const std::string& target);
// Renames `from` over `to`, replacing a file that is there. False when the system refused.
bool replaceFile(const std::string& from, const std::string& to);
void removeFile(const std::string& name);
