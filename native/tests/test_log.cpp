// The log: offsets, line layout, filter, escapes of outside text, the file output and its queue.
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <thread>

#include "app/command_table.hpp"
#include "lib/log.hpp"
#include "lib/log_queue.hpp"
#include "lib/task_pool.hpp"
#include "tests/support/fixtures.hpp"
#include "velk-types/daily_log/daily_log.hpp"

namespace velk {
namespace {

using log::Level;
using testing::EnvVar;
using testing::TempDir;
namespace fs = std::filesystem;

// ---- parse_tz_offset ---------------------------------------------------------------------

struct TzCase {
  const char* value;
  // Empty means the text must be refused. The table writes that as {}, which is different from 0,
  // a valid offset.
  std::optional<int> seconds;
  bool names_utc = false;
};

class TzOffsetText : public ::testing::TestWithParam<TzCase> {};

// A refused value ends the test early, because there is no result whose fields could be compared.
// The failure text may read r->seconds, since it is only built when r unexpectedly holds a value.
TEST_P(TzOffsetText, ReadsOrRefuses) {
  auto r = log::parse_tz_offset(GetParam().value);
  if (!GetParam().seconds) {
    EXPECT_FALSE(r.has_value()) << "got " << r->seconds;
    return;
  }
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->seconds, *GetParam().seconds);
  EXPECT_EQ(r->names_utc, GetParam().names_utc);
}

// "+05:30" is 5 * 3600 + 30 * 60 = 19800. Colons may stand anywhere among the digits, so
// "+0:5:3:0" reads like "+0530", but the hour needs both digits: "+5" and "+5:30" are refused. The
// largest offset taken here is "+14:59", while "+15" is refused. White space around the value is
// dropped, beyond ASCII too, but digits must be ASCII.
INSTANTIATE_TEST_SUITE_P(
    Values, TzOffsetText,
    ::testing::Values(TzCase{"+05:30", 19800}, TzCase{"+0530", 19800}, TzCase{"+0:5:3:0", 19800},
                      TzCase{"-08", -28800}, TzCase{"-08:00", -28800}, TzCase{"+14:59", 14 * 3600 + 59 * 60},
                      TzCase{"+00", 0}, TzCase{"-00:00", 0}, TzCase{"utc", 0, true}, TzCase{"Utc", 0, true},
                      TzCase{" GMT ", 0, true}, TzCase{"\xE2\x80\x83+05:30\xC2\xA0", 19800},
                      // refused
                      TzCase{"+5", {}}, TzCase{"+12345", {}}, TzCase{"+15", {}}, TzCase{"+05:60", {}},
                      TzCase{"05:30", {}}, TzCase{"Z", {}}, TzCase{"UTC+5", {}}, TzCase{"Asia/Kolkata", {}},
                      TzCase{"", {}}, TzCase{"   ", {}}, TzCase{"+5:30", {}}, TzCase{"+530", {}},
                      TzCase{"+0a", {}}, TzCase{"++05", {}}, TzCase{"-", {}}, TzCase{"+::", {}},
                      TzCase{"+05:3x", {}}, TzCase{"UT", {}}, TzCase{"UTCX", {}}, TzCase{"+\xD9\xA0\xD9\xA5", {}}));

// The sign covers the whole offset, so one second west is "-00:00:01". Hours do not wrap at a day:
// 93599 is 25 * 3600 + 59 * 60 + 59 and prints as "+25:59:59".
TEST(OffsetText, SignAndThreeTwoDigitNumbers) {
  std::map<int, std::string> cases{{0, "+00:00:00"},    {19800, "+05:30:00"},  {-28800, "-08:00:00"},
                                   {-1, "-00:00:01"},    {93599, "+25:59:59"},  {-93599, "-25:59:59"}};
  for (auto& [s, text] : cases) EXPECT_EQ(log::offset_text(s), text);
}

// ---- detect_log_offset -------------------------------------------------------------------

struct DetectCase {
  const char* name;
  std::optional<std::string> velk_tz, tz;
  int seconds;
  // The messages are returned to the caller rather than logged, in the order they are to appear.
  std::vector<std::pair<Level, std::string>> messages;
};

class DetectOffset : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectOffset, FirstUsableSourceWins) {
  const auto& c = GetParam();
  // Stands in for the environment: VELK_TZ gets the first value and every other name gets the TZ
  // one, so the process's real variables play no part in the lookup.
  auto r = log::detect_log_offset([&](const char* n) -> std::optional<std::string> {
    return std::string_view(n) == "VELK_TZ" ? c.velk_tz : c.tz;
  });
  EXPECT_EQ(r.seconds, c.seconds);
  // Must stop the test on a mismatch, as the loop below indexes both lists by the expected length.
  ASSERT_EQ(r.messages.size(), c.messages.size());
  for (std::size_t i = 0; i < c.messages.size(); ++i) {
    EXPECT_EQ(r.messages[i].level, c.messages[i].first);
    EXPECT_EQ(r.messages[i].text, c.messages[i].second);
  }
}

// A UTC name gives two messages, the warning first. The second quotes the value as it was set,
// spaces included, with control characters escaped. An unusable VELK_TZ leaves no message of its
// own; only the source finally used is named.
INSTANTIATE_TEST_SUITE_P(
    Sources, DetectOffset,
    ::testing::Values(
        DetectCase{"VelkTzFirst", "+05:30", "-08", 19800,
                   {{Level::Info, "[timezone] Using offset from VELK_TZ=+05:30: +05:30:00"}}},
        DetectCase{"UtcWarnsThenKeepsTheRawValue", " utc ", std::nullopt, 0,
                   {{Level::Warn, "[timezone] Using UTC"},
                    {Level::Info, "[timezone] Using offset from VELK_TZ= utc : +00:00:00"}}},
        DetectCase{"UnusableVelkTzFallsToTz", "Asia/Kolkata", "-08:00", -28800,
                   {{Level::Info, "[timezone] Using offset from TZ=-08:00: -08:00:00"}}},
        DetectCase{"GmtInTz", std::nullopt, "GMT", 0,
                   {{Level::Warn, "[timezone] Using UTC"}, {Level::Info, "[timezone] Using offset from TZ=GMT: +00:00:00"}}},
        DetectCase{"ValueWithLineBreaksIsEscaped", "\n+05:30\r\n", std::nullopt, 19800,
                   {{Level::Info, "[timezone] Using offset from VELK_TZ=\\n+05:30\\r\\n: +05:30:00"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A zone name does not parse as an offset, so the lookup finds nothing usable and the offset comes
// from the system's local time. Etc/GMT+3 has the POSIX sense of the sign, three hours west of
// UTC, hence "-03:00:00".
TEST(DetectOffsetSystem, ZoneNameInTzIsLeftToTheSystem) {
  for (auto [zone, expected] : {std::pair{"Asia/Kolkata", "+05:30:00"}, std::pair{"Etc/GMT+3", "-03:00:00"}}) {
    // The variable has to be set in the process itself as well as returned by the lookup, because
    // the C library reads it there. The tzset after it makes the library take up the new zone.
    EnvVar tz("TZ", zone);
    ::tzset();
    auto r = log::detect_log_offset([&](const char* n) -> std::optional<std::string> {
      if (std::string_view(n) == "TZ") return std::string(zone);
      return std::nullopt;
    });
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].level, Level::Info);
    EXPECT_EQ(r.messages[0].text, std::string("[timezone] Detected via localtime: ") + expected);
  }
  ::tzset();
}

// ---- line layout -------------------------------------------------------------------------

std::chrono::system_clock::time_point utc(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  // A std::tm counts years from 1900 and months from 0, so March 2026 is stored as 126 and 2.
  tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d, tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s;
  // timegm reads the fields as UTC whatever TZ says. The added 999 ms would push the shown second
  // up by one if the formatter rounded instead of cutting the fraction off.
  return std::chrono::system_clock::from_time_t(::timegm(&tm)) + std::chrono::milliseconds(999);
}

// The offset is added before the date is split into fields, so it can carry over a day or a year:
// 23:30 on 5 March plus 19800 s is 05:00 on the 6th, and 02:00 on 1 January less 8 hours is 18:00
// on 31 December of the year before.
TEST(Timestamp, MovedByTheOffsetWithoutFraction) {
  struct Case {
    std::chrono::system_clock::time_point t;
    int offset;
    const char* text;
  } cases[] = {
      {utc(2026, 3, 5, 14, 7, 9), 0, "05/03/26 14:07:09"},
      {utc(2026, 3, 5, 23, 30, 0), 19800, "06/03/26 05:00:00"},
      {utc(2026, 1, 1, 2, 0, 0), -28800, "31/12/25 18:00:00"},
      {utc(2000, 2, 29, 0, 0, 0), 0, "29/02/00 00:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(log::format_timestamp(c.t, c.offset), c.text);
}

// Level names are padded on the left to five characters, which keeps the messages in one column. A
// text field is quoted and its quotes, backslashes and control characters are escaped; num and
// display fields are written bare, so "a b" from display keeps its space without quotes.
TEST(LineLayout, PlainFieldsAndLevels) {
  auto t = utc(2026, 3, 5, 14, 7, 9);
  struct Case {
    Level level;
    std::initializer_list<log::Field> fields;
    const char* expected;
  } cases[] = {
      {Level::Info, {}, "05/03/26 14:07:09  INFO [App] hello\n"},
      {Level::Warn, {}, "05/03/26 14:07:09  WARN [App] hello\n"},
      {Level::Error, {}, "05/03/26 14:07:09 ERROR [App] hello\n"},
      {Level::Debug, {}, "05/03/26 14:07:09 DEBUG [App] hello\n"},
      {Level::Trace, {}, "05/03/26 14:07:09 TRACE [App] hello\n"},
      {Level::Info,
       {log::text("url", "ws://h/ws"), log::num("attempt", 2), log::num("ok", true), log::display("error", "a b")},
       "05/03/26 14:07:09  INFO [App] hello url=\"ws://h/ws\" attempt=2 ok=true error=a b\n"},
      {Level::Info,
       {log::text("frame", "say \"hi\"\\\n\r\t\x1b\x7f")},
       "05/03/26 14:07:09  INFO [App] hello frame=\"say \\\"hi\\\"\\\\\\n\\r\\t\\u{1b}\\u{7f}\"\n"},
  };
  for (const auto& c : cases) {
    std::string line;
    log::format_line(line, t, 0, c.level, "[App] hello", c.fields, false);
    EXPECT_EQ(line, c.expected);
  }
}

// Each coloured part closes with its own reset, so no style runs on into the text after it. The
// time is dim, the level yellow with its padding inside the colour, the field name italic and the
// equals sign dim.
TEST(LineLayout, ColouredConsoleCopy) {
  std::string line;
  log::format_line(line, utc(2026, 3, 5, 14, 7, 9), 0, Level::Warn, "m", {log::num("n", 1)}, true);
  EXPECT_EQ(line, "\x1b[2m05/03/26 14:07:09\x1b[0m \x1b[33m WARN\x1b[0m m \x1b[3mn\x1b[0m\x1b[2m=\x1b[0m1\n");
}

struct CutCase {
  const char* name;
  std::string message;
  std::optional<log::Field> field;
  // Counts the 24 bytes of the head too, but neither the marker nor the line feed.
  std::size_t kept;  // bytes of the line's text written
  std::size_t left_out;  // 0: written whole
};

class LongLine : public ::testing::TestWithParam<CutCase> {};

// The layout's head, "05/03/26 14:07:09  INFO ", is 24 bytes.
constexpr std::size_t kRoom = log::kMaxLineBytes - 24;

// The marker and the line feed come on top of the limit, so a cut line is longer than
// kMaxLineBytes on disk. A line that fits has an empty marker, and the same size check then covers
// both kinds.
TEST_P(LongLine, IsCutAtTheLimitAndSaysHowMuchItLeftOut) {
  const auto& c = GetParam();
  std::string line;
  auto format = [&](std::string& out, bool colour) {
    auto t = utc(2026, 3, 5, 14, 7, 9);
    if (c.field) log::format_line(out, t, 0, Level::Info, c.message, {*c.field}, colour);
    else log::format_line(out, t, 0, Level::Info, c.message, {}, colour);
  };
  format(line, false);
  std::string marker = c.left_out ? fmt::format("\u2026 ({} more bytes)", c.left_out) : "";
  ASSERT_EQ(line.size(), c.kept + marker.size() + 1);
  // kept includes the head, so the part of the message that must be there is kept - 24 bytes.
  EXPECT_TRUE(line.starts_with("05/03/26 14:07:09  INFO " + c.message.substr(0, c.kept - 24))) << line.substr(0, 80);
  EXPECT_TRUE(line.ends_with(marker + "\n")) << line.substr(line.size() - 40);

  // The console's coloured copy keeps the same text and leaves out the same count.
  std::string coloured;
  format(coloured, true);
  // In the coloured copy a cut line gets a reset just before the marker, so the marker stands in
  // the plain style. For a line written whole the last 20 bytes are compared with the plain copy.
  // Equal markers in both show that escape sequences are not counted as text.
  EXPECT_TRUE(coloured.ends_with(c.left_out ? "\x1b[0m" + marker + "\n" : line.substr(line.size() - 20)))
      << coloured.substr(coloured.size() - 40);
}

// In the two-byte case the text is 1 + 2 * kRoom bytes. After the leading "a" the characters end
// on odd lengths, so the cut falls back to kRoom - 1 bytes and leaves out 1 + 2 * kRoom - (kRoom -
// 1) = kRoom + 2. In the field case the message fills the room exactly, and the nine bytes of the
// written field, with its leading space, are what is left out.
INSTANTIATE_TEST_SUITE_P(
    Lengths, LongLine,
    ::testing::Values(
        CutCase{"AtTheLimit", std::string(kRoom, 'a'), {}, log::kMaxLineBytes, 0},
        CutCase{"OneBytePast", std::string(kRoom + 1, 'a'), {}, log::kMaxLineBytes, 1},
        CutCase{"AMegabyte", std::string(1 << 20, 'a'), {}, log::kMaxLineBytes, (1 << 20) - kRoom},
        // Two-byte characters: the cut falls between characters, never inside one.
        CutCase{"NeverInsideACharacter", "a" + [] {
                  std::string s;
                  for (std::size_t i = 0; i < kRoom; ++i) s += "\xC3\xA9";
                  return s;
                }(), {}, log::kMaxLineBytes - 1, kRoom + 2},
        // Fields after the cut are counted in their written form, name and quotes and escapes.
        CutCase{"FieldsPastTheCut", std::string(kRoom, 'a'), log::text("f", "a\nb"), log::kMaxLineBytes,
                std::string(R"( f="a\nb")").size()}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty NO_COLOR counts as not set, and any readable text turns colour off, even "no". A value
// that is not valid UTF-8 is ignored and leaves colour on.
TEST(Colour, OffOnlyWhenNoColorHoldsText) {
  struct Case {
    std::optional<std::string> value;
    bool colour;
  } cases[] = {{std::nullopt, true}, {"", true}, {"1", false}, {"no", false}, {"\xFF", true}};
  for (const auto& c : cases) {
    EnvVar v("NO_COLOR", c.value);
    EXPECT_EQ(log::colour_from_env(), c.colour) << c.value.value_or("<unset>");
  }
}

TEST(OutsideText, ControlCharactersAreEscapedAndNothingElse) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain \"quoted\" C:\\path \xC3\xA9", "plain \"quoted\" C:\\path \xC3\xA9"},
      {"a\nb\r\nc", "a\\nb\\r\\nc"},
      {"\x1b[31mred\x1b[0m", "\\u{1b}[31mred\\u{1b}[0m"},
      {std::string("t\tz\0e", 5), "t\\tz\\0e"},
      {"del\x7f c1\xC2\x85 nbsp\xC2\xA0", "del\\u{7f} c1\\u{85} nbsp\xC2\xA0"},
  };
  for (const auto& c : cases) EXPECT_EQ(log::escape_controls(c.in), c.out);
}

// Only the line feed survives. A carriage return is escaped even right before one, so "one\r\n"
// keeps its break but shows a written \r at the end of the line.
TEST(OutsideText, TextOverSeveralLinesKeepsItsBreaksOnly) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"{\n  \"a\": \"x\xC2\x85y\"\n}", "{\n  \"a\": \"x\\u{85}y\"\n}"},
      {"one\r\ntwo\x7f\n", "one\\r\ntwo\\u{7f}\n"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(log::escape_each_line(c.in), c.out);
}

// ---- filter ------------------------------------------------------------------------------

struct FilterCase {
  const char* directives;
  Level level;
  std::string_view target;
  bool passes;
};

class Directives : public ::testing::TestWithParam<FilterCase> {};

// Parsing must succeed for every row, including the odd ones such as " , ,"; values that are
// rejected as a whole have their own test below.
TEST_P(Directives, DecideByTheLongestMatchingTarget) {
  auto f = log::Filter::parse(GetParam().directives);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->enabled(GetParam().level, GetParam().target), GetParam().passes);
}

// With "velk_lib=error, velk_lib::updater=info" the updater takes the longer entry and passes
// Info, while the client only matches velk_lib and is held to Error. A target matches whole path
// parts, so velk_lib does not cover velk_library. Setting a target with a level leaves other
// targets off, yet a lone bare name keeps Info for the rest, unless a level such as "warn" is
// given beside it.
INSTANTIATE_TEST_SUITE_P(
    Table, Directives,
    ::testing::Values(FilterCase{"info", Level::Info, log::kLib, true}, FilterCase{"info", Level::Debug, log::kLib, false},
                      FilterCase{"WARN", Level::Info, log::kClient, false},
                      FilterCase{"warn", Level::Warn, "hyper", true},
                      FilterCase{"info,velk_lib::network::client=trace", Level::Trace, log::kClient, true},
                      FilterCase{"info,velk_lib::network::client=trace", Level::Debug, log::kLib, false},
                      FilterCase{"velk_lib=debug", Level::Debug, log::kUpdater, true},
                      FilterCase{"velk_lib=debug", Level::Error, "other_crate", false},
                      FilterCase{"velk_lib=debug", Level::Debug, "velk_library", false},
                      FilterCase{"debug,velk_lib=off", Level::Error, log::kLib, false},
                      FilterCase{"debug,velk_lib=off", Level::Debug, "other", true},
                      FilterCase{"velk_lib=error, velk_lib::updater=info", Level::Info, log::kUpdater, true},
                      FilterCase{"velk_lib=error, velk_lib::updater=info", Level::Info, log::kClient, false},
                      FilterCase{"velk_lib", Level::Trace, log::kClient, true},
                      FilterCase{" , ,", Level::Info, log::kLib, true},
                      FilterCase{" , ,", Level::Debug, log::kLib, false},
                      // a bare word that is no level names a target and never silences the rest
                      FilterCase{"warning", Level::Error, log::kLib, true},
                      FilterCase{"warning", Level::Info, log::kClient, true},
                      FilterCase{"warning", Level::Debug, log::kLib, false},
                      FilterCase{"verbose", Level::Info, log::kUpdater, true},
                      FilterCase{"verbose", Level::Debug, "verbose", true},
                      FilterCase{"1", Level::Warn, log::kLib, true},
                      FilterCase{"1", Level::Debug, log::kClient, false},
                      FilterCase{"velk_lib", Level::Info, "glib", true},
                      FilterCase{"velk_lib,warn", Level::Info, "glib", false}));

// One bad entry rejects the whole value: "info,x=verbose" does not keep its good first half. The
// environment reader then falls back to plain Info, as it does for a value that is not UTF-8 and
// for a variable that is not set.
TEST(Directives, RejectedValuesGiveInfo) {
  for (const char* bad : {"velk_lib=loud", "=info", "loud=", "velk_lib=info=debug", "a[span]=debug", "info,x=verbose"})
    EXPECT_FALSE(log::Filter::parse(bad).has_value()) << bad;
  for (std::optional<std::string> v : {std::optional<std::string>{"velk_lib=loud"}, std::optional<std::string>{"\xFF"},
                                       std::optional<std::string>{}}) {
    EnvVar e("VELK_LOG", v);
    auto f = log::filter_from_env();
    EXPECT_TRUE(f.enabled(Level::Info, log::kLib));
    EXPECT_FALSE(f.enabled(Level::Debug, log::kLib));
  }
  EnvVar e("VELK_LOG", "velk_lib=trace");
  EXPECT_TRUE(log::filter_from_env().enabled(Level::Trace, log::kClient));
}

// ---- DailyLog ----------------------------------------------------------------------------

TEST(DailyLog, FollowsTheDateEitherWayAndAppends) {
  TempDir dir;
  // The log is given a callback that reads this variable, so assigning to it turns the day for the
  // next write without touching the system clock.
  std::string today = "2026-03-05";
  testing::write_file(dir / "velk-2026-03-05.log", "earlier run\n");
  auto d = daily_log::DailyLog::open(dir.path.string(), "velk", [&] { return today; });
  ASSERT_TRUE(d.ok()) << d.error();
  ASSERT_TRUE(d->write("a\n").ok());
  today = "2026-03-06";
  ASSERT_TRUE(d->write("b\n").ok());
  today = "2026-03-05";  // clock set back
  ASSERT_TRUE(d->write("c\n").ok());
  // Going back to the 5th opens that day's file again for appending: the line of the earlier run
  // and "a" are both still there, with "c" after them.
  EXPECT_EQ(testing::read_file(dir / "velk-2026-03-05.log"), "earlier run\na\nc\n");
  EXPECT_EQ(testing::read_file(dir / "velk-2026-03-06.log"), "b\n");
  EXPECT_EQ(d->current_date(), "2026-03-05");
}

// The expected date is worked out without the zone: the clock is shifted by whole hours and then
// split as UTC. The Etc names have the opposite sign, so Etc/GMT+12 is shifted by -12. Before noon
// UTC the western zone is on another date than UTC, and from 10:00 the eastern one is, so at any
// hour at least one of them would expose a date taken in UTC.
TEST(DailyLog, TodayIsTheLocalCalendarDay) {
  EXPECT_EQ(daily_log::local_date_today().size(), 10u);
  // Just after midnight UTC it is still the previous day west of UTC and already the next day far east.
  for (auto [zone, shift] : {std::pair{"Etc/GMT+12", -12}, std::pair{"Etc/GMT-14", 14}}) {
    EnvVar tz("TZ", zone);
    ::tzset();
    std::time_t now = std::time(nullptr) + shift * 3600;
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    EXPECT_EQ(daily_log::local_date_today(), buf) << zone;
  }
  ::tzset();
}

TEST(DailyLog, OpenFailuresNameTheReason) {
  TempDir dir;
  testing::write_file(dir / "file", "x");
  // A regular file stands where a folder is needed in the path, so the system answers with its
  // "Not a directory" text, which must reach the error unchanged.
  auto d = daily_log::DailyLog::open((dir / "file/logs").string(), "velk");
  ASSERT_FALSE(d.ok());
  EXPECT_TRUE(d.error().starts_with("Failed to open log file ")) << d.error();
  EXPECT_TRUE(d.error().ends_with(": Not a directory")) << d.error();

  std::string today = "2026-03-05";
  auto e = daily_log::DailyLog::open(dir.path.string(), "velk", [&] { return today; });
  ASSERT_TRUE(e.ok());
  std::filesystem::create_directory(dir / "velk-2026-03-06.log");  // the next day's file cannot be made
  // The first open succeeded, so this failure comes from write, which opens the new day's file
  // itself. It reports the same kind of error as open and leaves the log marked broken.
  today = "2026-03-06";
  auto w = e->write("x\n");
  ASSERT_FALSE(w.ok());
  EXPECT_TRUE(w.error().starts_with("Failed to open log file ")) << w.error();
  EXPECT_TRUE(e->broken());
}

// Something other than this user's own regular file where today's file goes is refused at once,
// whether it is opened at start-up or when the day turns: a FIFO would otherwise hold the open
// until a reader came, and start-up with it; a link would send the day's lines into whatever
// file it names, and a file of another user would take them.
enum class InPlace { Fifo, ReadFifo, Link, OtherUsersFile };

struct NotAFileCase {
  const char* name;
  InPlace what;
  // Decides which date the obstacle is placed under: the 6th lets the open on the 5th succeed, so
  // that the refusal has to come from the write.
  bool next_day;  // met when the day turns rather than at start-up
  const char* reason;
};

void PrintTo(const NotAFileCase& c, std::ostream* os) { *os << c.name; }

class LogFileInPlace : public ::testing::TestWithParam<NotAFileCase> {};

// Both steps run in one task and either may give the error: with the obstacle on the 5th open
// returns it, with the obstacle on the 6th write does. The error has the same form in both cases,
// so one comparison is enough.
TEST_P(LogFileInPlace, IsRefusedWithoutWaiting) {
  TempDir dir;
  const std::string day = GetParam().next_day ? "2026-03-06" : "2026-03-05";
  const auto fifo = dir / ("velk-" + day + ".log");
  const auto elsewhere = dir / "elsewhere";
  // Kept open until the attempt has ended, since the FIFO has a reader only as long as this
  // descriptor is open.
  int reader = -1;
  switch (GetParam().what) {
    case InPlace::Fifo:
    case InPlace::ReadFifo:
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
      // A FIFO some process reads: the open itself would succeed.
      if (GetParam().what == InPlace::ReadFifo) reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
      break;
    case InPlace::Link:
      testing::write_file(elsewhere, "not the log\n");
      fs::create_symlink(elsewhere, fifo);
      break;
    case InPlace::OtherUsersFile:
      testing::write_file(fifo, "theirs\n");
      // Changing the owner needs privileges, so for an ordinary user the case is skipped rather
      // than failed.
      if (::chown(fifo.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "only root can give a file away";
      break;
  }
  std::string today = "2026-03-05";
  // Runs on its own thread so that an open that blocks becomes a failed test after five seconds
  // instead of a hung one.
  auto attempt = std::async(std::launch::async, [&]() -> Result<std::size_t> {
    auto d = daily_log::DailyLog::open(dir.path.string(), "velk", [&] { return today; });
    if (!d) return fail(d.error());
    today = "2026-03-06";
    return d->write("x\n");
  });
  const bool ended = attempt.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  // Has to come before the assertion below. A failed assertion leaves the function, and the
  // future's destructor waits for the task, which would hang for good on a FIFO nobody reads.
  if (!ended) ::close(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));  // lets a held open go
  if (reader >= 0) ::close(reader);
  ASSERT_TRUE(ended) << "the open waited on the FIFO";
  auto r = attempt.get();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Failed to open log file " + fifo.string() + ": " + GetParam().reason);
  // The error alone would not show that nothing was written through the link, so the file it
  // points to is read as well.
  if (GetParam().what == InPlace::Link) {
    EXPECT_EQ(testing::read_file(elsewhere), "not the log\n");
  }
  if (GetParam().what == InPlace::OtherUsersFile) {
    EXPECT_EQ(testing::read_file(fifo), "theirs\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    InPlace, LogFileInPlace,
    ::testing::Values(NotAFileCase{"AtStartWithoutReader", InPlace::Fifo, false, "not a regular file"},
                      NotAFileCase{"AtStartWithReader", InPlace::ReadFifo, false, "not a regular file"},
                      NotAFileCase{"NextDayWithoutReader", InPlace::Fifo, true, "not a regular file"},
                      NotAFileCase{"NextDayWithReader", InPlace::ReadFifo, true, "not a regular file"},
                      NotAFileCase{"LinkAtStart", InPlace::Link, false, "a symbolic link"},
                      NotAFileCase{"LinkOnTheNextDay", InPlace::Link, true, "a symbolic link"},
                      NotAFileCase{"OtherUsersFileAtStart", InPlace::OtherUsersFile, false, "owned by another user"},
                      NotAFileCase{"OtherUsersFileOnTheNextDay", InPlace::OtherUsersFile, true,
                                   "owned by another user"}),
    [](const auto& info) { return std::string(info.param.name); });

// The day's lines hold what the server pushed: each day's file is this user's alone, a new one
// and one left open to others by an earlier run alike, and what it held stays.
TEST(DailyLog, EveryDaysFileIsTheUsersAlone) {
  TempDir dir;
  // The mask keeps the permission bits with set-uid, set-gid and sticky, and drops the file type,
  // so the result compares directly with 0600.
  const auto mode = [](const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
  };
  // Made beforehand and then opened to others by chmod, whose mode does not depend on the umask.
  // The turn of the day must narrow this file to 0600 and still append after its old line.
  testing::write_file(dir / "velk-2026-03-06.log", "earlier run\n");
  ::chmod((dir / "velk-2026-03-06.log").c_str(), 0644);
  std::string today = "2026-03-05";
  auto d = daily_log::DailyLog::open(dir.path.string(), "velk", [&] { return today; });
  ASSERT_TRUE(d.ok()) << d.error();
  EXPECT_EQ(mode(dir / "velk-2026-03-05.log"), 0600u);
  today = "2026-03-06";
  ASSERT_TRUE(d->write("b\n").ok());
  EXPECT_EQ(mode(dir / "velk-2026-03-06.log"), 0600u);
  EXPECT_EQ(testing::read_file(dir / "velk-2026-03-06.log"), "earlier run\nb\n");
}

// ---- outputs -----------------------------------------------------------------------------

// A log installed over a console file and a daily file in a temporary folder.
class InstalledLog : public ::testing::Test {
 protected:
  TempDir dir;
  // Stays -1 in tests that install a log of their own without a console; TearDown then has nothing
  // to close.
  int console = -1;
  std::string date = daily_log::local_date_today();

  // Installs over the console file and `file`, by default today's daily file in the folder.
  void install(log::Options o, std::unique_ptr<daily_log::DailyLog> file = nullptr) {
    if (!file) {
      auto d = daily_log::DailyLog::open(dir.path.string(), "velk");
      ASSERT_TRUE(d.ok());
      file = std::make_unique<daily_log::DailyLog>(std::move(*d));
    }
    console = ::open((dir / "console.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // Replaces whatever descriptor the caller put in the options, so a test that wants no console
    // has to call log::install directly.
    o.console_fd = console;
    ASSERT_TRUE(log::install(o, std::move(file)).ok());
  }
  // The order matters: waiting lines are flushed first, then a log with neither console nor file
  // takes the place of this one, and only then is the descriptor closed. Closing it earlier would
  // leave the installed log writing to a number the system may already have given to another file.
  void TearDown() override {
    log::flush();
    log::Options quiet;
    quiet.console_fd = -1;
    (void)log::install(quiet, nullptr);
    if (console >= 0) ::close(console);
  }
  std::string file_text() { return testing::read_file(dir / ("velk-" + date + ".log")); }
  std::string console_text() { return testing::read_file(dir / "console.txt"); }
};

// Text after the last line feed is not returned, so a line cut off before its end shows up as a
// missing one in the counts.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    out.push_back(text.substr(start, nl - start));
  return out;
}

// Lines of different threads may mix in any order. What must hold is that each is whole and that
// one thread's numbers rise by one without a gap, 6 * 2000 = 12000 lines in all.
TEST_F(InstalledLog, ConsoleAndFileGetTheSameWholeLinesInOrderPerThread) {
  install({});
  constexpr int kThreads = 6, kLines = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) VELK_LOG(Level::Info, log::kLib, "[Test] line", {log::num("t", t), log::num("i", i)});
    });
  for (auto& th : threads) th.join();
  VELK_LOG(Level::Debug, log::kLib, "[Test] filtered out");
  log::flush();

  auto file = lines_of(file_text());
  ASSERT_EQ(file.size(), std::size_t(kThreads * kLines));
  std::vector<int> next(kThreads, 0);
  for (const auto& l : file) {
    int t = -1, i = -1;
    // Skips the head: 17 bytes of time, a space, five of level and another space make 24. Reading
    // both numbers proves that the line was not torn by another thread.
    ASSERT_EQ(std::sscanf(l.c_str() + 24, "[Test] line t=%d i=%d", &t, &i), 2) << l;
    ASSERT_EQ(l.substr(17, 7), "  INFO ") << l;
    ASSERT_EQ(i, next[t]++) << "lines of one thread keep their order";
  }
  auto console = console_text();
  EXPECT_EQ(lines_of(console).size(), file.size());
  EXPECT_EQ(console.find('\x1b'), std::string::npos);
  EXPECT_EQ(log::stats().dropped, 0u);
}

// The paused writer takes nothing out, which makes the counts exact: of 25 lines the first ten
// fill the queue and the other 15 are dropped. The surviving lines are n0 to n9, so a full queue
// turns away the newcomer and does not push out the oldest.
TEST_F(InstalledLog, FullQueueDropsNewLinesAndKeepsTheQueuedOnes) {
  log::Options o;
  o.queue_capacity = 10;
  o.start_paused = true;
  o.colour = true;
  install(o);
  for (int i = 0; i < 25; ++i) VELK_LOG(Level::Warn, log::kLib, fmt::format("n{}", i));
  auto s = log::stats();
  EXPECT_EQ(s.accepted, 10u);
  EXPECT_EQ(s.dropped, 15u);
  log::resume_writer();
  log::flush();
  auto file = lines_of(file_text());
  ASSERT_EQ(file.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(file[i].ends_with(fmt::format(" WARN n{}", i))) << file[i];
  EXPECT_EQ(file_text().find('\x1b'), std::string::npos) << "the file copy is never coloured";
  EXPECT_EQ(lines_of(console_text()).size(), 25u) << "the console copy does not depend on the queue";
  EXPECT_NE(console_text().find("\x1b[33m WARN\x1b[0m"), std::string::npos);
}

// The number of cells is not the only bound; bytes are counted too. kKept is how many full-length
// lines go into 64 MiB, so the 100 beyond it are dropped. The short line still goes into the space
// the division leaves over, which gives kKept + 1 accepted.
TEST_F(InstalledLog, LongLinesWaitingForTheWriterAreBoundedInBytes) {
  log::Options o;
  o.start_paused = true;
  install(o);
  constexpr std::size_t kLine = log::kMaxLineBytes + 1;  // with its line feed
  constexpr std::size_t kKept = (64 << 20) / kLine;      // 64 MiB of long lines wait at most
  for (std::size_t i = 0; i < kKept + 100; ++i) VELK_LOG(Level::Info, log::kLib, std::string(kRoom, 'w'));
  VELK_LOG(Level::Info, log::kLib, "short lines still fit");
  auto s = log::stats();
  EXPECT_EQ(s.accepted, kKept + 1);
  EXPECT_EQ(s.dropped, 100u);
  log::resume_writer();
  log::flush();
  auto file = lines_of(file_text());
  ASSERT_EQ(file.size(), kKept + 1);
  EXPECT_TRUE(file.back().ends_with("short lines still fit"));
}

TEST_F(InstalledLog, LinesOfEveryLengthArriveWholeThroughReusedCells) {
  log::Options o;
  o.queue_capacity = 3;  // each cell holds short and long lines in turn
  install(o);
  // Short and long lengths alternate, so a cell that held a long line later takes a short one and
  // the other way round. Flushing after each line makes the cells turn over one by one.
  std::vector<std::size_t> sizes = {0, 1, 70, 71, 72, 81, 200, 5000, 3, kRoom, 10, 90, 4000, 2};
  for (std::size_t n : sizes) {
    // The letter follows from the length, for example 5000 % 26 = 8 gives "i", so bytes left in a
    // cell by an earlier line would mostly show up as a different letter.
    VELK_LOG(Level::Info, log::kLib, std::string(n, char('a' + n % 26)));
    log::flush();
  }
  auto file = lines_of(file_text());
  ASSERT_EQ(file.size(), sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i)
    EXPECT_EQ(file[i].substr(18), " INFO " + std::string(sizes[i], char('a' + sizes[i] % 26))) << sizes[i];
  EXPECT_EQ(log::stats().dropped, 0u);
}

TEST_F(InstalledLog, ALongLineReachesBothCopiesCut) {
  install({});
  VELK_LOG(Level::Info, log::kLib, std::string(1 << 20, 'z'));
  log::flush();
  auto file = lines_of(file_text());
  ASSERT_EQ(file.size(), 1u);
  // The message is cut to kRoom bytes and the marker names the rest of the 1 << 20. Both copies
  // are equal here because colour is off.
  EXPECT_EQ(file[0].substr(17), "  INFO " + std::string(kRoom, 'z') + fmt::format("\u2026 ({} more bytes)", (1 << 20) - kRoom));
  EXPECT_EQ(lines_of(console_text()), file);
}

// Resident memory of this process, in bytes.
std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  // The second number in statm is the resident size in pages, hence the multiplication by the page
  // size.
  statm >> size >> resident;
  return resident * std::size_t(::sysconf(_SC_PAGESIZE));
}

// Takes every byte and keeps none.
class DiscardSink final : public log::FileSink {
 public:
  // Reports all bytes as written, so the writer sees neither a short write nor a failure and has
  // nothing to retry.
  Result<std::size_t> write(std::string_view bytes) override { return bytes.size(); }
};

// With no console and a sink that keeps nothing, what stays resident is the log's own memory and
// the allocator's. The 16000 measured lines carry about 80 MB of ordinary text and 32 lines of a
// megabyte besides, so buffers that kept their largest size in every cell would go well past the 8
// MiB allowed.
TEST_F(InstalledLog, MemoryOfLongLinesReturnsOnceTheyAreWritten) {
  log::Options o;
  o.console_fd = -1;
  ASSERT_TRUE(log::install(o, std::make_unique<DiscardSink>()).ok());
  // Lines of a few KB, and now and then one of a megabyte, as a stream of large pushes logs them.
  auto stream = [](int lines) {
    for (int i = 1; i <= lines; ++i) {
      // Every 500th line is 1 MiB; the others run from 2000 to 8000 bytes, for example i = 13
      // gives 2000 + 6 * 1000 = 8000.
      std::size_t n = i % 500 == 0 ? (1 << 20) : 2000 + std::size_t(i % 7) * 1000;
      VELK_LOG(Level::Info, log::kLib, "[Test] push", {log::display("data", std::string(n, 'x'))});
      if (i % 1000 == 0) log::flush();  // the queue never fills, so no line is dropped
    }
    log::flush();
  };
  // Measured only after this first run, so that memory the allocator takes once and keeps is
  // already in the starting figure.
  stream(1000);  // the allocator's own working set
  auto before = resident_bytes();
  stream(16000);
  auto after = resident_bytes();
  EXPECT_LT(after, before + (8 << 20)) << "grew by " << (after - before) / 1024 << " KiB";
  EXPECT_EQ(log::stats().dropped, 0u);
}

// The queue is made while the program starts; its cells are met by the writer, not by that start.
TEST(LineQueueMemory, MadeUntouchedAndFaultedInByWarm) {
  constexpr std::size_t kCells = 128000;  // 16 MB of cells
  auto before = resident_bytes();
  // Memory fresh from the system is not resident until it is touched, so making the queue must not
  // write to its cells. Initialising them here would add about 16 MB at once and fail the 1 MiB
  // check.
  log::detail::LineQueue q(kCells, 1 << 20);
  auto made = resident_bytes();
  EXPECT_LT(made, before + (1 << 20)) << "making the queue made " << (made - before) / 1024 << " KiB resident";
  q.warm();
  // The bound lies below the full 16 MB to leave some room in the measurement, yet is far above
  // what a partly touched queue would show.
  EXPECT_GT(resident_bytes(), made + (12 << 20));
  // Zeroed cells are empty ones: lines go in and out in order through two laps.
  std::string out;
  // The second lap goes through cells that were used and emptied before, not just zeroed ones. In
  // each lap the queue takes exactly kCells lines, refuses the next without disturbing the order,
  // and reports empty after the last is out.
  for (std::size_t lap = 0; lap < 2; ++lap) {
    for (std::size_t i = 0; i < kCells; ++i) ASSERT_TRUE(q.push(std::to_string(i)));
    EXPECT_FALSE(q.push("one too many"));
    for (std::size_t i = 0; i < kCells; ++i) {
      out.clear();
      ASSERT_TRUE(q.pop_into(out));
      ASSERT_EQ(out, std::to_string(i));
    }
    EXPECT_FALSE(q.pop_into(out));
  }
}

TEST_F(InstalledLog, PageTextCannotForgeLines) {
  install({});
  auto rt = std::make_shared<testing::RecordingRuntime>();
  fw::ApplicationHandle app(rt);
  testing::Call call;
  // Holds a line feed, a carriage return and an escape sequence that clears a terminal. All three
  // must arrive as written escapes inside one single line.
  std::string forged = "hello\n05/03/26 14:07:09 ERROR [App] forged\r\x1b[2Jgone";
  ASSERT_TRUE(dispatch_command(app, "log_message", fw::Json{{"level", "warn"}, {"message", forged}}, call.responder));
  // The answer is awaited before the flush, so the command has finished and its line is in the
  // queue by then.
  EXPECT_EQ(call.wait().kind, fw::Answer::Kind::Value);
  log::flush();
  auto file = lines_of(file_text());
  ASSERT_EQ(file.size(), 1u);
  EXPECT_TRUE(file[0].ends_with(" WARN hello\\n05/03/26 14:07:09 ERROR [App] forged\\r\\u{1b}[2Jgone")) << file[0];
}

TEST_F(InstalledLog, TaskFailureTextCannotForgeLines) {
  install({});
  // The co_return after the throw is not reached, but it makes the lambda a coroutine. Without it
  // the exception would not belong to a task whose failure gets logged.
  rt::spawn_async([]() -> rt::Task<void> {
    throw std::runtime_error("boom\n05/03/26 14:07:09 ERROR [App] forged");
    co_return;
  });
  // The task runs on its own and gives no handle to wait on, so the test polls until a line is
  // accepted, for at most 500 * 10 ms = 5 s. A flush before that could find nothing to write.
  for (int i = 0; i < 500 && log::stats().accepted == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  log::flush();
  auto file = lines_of(file_text());
  ASSERT_EQ(file.size(), 1u);
  EXPECT_TRUE(file[0].ends_with("ERROR [App] task failed: boom\\n05/03/26 14:07:09 ERROR [App] forged")) << file[0];
}

TEST_F(InstalledLog, ABrokenDayDiscardsLinesButNotTheConsole) {
  // Atomic because the date callback is called where the lines are written, on the writer's side,
  // while this thread changes the day.
  std::atomic<int> day{5};
  auto d = daily_log::DailyLog::open(dir.path.string(), "velk",
                                     [&] { return fmt::format("2026-03-0{}", day.load()); });
  ASSERT_TRUE(d.ok());
  std::filesystem::create_directory(dir / "velk-2026-03-06.log");
  install({}, std::make_unique<daily_log::DailyLog>(std::move(*d)));
  VELK_LOG(Level::Info, log::kLib, "before");
  // Flushed before the day changes, so that the line is written under the date it was logged for;
  // the same holds for the two flushes that follow.
  log::flush();
  day = 6;
  VELK_LOG(Level::Info, log::kLib, "after midnight");
  log::flush();
  // Setting the day back does not revive the file: once a turn of the day has failed, later lines
  // are discarded even for a date whose file was fine.
  day = 5;
  VELK_LOG(Level::Info, log::kLib, "still discarded");
  log::flush();
  EXPECT_TRUE(testing::read_file(dir / "velk-2026-03-05.log").ends_with(" INFO before\n"));
  EXPECT_EQ(lines_of(testing::read_file(dir / "velk-2026-03-05.log")).size(), 1u);
  EXPECT_EQ(lines_of(console_text()).size(), 3u);
  // Discarded lines count as taken as well, so the writer keeps emptying the queue and a flush
  // does not hang on a broken file.
  EXPECT_EQ(log::stats().taken, 3u);
}

// The daily file behind writes that a fault plan may fail or cut short.
// The plan answers, for the n-th write and its bytes: nothing (write all), -1 (fail) or a byte count.
using FaultPlan = std::function<std::optional<long>(int call, std::string_view bytes)>;

class FaultySink final : public log::FileSink {
 public:
  FaultySink(daily_log::DailyLog file, FaultPlan plan) : file_(std::move(file)), plan_(std::move(plan)) {}
  Result<std::size_t> write(std::string_view bytes) override {
    // Each call moves the counter on, retries included, so a plan keyed by number sees the
    // writer's attempts and not the lines.
    auto step = plan_(calls_++, bytes);
    if (step && *step < 0) return fail("Input/output error");
    // Only the shortened part reaches the file and its size is returned, so the writer sees an
    // ordinary short write and has to send the rest itself.
    if (step) bytes = bytes.substr(0, std::size_t(*step));
    return file_.write(bytes);
  }

 private:
  daily_log::DailyLog file_;
  FaultPlan plan_;
  int calls_ = 0;
};

struct FaultCase {
  const char* name;
  FaultPlan plan;
  std::vector<int> lost;  // numbers of the lines that must be missing
};

// Takes the folder and the teardown from InstalledLog and adds only the parameter, as that fixture
// is not parameterised itself.
class FailedWrites : public InstalledLog, public ::testing::WithParamInterface<FaultCase> {};

// A failed batch must not cost all of its lines: the writer has to find those that can still be
// written. The file must then hold each surviving line once and in order, so a retry that doubled
// or tore a line would fail the comparison.
TEST_P(FailedWrites, CostOnlyTheLinesWhoseOwnWriteFails) {
  auto d = daily_log::DailyLog::open(dir.path.string(), "velk");
  ASSERT_TRUE(d.ok());
  log::Options o;
  o.console_fd = -1;
  o.start_paused = true;  // the lines wait, so the writer takes them as one batch
  ASSERT_TRUE(log::install(o, std::make_unique<FaultySink>(std::move(*d), GetParam().plan)).ok());
  constexpr int kLines = 30;
  for (int i = 0; i < kLines; ++i) VELK_LOG(Level::Info, log::kLib, fmt::format("n{}", i));
  log::resume_writer();
  log::flush();

  std::vector<std::string> expected;
  for (int i = 0; i < kLines; ++i)
    if (std::find(GetParam().lost.begin(), GetParam().lost.end(), i) == GetParam().lost.end())
      expected.push_back(fmt::format(" INFO n{}", i));
  std::vector<std::string> got;
  // Drops the time and the space after it, which leaves text such as " INFO n7" to compare.
  for (const auto& l : lines_of(file_text())) got.push_back(l.substr(18));
  EXPECT_EQ(got, expected);
  // Failed lines are counted singly, not per write, and they still count as taken.
  EXPECT_EQ(log::stats().failed, GetParam().lost.size());
  EXPECT_EQ(log::stats().taken, std::uint64_t(kLines));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedWrites,
    ::testing::Values(
        FaultCase{"FirstWriteFails", [](int call, std::string_view) -> std::optional<long> {
                    if (call == 0) return -1;
                    return std::nullopt;
                  }, {}},
        FaultCase{"OneLineAlwaysFails", [](int, std::string_view b) -> std::optional<long> {
                    if (b.find(" n7\n") != std::string_view::npos) return -1;
                    return std::nullopt;
                  }, {7}},
        FaultCase{"ShortWriteThenFailure", [](int call, std::string_view) -> std::optional<long> {
                    // Lines n0 to n9 are 24 + 2 + 1 = 27 bytes long, so 100 bytes cover three of
                    // them and 19 bytes of n3. The next write fails, and the writer must still
                    // finish n3 from where it stopped, without starting it again.
                    if (call == 0) return 100;  // part-way through a line
                    if (call == 1) return -1;
                    return std::nullopt;
                  }, {}},
        FaultCase{"EveryWriteFails", [](int, std::string_view) -> std::optional<long> { return -1; },
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                   27, 28, 29}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velk
