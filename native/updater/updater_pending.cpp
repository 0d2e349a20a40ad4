// Updater commands whose code has not landed yet; each moves beside its own code when built.
#include "updater/updater_commands.hpp"

namespace velk {
namespace {
void not_yet(const Responder& reply, std::string_view name) {
  reply.reject(std::string(name) + " is not available in this build");
}
}  // namespace

void cmd_download_update(const ApplicationHandle&, const Json&, const Responder& r) { not_yet(r, "download_update"); }
void cmd_launch_installer(const ApplicationHandle&, const Json&, const Responder& r) { not_yet(r, "launch_installer"); }

}  // namespace velk
