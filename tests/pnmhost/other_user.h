// pnmhost run as another user (nobody), as a neighbour on a shared machine runs it: only root can
// switch to that user, and that user must be able to reach what it runs (the build tree's
// program, the kernel library and the module) and the test program's folder. A checkout under a
// folder that only its owner may enter (a home folder of mode 0700, a mktemp -d folder) shuts the
// other user out, and a test that needs one then skips, saying why.
#pragma once

#include <string>

#include "tests/pnmhost/run_pnmhost.h"

// nobody's user and group.
constexpr unsigned otherUser = 65534;
constexpr unsigned otherGroup = 65534;

// The other user's temporary folder (TMPDIR), in the program's folder: empty between runs.
extern const char otherUserTemporaryFolder[];

// Empty when pnmhost runs as the other user here; else why it cannot, for GTEST_SKIP(). Found
// once per test program, by running pnmhost as that user on a file in the program's folder.
std::string whyNotAsOtherUser();
// runPnmhostAfter with pnmhost started as the other user, after `shellText` ("umask 0;"), its
// temporary files in a folder of the program's that this user may write.
PnmhostRun runPnmhostAsOtherUser(const std::string& shellText, const std::string& arguments);
