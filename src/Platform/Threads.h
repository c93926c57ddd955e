// Main-thread and background-queue helpers. The main thread runs every user-interface step and every
// store notification; slow file work runs on named pools and never makes the main thread wait.
#pragma once

#include <functional>

class QThreadPool;

namespace Threads {

bool isMainThread();

// Posts the work to the main thread's event loop and returns at once.
void runOnMain(std::function<void()> work);

// Runs the work at once when called on the main thread, otherwise posts it there and returns.
void onMain(std::function<void()> work);

// Runs the work on the main thread and waits for it: directly when already there, otherwise by a
// blocking hop. Never called from the main thread's own waits.
void runOnMainBlocking(const std::function<void()>& work);

// The pools for slow work. File work: sizes, copies, moves, renames, trash, comment migration.
QThreadPool& fileWorkPool();
// The one pool every catalogue search runs on.
QThreadPool& searchPool();

// Runs the work on the file-work pool.
void runInBackground(std::function<void()> work);

} // namespace Threads
