// SIGTERM, SIGINT and SIGHUP as a normal quit of the event loop; SIGPIPE ignored.
#pragma once

namespace Platform {

// Installs the handlers once; needs the application object. A caught signal makes the main event loop
// return 0 as if the user had quit, so the usual termination steps run.
void quitOnTerminationSignals();

// Whether the application has started quitting: a termination signal was caught or the event loop is
// about to end. Long work on other threads checks it between steps and stops there. Watching starts when
// the application object exists (the first call with one, or `quitOnTerminationSignals`).
bool quitting();

} // namespace Platform
