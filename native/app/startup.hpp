#pragma once

namespace velk {
// The start-up routine: prepares everything the window needs, then hands the main thread to
// the event loop. Returns the process exit code.
int run(int argc, char** argv);
}  // namespace velk
