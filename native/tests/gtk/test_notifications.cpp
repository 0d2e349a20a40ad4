// A notification that cannot be shown is reported through the application's log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/framework_log.hpp"
#include "framework/gtk/gtk_extras.hpp"

namespace velk::fw {
namespace {

// Points the session bus at a socket that does not exist, so sending has to fail. The failure must
// arrive at the sink as one warning and leave standard error empty.
TEST(Notifications, WithoutASessionBusTheFailureGoesToTheLog) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velk-test-bus", 1);
  struct Line {
    int level;
    std::string target, message;
  };
  std::vector<Line> lines;
  // The sink copies target and message because the views need not outlive the call.
  set_log_sink([&](int level, std::string_view target, std::string_view message) {
    lines.push_back({level, std::string(target), std::string(message)});
  });
  testing::internal::CaptureStderr();
  gtk_extras::send_notification("velk-web", "Reminder", "Pay rent");
  std::string err = testing::internal::GetCapturedStderr();
  // Removed before the assertions: the sink refers to the local lines, and a failing ASSERT_EQ
  // returns from the test at once.
  set_log_sink(nullptr);

  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, static_cast<int>(LogLevel::Warn));
  EXPECT_EQ(lines[0].target, kNotificationTarget);
  EXPECT_TRUE(lines[0].message.starts_with("notification not shown: ")) << lines[0].message;
  EXPECT_EQ(err, "");
}

}  // namespace
}  // namespace velk::fw
