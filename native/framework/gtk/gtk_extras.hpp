#pragma once
// Desktop services the pages may reach through the framework: notifications, the system
// shell and dialogs.
#include <gtk/gtk.h>

#include <string>
#include <string_view>

#include "framework/app.hpp"

namespace velk::fw::gtk_extras {

// Through the desktop notification service; when none runs, the failure is only reported.
void send_notification(const std::string& app_name, const std::string& title, const std::string& body);
// Opens web and mail addresses with the system's handler; anything else is refused.
Result<void> shell_open(std::string_view uri);
// "message", "open" or "save".
Answer run_dialog(GtkWindow* parent, std::string_view kind, const Json& args);

}  // namespace velk::fw::gtk_extras
