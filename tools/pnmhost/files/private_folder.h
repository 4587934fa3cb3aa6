// A folder that only this run knows and only its owner may enter: made fresh beside the file it
// serves, under a name nobody can have guessed, so that no one else can plant or swap a file in it.
// A file of this run's own is named the same way. Each such name is remembered for removal from
// just before it is made until it is removed or renamed over OUT (see interrupt_cleanup.h).
#pragma once

#include <string>

// Makes "PARENT/.pnmhost-XXXXXXXX" (mode 0700 where the system has modes), a name no one else
// holds. Empty, with the system's reason in `reason`, when it cannot be made.
std::string makePrivateFolder(const std::string& parent, std::string* reason);
// Gives the unnamed file `file` (see createUnnamed) the name "PARENT/.pnmhost-XXXXXXXX", in the
// folder it was made in, a name no one else holds. Empty, with the system's reason, when it cannot.
std::string namePrivately(int file, const std::string& parent, std::string* reason);
// A new file `path` in a private folder, as createExclusive makes it.
int createPrivateFile(const std::string& path);
// A new file "PARENT/.pnmhost-XXXXXXXX", as createExclusive makes it, its name in `path`. -1,
// with the system's reason, when it cannot be made.
int createPrivateFileIn(const std::string& parent, std::string* path, std::string* reason);
// The name of a file that the module is about to create in a private folder. False, with errno
// set, when it cannot be remembered: the file is then not to be made.
bool rememberPrivateFile(const std::string& path);
// Renames the private file `from` over `to` (see renameOver); false, with errno set, when it
// cannot. An interruption finds either the old `to` and `from` (which it removes) or the new `to`.
bool renamePrivateOver(const std::string& from, const std::string& to);
// Removes a private file; nothing else.
void removePrivateFile(const std::string& path);
// Removes the folder if it is empty; nothing else.
void removePrivateFolder(const std::string& folder);
