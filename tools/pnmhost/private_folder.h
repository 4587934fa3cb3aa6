// A folder that only this run knows and only its owner may enter: made fresh beside the file it
// serves, under a name nobody can have guessed, so that no one else can plant or swap a file in it.
// A file of this run's own is named the same way.
#pragma once

#include <string>

// Makes "PARENT/.pnmhost-XXXXXXXX" (mode 0700 where the system has modes), a name no one else
// holds. Empty, with the system's reason in `reason`, when it cannot be made.
std::string makePrivateFolder(const std::string& parent, std::string* reason);
// Gives the unnamed file `file` (see createUnnamed) the name "PARENT/.pnmhost-XXXXXXXX", in the
// folder it was made in, a name no one else holds. Empty, with the system's reason, when it cannot.
std::string namePrivately(int file, const std::string& parent, std::string* reason);
// Removes the folder if it is empty; nothing else.
void removePrivateFolder(const std::string& folder);
