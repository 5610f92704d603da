#pragma once

namespace zavod {

// Makes SIGTERM and SIGINT (a session logging out, a service manager stopping the program, Ctrl+C
// in a terminal) end the program the way closing its window does: the event loop quits, the
// orderly shutdown runs and the process exits with status 0. The signal handler only writes a byte
// to a socket pair; the quit itself runs on the UI thread once the event loop reads it. Installed
// once per process, on the first call; needs the application object.
void quitOnTerminationSignals();

} // namespace zavod
