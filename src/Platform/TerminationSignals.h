// SIGTERM, SIGINT and SIGHUP as a normal quit of the event loop; SIGPIPE ignored.
#pragma once

namespace Platform {

// Installs the handlers once; needs the application object. A caught signal makes the main event loop
// return 0 as if the user had quit, so the usual termination steps run.
void quitOnTerminationSignals();

// Whether the application is quitting: a termination signal was caught, or the application object began
// to quit. Long file work checks it between steps, stops, and cleans up what it had not finished.
bool quitting();

} // namespace Platform
