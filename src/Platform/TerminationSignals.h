// SIGTERM, SIGINT and SIGHUP as a normal quit of the event loop; SIGPIPE ignored.
#pragma once

#include <chrono>
#include <functional>

namespace Platform {

// Installs the handlers once; needs the application object. A caught signal makes the main event loop
// return 0 as if the user had quit, so the usual termination steps run.
void quitOnTerminationSignals();
// Holds SIGTERM, SIGINT and SIGHUP in the calling thread and every thread it makes from now on, so that
// only the thread `quitOnTerminationSignals` starts takes them. Called first thing in the process.
void holdTerminationSignals();

// Whether the application has started quitting: a termination signal was caught or the event loop is
// about to end. Long work on other threads checks it between steps and stops there. Watching starts when
// the application object exists (the first call with one, or `quitOnTerminationSignals`).
bool quitting();

// How long work that is still running after quitting began may take to stop between its steps (a copy
// removing its temporary item, rows stopping); zero once that time has passed, and the whole time while
// the application is not quitting. Waits at quit are bounded by it, so that SIGTERM and Quit end the
// application within a second whatever a worker waits for.
std::chrono::milliseconds timeLeftToQuit();

// What runs last before the process ends: the termination line and the log's flush.
void setLastSteps(std::function<void()> steps);

// Runs the last steps and ends the process with `code` at once, without destructors or joins, so that a
// thread blocked in the kernel (on a mount that does not answer) cannot hold it. Also reached by itself
// shortly after quitting began when the main thread has not got here by then. Only the first caller
// runs the steps; any other waits for the end.
[[noreturn]] void leaveProcess(int code);

} // namespace Platform
