// Stand-in until the server connection lands: set-up may call it, it starts nothing.
#include "network/client/startup_task.hpp"

namespace velk {

__attribute__((weak)) void start_startup_connection(const fw::ApplicationHandle&, std::string) {}

}  // namespace velk
