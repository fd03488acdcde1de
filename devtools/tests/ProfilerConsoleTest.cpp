/*
 * Drives the perf command and the dropout alerts with a clock moved by hand, so the times and CPU
 * shares in the expected texts are exact. Each test gets a new registry over a preference domain
 * of its own and adds profilers to it. It then measures blocks, runs a command line, and reads the
 * outcome from the boxes that opened and the table on the pasteboard. Logging must be set in the
 * preferences before the registry is made, and the profilers must go before the registry they were
 * given. The alert tests build on the same fixture and pass the current time in as a function.
 */
#include "devtools/ProfilerConsole.h"

#include <unistd.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/SystemInfo.h"
#include "TsBase/Util/ResourceManager.h"
#include "devtools/tests/ConsoleTestSupport.h"

using console_test::Box;
using DSP::BufferProfiler;
using DSP::BufferProfilerRegistry;

namespace {

// The time in seconds that the profilers read. It is a global because SetClock is given a plain
// function, which cannot capture a fixture member.
double g_now = 0;
double fakeClock() { return g_now; }

class ProfilerConsoleTest : public ::testing::Test {
 protected:
  // One test also calls this by hand to start over. The counter gives that second call a new
  // domain, so no settings carry over from the first.
  void SetUp() override {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    static int counter = 0;
    // The preferences outlive the process: a domain of this run's own.
    domain = String(("com.tessaly.console" + std::to_string(::getpid()) + "." + std::to_string(++counter)).c_str());
    // Logging is read when a registry is made.
    BufferProfilerRegistry(domain).SetLoggingEnabled(true);
    // Replaces the registry, so no profiler that points to the old one may be left when this runs.
    registry.reset(new BufferProfilerRegistry(domain));
    g_now = 100.0;
    // Leaves a known text behind, so a table from an earlier test cannot be taken for this one's
    // result.
    console_test::clearPasteboard();
  }
  // The profilers were built with a pointer to the registry, so they have to be destroyed while it
  // still exists.
  void TearDown() override {
    profilers.clear();
    registry.reset();
  }

  // The profiler lives on the heap, so the returned reference stays good while the vector grows or
  // shifts, until that profiler itself is removed.
  BufferProfiler& add(const char* name, checked_value<unsigned> group = checked_value<unsigned>(),
                      checked_value<float> rate = checked_value<float>(),
                      checked_value<String> parent = checked_value<String>()) {
    profilers.emplace_back(new BufferProfiler(String(name), group, rate, parent, registry.get()));
    profilers.back()->SetClock(&fakeClock);
    return *profilers.back();
  }
  // Time moves only between Begin and End, so the profiler measures exactly the given seconds.
  // With 480 frames at 48000 Hz the buffer lasts 10 ms, and 0.005 s is 50 % of it.
  static void block(BufferProfiler& p, unsigned frames, double seconds) {
    p.Begin(frames, true);
    g_now += seconds;
    p.End();
  }
  // A block logged as an invalid measurement.
  static void invalidBlock(BufferProfiler& p, unsigned frames) {
    p.Begin(frames, false);
    p.OverrideBlock(true);
    p.End();
  }
  // The answers are queued before the command because each box waits for one. Eight are more than
  // any line here uses, and take() drops the rest, so they cannot answer boxes of a later line.
  std::vector<Box> perf(const char* line) {
    answers.answer();
    ConsoleCommand::perfCommand(nullptr, String(line), *registry);
    return answers.take();
  }

  String domain;
  std::unique_ptr<BufferProfilerRegistry> registry;
  std::vector<std::unique_ptr<BufferProfiler>> profilers;
  console_test::BoxAnswers answers;
};

// Makes one table row. An empty cell still gets its tab, so a value that slips into the wrong
// column changes the text.
std::string joined(const std::vector<std::string>& cells) {
  std::string s;
  for (size_t i = 0; i < cells.size(); ++i) s += (i ? "\t" : "") + cells[i];
  return s + "\n";
}

// 512 samples at 44100 Hz last 11.61 ms, and 0.52 ms of that is 4.5 %. The second profiler is
// there to show that only the named one is copied.
TEST_F(ProfilerConsoleTest, CopyLogPutsOneProfilersTableOnThePasteboard) {
  BufferProfiler& mixer = add("Mixer", {}, checked_value<float>(44100.0f));
  add("Other");
  block(mixer, 512, 0.00052);
  // Names are found in any case.
  const std::vector<Box> boxes = perf("perf copylog  MIXER ");
  EXPECT_EQ(
      "Profiler Mixer\nSampling rate 44100 Hz\n\nSamples\tElapsed (ms)\tBuffer Time (ms)\t% CPU\n512\t0.52\t11.61\t4.5\n",
      console_test::pasteboardText());
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Performance Logged", boxes[0].title);
  EXPECT_EQ("Profiler Mixer results are on the clipboard.", boxes[0].text);
}

// Rows pair the blocks by their position in each log. The parent's 480 samples last 10 ms, so the
// first block of "Band" at 1 ms is 10 %; measured against its own 240 samples, or 5 ms, it would
// be 20 %.
TEST_F(ProfilerConsoleTest, AGroupIsMeasuredAgainstItsParentsBuffers) {
  const checked_value<float> rate(48000.0f);
  BufferProfiler& render = add("Render", {}, rate);
  BufferProfiler& band = add("Band", 0u, rate, String("Render"));
  BufferProfiler& gain = add("Gain", 0u, rate, String("Render"));
  block(render, 480, 0.005);
  invalidBlock(render, 480);
  block(band, 240, 0.001);
  block(band, 240, 0.002);
  // A third block, while the parent has logged only two. "Gain" logs just one, so its cells in the
  // later rows are empty.
  block(band, 240, 0.0015);
  block(gain, 240, 0.0005);

  const std::vector<Box> boxes = perf("perf copylog 0");
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Profiler group 0 results are on the clipboard.", boxes[0].text);
  const std::string expected =
      "Profiler group 0: Band, Gain\nParent profiler: Render\nSampling rate 48000 Hz\n\n" +
      joined({"Render", "", "", "", "", "Band", "", "", "Gain", ""}) +
      joined({"Samples", "Buffer Time (ms)", "Elapsed (ms)", "% CPU", "", "Elapsed (ms)", "% CPU", "",
              "Elapsed (ms)", "% CPU"}) +
      joined({"480", "10.00", "5.00", "50.0", "", "1.00", "10.0", "", "0.50", "5.0"}) +
      // The parent's measurement is invalid: its cells are empty, its buffer still counts.
      joined({"", "", "", "", "", "2.00", "20.0", "", "", ""}) +
      // The parent has no third buffer: nothing to measure against.
      joined({"", "", "", "", "", "", "", "", "", ""});
  EXPECT_EQ(expected, console_test::pasteboardText());
}

// Zero samples give a buffer time of 0.00 ms. The share is then left empty, while the row and its
// elapsed time stay, and the next row is worked out as usual: 5 ms of 10 ms is 50 %.
TEST_F(ProfilerConsoleTest, ABufferOfNoLengthIsNeverADivisor) {
  BufferProfiler& p = add("Empty", {}, checked_value<float>(44100.0f));
  block(p, 0, 0.001);
  block(p, 441, 0.005);
  perf("perf copylog empty");
  EXPECT_EQ("Profiler Empty\nSampling rate 44100 Hz\n\nSamples\tElapsed (ms)\tBuffer Time (ms)\t% CPU\n"
            "0\t1.00\t0.00\t\n441\t5.00\t10.00\t50.0\n",
            console_test::pasteboardText());
}

TEST_F(ProfilerConsoleTest, GroupErrorsAndOverflow) {
  // The name of a parent is looked up only when the group is copied, so a profiler can be added
  // with a parent that does not exist.
  add("Band", 0u, checked_value<float>(48000.0f), String("Missing"));
  std::vector<Box> boxes = perf("perf copylog 0");
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Parent Not Found", boxes[0].title);
  EXPECT_EQ("Profiler 'Band' gave 'Missing' as a parent, but 'Missing' cannot be found.", boxes[0].text);

  add("Render", {}, checked_value<float>(44100.0f));
  // The group runs at 48000 Hz and its parent at 44100 Hz. The two cannot share one table, so the
  // only box is the one about the rates.
  add("Tone", 1u, checked_value<float>(48000.0f), String("Render"));
  boxes = perf("perf copylog 1");
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Multi-rate profiling", boxes[0].title);

  // -1 is the group of the profilers without one; a full log warns first.
  BufferProfiler& render = *profilers[1];
  // Stops one block short of the capacity, which must not warn yet. The single block added further
  // down fills the log exactly, and that is enough for the warning.
  for (size_t i = 0; i < BufferProfiler::kLogCapacity - 1; ++i) block(render, 64, 0.0001);
  boxes = perf("perf copylog render");
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Performance Logged", boxes[0].title);
  block(render, 64, 0.0001);
  for (const char* line : {"perf copylog render", "perf copylog -1"}) {
    boxes = perf(line);
    ASSERT_EQ(2u, boxes.size()) << line;
    EXPECT_EQ("Overflow warning", boxes[0].title);
    EXPECT_EQ("Performance Logged", boxes[1].title);
  }
  // Only the start is compared, since the table goes on for a full log. "Render" is the one
  // profiler here without a group, so it stands alone under -1, and without a parent there are no
  // columns for one.
  EXPECT_EQ(0u, console_test::pasteboardText().find(
                    "Profiler group -1: Render\nSampling rate 44100 Hz\n\nRender\t\nElapsed (ms)\t% CPU\n0.10\t"));
}

// Profilers without a group share the "Global" line, and within a line they keep the order in
// which they were added. "Odd" names another parent than "Band" and "Gain" do; it is still listed,
// with the warning after its name.
TEST_F(ProfilerConsoleTest, TheListHasOneLinePerGroup) {
  add("Render");
  add("Band", 0u, {}, String("Render"));
  add("Meter");
  add("Gain", 0u, {}, String("Render"));
  add("Odd", 0u, {}, String("Other"));
  add("Solo", 4u);
  const std::vector<Box> boxes = perf("perf list");
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Profiler List", boxes[0].title);
  EXPECT_EQ("These are all of the registered profilers.\n\nGlobal: Render, Meter\nGroup 0 (parent Render): Band, Gain, "
            "Odd warning! inconsistent parent within group!\nGroup 4: Solo",
            boxes[0].text);
}

// The cases share one registry and run in order, so each text shows the settings left by the lines
// before it: the 90 % set early on is still there after all the refused thresholds. Any number but
// 0 pauses, and so does "pause" without one. An unknown or missing subcommand shows the usage box.
TEST_F(ProfilerConsoleTest, SubCommandsChangeSettingsAndAnswer) {
  EXPECT_EQ("No Profilers Available", perf("perf status").at(0).title);
  // One profiler in a group and one outside, to show which of them the settings reach.
  BufferProfiler& grouped = add("Band", 2u, checked_value<float>(48000.0f));
  BufferProfiler& global = add("Main", {}, checked_value<float>(48000.0f));

  struct Case {
    const char* line;
    const char* title;
    const char* text;  // empty: not checked
  } cases[] = {
      {"PERF STATUS", "Perf Usage", "Performance logging: on\nDropout threshold: 85%\nDropout alerts: off"},
      {"perfstatus", "Perf Usage", ""},
      {"perf threshold 90", "Perf Usage", "Performance logging: on\nDropout threshold: 90%\nDropout alerts: off"},
      {"perf threshold ninety", "Perf Usage", "Performance logging: on\nDropout threshold: 90%\nDropout alerts: off"},
      // What is no share of a buffer changes nothing.
      {"perf threshold nan", "Perf Usage", "Performance logging: on\nDropout threshold: 90%\nDropout alerts: off"},
      {"perf threshold inf", "Perf Usage", "Performance logging: on\nDropout threshold: 90%\nDropout alerts: off"},
      {"perf threshold -inf", "Perf Usage", "Performance logging: on\nDropout threshold: 90%\nDropout alerts: off"},
      {"perf threshold 1e300", "Perf Usage", "Performance logging: on\nDropout threshold: 90%\nDropout alerts: off"},
      {"perf threshold -5", "Perf Usage", "Performance logging: on\nDropout threshold: 90%\nDropout alerts: off"},
      {"perf pause 2", "Perf Usage", "Performance logging: paused\nDropout threshold: 90%\nDropout alerts: off"},
      {"perf pause", "Perf Usage", "Performance logging: paused\nDropout threshold: 90%\nDropout alerts: off"},
      {"perf pause 0", "Perf Usage", "Performance logging: on\nDropout threshold: 90%\nDropout alerts: off"},
      {"perf showalerts 1", "Perf Usage", "Performance logging: on\nDropout threshold: 90%\nDropout alerts: on"},
      {"perf log x", "Reinstantiation Required", "You must reinstantiate for logging enable/disable to take effect."},
      {"perf log 0", "Reinstantiation Required", ""},
      {"perf status", "Perf Usage", "Performance logging: on\nDropout threshold: 90%\nDropout alerts: on"},
      {"perf clearlog", "Logs Cleared", "Logged data has been cleared."},
      {"perf copylog", "No Profiler Given", "You must give a profiler name or index to copy results"},
      {"perf copylog 3", "Profiler Not Found", "'3' is not a valid profiler name or group index."},
      {"perf copylog main", "No Events",
       "Profiler Main has no results to report. Logging is enabled, so the DSP must not have processed any buffers "
       "yet."},
      {"perf", "Perf Usage", ""},
      {"perf bogus", "Perf Usage", ""},
  };
  for (const Case& c : cases) {
    const std::vector<Box> boxes = perf(c.line);
    ASSERT_EQ(1u, boxes.size()) << c.line;
    EXPECT_EQ(c.title, boxes[0].title) << c.line;
    // The pointer is to a C string, so this looks at its first character, which is the terminator
    // when the text is empty.
    if (*c.text) { EXPECT_EQ(c.text, boxes[0].text) << c.line; }
  }
  // "threshold" and "showalerts" reach existing profilers only outside a group. The grouped one
  // keeps 85 % and has its alerts off.
  EXPECT_EQ(90.0f, global.GetThreshold());
  EXPECT_EQ(85.0f, grouped.GetThreshold());
  // A stored threshold that is no share of a buffer reads as the default.
  for (float stored : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -3.0f}) {
    Util::ConfigFile(domain).SetFloat(String("DropoutThreshold"), stored);
    EXPECT_EQ(85.0f, BufferProfilerRegistry(domain).GetDropoutThreshold()) << stored;
  }
  // The loop left -3 in the preferences; this puts a usable value back.
  Util::ConfigFile(domain).SetFloat(String("DropoutThreshold"), 90.0f);
  EXPECT_TRUE(global.AreAlertsEnabled());
  EXPECT_FALSE(grouped.AreAlertsEnabled());
  // "log" writes only the preference that the next registry reads.
  EXPECT_TRUE(registry->IsLoggingEnabled());
  EXPECT_FALSE(BufferProfilerRegistry(domain).IsLoggingEnabled());

  const std::vector<Box> usage = perf("perf help");
  ASSERT_EQ(1u, usage.size());
  EXPECT_EQ(0u, usage[0].text.find("Tessaly inline profiler supported commands\n\nperf status | Shows inline "
                                   "profiler status\nperf log <0 or 1>| Enables"));
}

TEST_F(ProfilerConsoleTest, EmptyLogsSayWhyByLoggingState) {
  // Nothing has turned logging on in this domain, so the registry starts with it off. No profilers
  // exist yet, so the old registry can simply be replaced.
  registry.reset(new BufferProfilerRegistry(domain + String(".off")));
  add("Quiet");
  EXPECT_EQ("Profiler Quiet has no results to report. You must enable logging with 'perf log 1' and reinstantiate.",
            perf("perf copylog quiet").at(0).text);
  // The profiler belongs to the registry that SetUp is about to replace, so it has to go first.
  profilers.clear();
  SetUp();
  add("Idle", 3u);
  // With logging on but paused, the message must name the pause and not tell the user to enable
  // logging.
  registry->SetPaused(true);
  const std::vector<Box> boxes = perf("perf copylog 3");
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("No Events", boxes[0].title);
  EXPECT_EQ("None of the profilers in group 3 (or its parent, if any) have results to report. Logging is enabled but "
            "paused. You must unpause logging with 'perf pause 0'.",
            boxes[0].text);
}

// Dropout alerts: the clock is read when an alert's box has been closed.
class DropoutAlertTest : public ProfilerConsoleTest {
 protected:
  // Shows the alerts as if the time were nowMs. The time stays the same for the whole call,
  // however many boxes open.
  std::vector<Box> alerts(uint32_t nowMs) {
    answers.answer();
    ConsoleCommand::showDropoutAlerts(nullptr, *registry, [nowMs] { return nowMs; });
    return answers.take();
  }
};

// The limit is exclusive: a second alert after 4999 ms switches the profiler off, and one after
// exactly 5000 ms does not.
TEST_F(DropoutAlertTest, ASecondAlertWithinFiveSecondsSwitchesTheProfilerOff) {
  registry->SetDropoutAlerts(true);
  BufferProfiler& main = add("Main", {}, checked_value<float>(44100.0f));
  ASSERT_TRUE(main.AreAlertsEnabled());
  // No block has been measured yet, so there is nothing to show.
  EXPECT_TRUE(alerts(1000).empty());

  struct Case {
    uint32_t secondMs;
    bool disabled;
  } cases[] = {{4000, true}, {6000, false}, {4999, true}, {5000, false}};
  uint32_t first = 0;
  for (const Case& c : cases) {
    // Far from the previous case's alerts.
    first += 100000;
    // The case before may have switched the alerts off, and no further dropout would then be
    // shown.
    main.SetAlertsEnabled(true);
    // 10.6 ms of the 11.61 ms that 512 samples last is 91.3 %, which is above the 85 % threshold.
    block(main, 512, 0.0106);
    ASSERT_TRUE(main.IsDropoutPending());
    std::vector<Box> boxes = alerts(first);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Dropout Detected", boxes[0].title);
    EXPECT_EQ("Profiler 'Main' detected CPU usage 91.3%. 512 samples took 10.60 ms, 100% CPU = 11.61 ms @ 44100 Hz",
              boxes[0].text);
    // Showing an alert uses it up, so the second one needs another slow block.
    EXPECT_FALSE(main.IsDropoutPending());

    block(main, 512, 0.0106);
    boxes = alerts(first + c.secondMs);
    // The second dropout is still reported in its usual box, and the notice about switching off
    // follows in a box of its own.
    ASSERT_EQ(c.disabled ? 2u : 1u, boxes.size()) << c.secondMs;
    if (c.disabled) {
      EXPECT_EQ("Auto-disabling Dropout Alert", boxes[1].title);
      EXPECT_EQ("This dropout has occurred twice within 5000 ms, so it's being disabled. You can re-enable all alerts "
                "with the 'perf showalerts 1' command.",
                boxes[1].text);
    }
    EXPECT_EQ(!c.disabled, main.AreAlertsEnabled()) << c.secondMs;
  }
}

// The box runs the event loop: a profiler that goes while its alert shows is
// not touched afterwards, and the others still get theirs.
TEST_F(DropoutAlertTest, AProfilerDestroyedWhileItsAlertShowsIsLeftAlone) {
  registry->SetDropoutAlerts(true);
  BufferProfiler& first = add("First", {}, checked_value<float>(44100.0f));
  BufferProfiler& second = add("Second", {}, checked_value<float>(44100.0f));
  block(first, 512, 0.0106);
  block(second, 512, 0.0106);
  ASSERT_TRUE(first.IsDropoutPending());
  ASSERT_TRUE(second.IsDropoutPending());
  // While the first box shows, its profiler goes.
  console_test::BoxAnswers::platform().queueRun([this] { profilers.erase(profilers.begin()); });
  // Queued after the removal on purpose. The script runs in order, so the first profiler is
  // already gone when its box is answered, and "first" must not be used from here on.
  answers.answer();
  ConsoleCommand::showDropoutAlerts(nullptr, *registry, [] { return uint32_t(1000); });
  const std::vector<Box> boxes = answers.take();
  ASSERT_EQ(2u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].text.find("'First'"));
  EXPECT_NE(std::string::npos, boxes[1].text.find("'Second'"));
  EXPECT_FALSE(second.IsDropoutPending());
  // The second alert went through in full: its box was shown, its dropout is no longer pending,
  // and the time it was shown at was stored.
  EXPECT_EQ(1000, second.GetLastAlertTime().get());
}

}  // namespace
