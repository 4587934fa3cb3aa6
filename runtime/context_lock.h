// contextLock as the context operations take it. The registry runs destructors with its own lock
// held, and the contexts' destructor takes contextLock; so every release is started with
// contextLock already taken, before the registry's lock, and the destructor's take is then a
// nested one on the same thread. contextLock therefore always comes before registryLock, on
// every path, and no two threads can wait on each other.
#pragma once

void takeContextLock();
void releaseContextLock();
