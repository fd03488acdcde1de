// The loudness history's outputs: the tab-separated text and the picture on
// the clipboard, and the automation output paced by deliveries, each write a
// gesture of its own.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/Pasteboard.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Loudness/tests/LoudnessTestSupport.h"
#include "ui/core/Screenshots.h"
#include "ui/widgets/saffron/SaffronProperPushButton.h"

namespace {

using namespace loudness_test;
using UI::Varnel::LoudnessPoint;

// The header and the data lines end in a tab before the newline. The tests compare the whole text,
// so a change to that trailing tab fails them.
const std::string kHeader = "h:m:s\tMomentary\tShort Term\tIntegrated\t\n";

// Builds a history point without a delivery. The values are powers, not LUFS: 1.0 reads as 0 LUFS
// and 0.0 as the floor of -200.
LoudnessPoint point(uint64_t time, float m, float s, float i) {
  LoudnessPoint p;
  p.length = 480;
  p.time = time;
  p.values[0] = m;
  p.values[1] = s;
  p.values[2] = i;
  return p;
}

// Checks what the meter hands to the outside: text, picture and automation gestures. The
// pasteboard backend and the decimal separator are global to the process, so the constructor
// records the separator, the destructor puts it back, and both set the backend to null to keep one
// test's clipboard from the next. Tests fill the history with assign() when they need exact
// points, or with deliver() when the pacing matters.
class LoudnessOutputs : public MeterFixture {
 protected:
  LoudnessOutputs() {
    Util::SetPasteboardBackend(nullptr);
    saved = String::DecimalSeparator();
    make();
  }
  ~LoudnessOutputs() override {
    String::SetDecimalSeparatorForTesting(saved);
    Util::SetPasteboardBackend(nullptr);
  }
  // Makes a new copy on each call, so the result reflects the history and the decimal separator of
  // that moment.
  std::string copied() {
    meter->copyData();
    return Util::GetPasteboardString(nullptr, 1u << 30).StdString();
  }
  // The level element's automation gestures since the last call.
  std::vector<std::string> automationGestures() {
    // Picks out the gestures of the two automation parameters by name and then clears the whole
    // log, other parameters' gestures included. An empty result therefore means that nothing was
    // written since the previous call.
    std::vector<std::string> out;
    for (const std::string& e : host.events)
      if (e.find("Loudness Overflow") != std::string::npos || e.find("Integrated Loudness Value") != std::string::npos)
        out.push_back(e);
    host.events.clear();
    return out;
  }
  char saved = '.';
};

TEST_F(LoudnessOutputs, CopyDataWritesTheHistoryByteForByte) {
  const float silence = 0.0f, l = power(-23.0145);
  struct Case {
    const char* what;
    char separator;
    std::vector<LoudnessPoint> points;
    std::string lines;
  };
  // Times are stamps divided by 48000: 180000000 gives 3750 s, or 1:2:30, and 3723456 gives 77.572
  // s. 2^32 + 480 samples are 89478.4953 s, or 24:51:18.4953. Hours, minutes and seconds carry no
  // leading zero. A power of 1e-21 would be -210 but is written as the floor, -200.
  const Case cases[] = {
      {"empty", '.', {}, ""},
      {"an hour and more", '.', {point(180000000u, silence, silence, silence)},
       "1:2:30.0000\t-200.0000\t-200.0000\t-200.0000\t\n"},
      {"single precision enough", '.', {point(3723456u, l, power(-6.5), 1.0f)},
       "0:1:17.5720\t-23.0145\t-6.5000\t0.0000\t\n"},
      {"comma locale", ',', {point(3723456u, l, l, l)}, "0:1:17,5720\t-23,0145\t-23,0145\t-23,0145\t\n"},
      // 59.99998 s is written as the minute it rounds to.
      {"rounding up to a minute", '.', {point(2879999u, l, l, l)}, "0:1:0.0000\t-23.0145\t-23.0145\t-23.0145\t\n"},
      // Past the element's 32-bit sample count.
      {"past 2^32 samples", '.', {point((uint64_t(1) << 32) + 480u, l, l, l)},
       "24:51:18.4953\t-23.0145\t-23.0145\t-23.0145\t\n"},
      {"two lines in order", '.', {point(0, 1.0f, 1.0f, 1.0f), point(48000, 0.1f, 0.01f, 1e-21f)},
       "0:0:0.0000\t0.0000\t0.0000\t0.0000\t\n0:0:1.0000\t-10.0000\t-20.0000\t-200.0000\t\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    String::SetDecimalSeparatorForTesting(c.separator);
    // Replaces the previous case's points, so one meter serves the whole table.
    meter->history().assign(c.points, 0.01f, 1000);
    EXPECT_EQ(copied(), kHeader + c.lines);
  }
  // The text replaces typed data on the pasteboard.
  Util::SetPasteboardData(nullptr, checked_value<unsigned int>(7u), std::vector<uint8_t>{1, 2}, String());
  meter->history().assign({}, 0.01f, 1);
  // An empty history still copies its header line, and so still replaces what was on the
  // pasteboard.
  EXPECT_EQ(copied(), kHeader);
  EXPECT_FALSE(Util::PasteboardHasData(7u));
}

TEST_F(LoudnessOutputs, TheCopyButtonsCopyTextAndAPicture) {
  // The copy buttons are visible only while panel 4 is maximised, and the clicks below have to
  // find them.
  stateEnum("Maximized Panel")->set(4);
  stateBool("Is Panel Maximized")->set(true);
  meter->history().assign({point(48000, 1.0f, 1.0f, 1.0f)}, 0.01f, 48001);
  // Presses and releases in the middle of the window, through the frame, so that the button's
  // place and visibility are tested along with its handler.
  auto click = [this](UI::Window* w) {
    const UI::Point p = w->getAbsolutePosition() + UI::Point(w->getWidth() / 2, w->getHeight() / 2);
    frame->handleMouseEvent(UI::MouseLeftDown, p, UI::EventFlagButton, 0);
    frame->handleMouseEvent(UI::MouseLeftUp, p, UI::EventFlagButton, 0);
  };
  click(meter->getCopyDataButton());
  EXPECT_EQ(Util::GetPasteboardString(nullptr, 1u << 30).StdString(),
            kHeader + "0:0:1.0000\t0.0000\t0.0000\t0.0000\t\n");
  // Without a drawing buffer the frame has no picture and the clipboard keeps its text.
  click(meter->getCopyImageButton());
  EXPECT_FALSE(Util::PasteboardHasData(UI::screenshotPasteboardType()));
  EXPECT_FALSE(Util::GetPasteboardString(nullptr, 1u << 30).IsEmpty());
}

// In a shown host window the frame has a picture: Copy Image puts it on the
// clipboard as a PNG of the whole frame.
class LoudnessCopyImage : public widget_test::HostedFixture {};

// The hosted fixture has no meter of its own, so the host, the elements and the meter are built
// here. The elements are locals that outlive the meter, which is deleted by hand before they go
// out of scope.
TEST_F(LoudnessCopyImage, CopyImagePutsThePluginWindowOnTheClipboardAsAPNG) {
  Util::SetPasteboardBackend(nullptr);
  useTestFonts();
  GestureHost host{String("Loudness image test"), 1024};
  DSP::Varnel::Varnel global{&host, DSP::kChannelConfigStereo, 48000.0f};
  DSP::HudState::HudState state{&host, DSP::kChannelConfigStereo, 48000.0f};
  Level level{&host,  DSP::kChannelConfigStereo,   String("Input/Output Level"), 2,
              false,  48000.0f,                    -24.0f,
              6,      false,                       checked_value<bool>(true),
              checked_value<bool>(true), checked_value<bool>(true), checked_value<bool>(true)};
  // Preferences and the transport callback stay unset; neither is needed for a picture.
  LoudnessHistoryMeter::Services services;
  services.global = &global;
  services.state = &state;
  LoudnessHistoryMeter* meter = new LoudnessHistoryMeter(frame, root, String("Loudness History Meter"), &level, services);
  meter->setBounds(0, 0, 400, 300);
  // Paints the frame first, so that there is a picture to copy.
  frame->paintNow(true);
  meter->copyImage();
  std::vector<uint8_t> png;
  Util::GetPasteboardData(nullptr, UI::screenshotPasteboardType(), png, 1u << 26);
  // The size fields read below end at byte 23, so the data must be longer than that.
  ASSERT_GT(png.size(), 24u);
  const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
  // The header's size is the frame's: 400 x 300.
  auto word = [&](size_t at) { return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3]; };
  // After the 8-byte signature come the first chunk's length and type, 4 bytes each, so the width
  // starts at byte 16 and the height at byte 20, both with the high byte first.
  EXPECT_EQ(word(16), 400u);
  EXPECT_EQ(word(20), 300u);
  delete meter;
  Util::SetPasteboardBackend(nullptr);
}

// With one result per delivery the counter climbs to 15, and the sixteenth delivery writes and
// sets it back to 0. The target of -24 lies below the delivered -20, so the overflow flag rises.
TEST_F(LoudnessOutputs, AutomationWritesEverySixteenthDeliveryEachInItsOwnGestures) {
  levelBool("Enable Loudness Automation Output")->set(true);
  levelFloat("Loudness Target")->set(-24.0f);
  host.events.clear();
  const std::vector<std::string> write = {"begin Loudness Overflow", "end Loudness Overflow",
                                          "begin Integrated Loudness Value", "end Integrated Loudness Value"};
  std::vector<unsigned> written;
  for (unsigned d = 1; d <= 40; ++d) {
    deliver(batch(1, d * 480u, 480, 1, 1, power(-20)));
    const std::vector<std::string> g = automationGestures();
    if (g.empty()) continue;
    // The flag's gesture is closed before the value's begins; the two are not nested.
    EXPECT_EQ(g, write) << d;
    written.push_back(d);
  }
  EXPECT_EQ(written, std::vector<unsigned>({16, 32}));
  EXPECT_TRUE(levelBool("Loudness Overflow")->get());
  EXPECT_NEAR(levelFloat("Integrated Loudness Value")->get(), -20.0f, 1e-4);
  // 40 deliveries are two full rounds of 16 and 8 more.
  EXPECT_EQ(meter->getAutomationCounter(), 8u);

  // Below the target the flag falls; a value below the parameter's range is held there.
  for (unsigned d = 0; d < 8; ++d) deliver(batch(1, 0, 480, 1, 1, 0.0f));
  // The 8 left in the counter and these 8 deliveries complete a round. A power of 0 is -200 LUFS,
  // below the target and below the parameter's minimum of -180.
  EXPECT_EQ(automationGestures(), write);
  EXPECT_FALSE(levelBool("Loudness Overflow")->get());
  EXPECT_EQ(levelFloat("Integrated Loudness Value")->get(), -180.0f);

  // A gesture already open on a parameter is not opened again.
  levelBool("Loudness Overflow")->grabbed = true;
  for (unsigned d = 0; d < 16; ++d) deliver(batch(1, 0, 480, 1, 1, power(-10)));
  // Skips the flag's begin and end. The flag itself is still set, since -10 is above the target;
  // just its gesture is left to whoever holds it.
  EXPECT_EQ(automationGestures(), std::vector<std::string>(write.begin() + 2, write.end()));
  EXPECT_TRUE(levelBool("Loudness Overflow")->get());
  levelBool("Loudness Overflow")->grabbed = false;
}

TEST_F(LoudnessOutputs, TheAutomationCounterCountsResultsAndStopsWithTheTransport) {
  levelBool("Enable Loudness Automation Output")->set(true);
  host.events.clear();
  deliver(batch(20, 0, 480, 1, 1, power(-30)));
  // The counter is tested before a delivery's results are added. It was 0 when these 20 arrived,
  // so they raise it past the threshold without a write.
  EXPECT_EQ(meter->getAutomationCounter(), 20u) << "a delivery of 20 results";
  EXPECT_TRUE(automationGestures().empty());
  deliver(batch(1, 0, 480, 1, 1, power(-30)));
  EXPECT_EQ(automationGestures().size(), 4u) << "the next delivery writes";
  // The delivery that writes leaves the counter at 0; its own result is not counted.
  EXPECT_EQ(meter->getAutomationCounter(), 0u);

  for (int stopped : {1, 4}) {
    transport = stopped;
    for (unsigned d = 0; d < 40; ++d) deliver(batch(1, 0, 480, 1, 1, power(-30)));
    // The counter was 0 before the stop, and 40 deliveries, enough for two writes while running,
    // leave it there.
    EXPECT_EQ(meter->getAutomationCounter(), 0u) << stopped;
    EXPECT_TRUE(automationGestures().empty()) << stopped;
  }
  transport = 2;

  // Switched off, the counter still cycles and nothing is written.
  levelBool("Enable Loudness Automation Output")->set(false);
  for (unsigned d = 0; d < 16; ++d) deliver(batch(1, 0, 480, 1, 1, power(-30)));
  // Sixteen deliveries bring the counter round to 0, so the first one after the stop counts like
  // the others.
  EXPECT_EQ(meter->getAutomationCounter(), 0u);
  deliver(batch(1, 0, 480, 1, 1, power(-30)));
  EXPECT_EQ(meter->getAutomationCounter(), 1u);
  EXPECT_TRUE(automationGestures().empty());
}

}  // namespace
