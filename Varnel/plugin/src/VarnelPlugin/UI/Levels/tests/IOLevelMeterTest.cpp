#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/IOLevelMeter.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ConfigFile.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/tests/LevelTestSupport.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/IOPanelGlyphText.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/IOReadoutPanel.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/ProcessingThread.h"
#include "tests/support/TestElementHost.h"
#include "ui/widgets/controls/GlyphText.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using Ormelin::DSP::Meter::Level::Level;
using UI::Varnel::IOLevelMeter;
using UI::Varnel::IOReadoutPanel;
using UI::Varnel::LevelMeterScale;

const bool kAllGroups[8] = {true, true, true, true, true, true, true, true};

// Float settings kept in memory; nothing reaches disk.
class MemoryStore : public Util::ConfigFile {
 public:
  MemoryStore() : ConfigFile(String("com.tessaly.varnel-level-meter-test")) {}
  float GetFloat(const String& key, float def) const override {
    auto it = floats.find(key.StdString());
    return it == floats.end() ? def : it->second;
  }
  void SetFloat(const String& key, float value) override { floats[key.StdString()] = value; }
  std::map<std::string, float> floats;
};

class FakePlugin : public UI::Varnel::LevelMeterPlugin {
 public:
  unsigned levelMeterChannelCount() override { return channels; }
  bool levelMeterIsProcessing() override { return processing; }
  Util::ConfigFile* levelMeterSettings() override { return &store; }
  unsigned channels = 2;
  bool processing = true;
  MemoryStore store;
};

class VarnelIOLevelMeter : public widget_test::WidgetFixture {
 protected:
  VarnelIOLevelMeter() {
    panel = new IOReadoutPanel(frame, root, "Readouts", 1, false, checked_value<unsigned int>(), kAllGroups);
    panel->setBounds(300, 0, 100, 60);
  }
  IOLevelMeter* meter(IOLevelMeter::MeterKind kind, int width = 40, int height = 110, bool remember = false,
                      bool forceTwo = false) {
    auto* m = new IOLevelMeter(frame, root, "Meter", &plugin, kind, &level.element, panel, 0, 1 + made.size() % 5,
                               remember, forceTwo);
    m->setBounds(0, 0, width, height);
    m->layoutChildren();
    made.push_back(m);
    return m;
  }
  // The meters go before the element and the plug-in they use.
  ~VarnelIOLevelMeter() override {
    for (IOLevelMeter* m : made) delete m;
  }
  void drop(IOLevelMeter* m) {
    made.erase(std::find(made.begin(), made.end(), m));
    delete m;
  }
  // One pump of the element and a processing pass without audio: the
  // meter's command copies what the last block left and signals.
  void pump() { level.Read(); }
  void feed(const LevelTest::Source& s, uint64_t frames) {
    level.Feed(s, frames, 512);
    pump();
  }
  std::string readout(unsigned i) const { return panel->getReadout(i)->getText().StdString(); }
  static int rowOf(IOLevelMeter* m, float amplitude) { return amplitude < 1e-7f ? -1 : m->getScale().row(amplitude); }
  static unsigned px(const golden::Pixels& p, int x, int y) { return p.at(x, y) | 0xFF000000u; }

  LevelTest::Meter level{1, 48000, 4096};
  FakePlugin plugin;
  IOReadoutPanel* panel = nullptr;
  std::vector<IOLevelMeter*> made;
};

TEST_F(VarnelIOLevelMeter, BarsCountersAndImagesFollowTheLayout) {
  const struct {
    unsigned channels;
    bool forceTwo;
    int width, gap;
    unsigned bars;
    int barWidth, secondX;
  } cases[] = {
      {1, true, 40, 3, 2, 18, 21},   // mono shown on two bars
      {1, false, 40, 3, 1, 40, 0},   // one bar of the full width
      {6, false, 100, 3, 6, 14, 17}, // gap min(3, 94 / 5)
      {2, false, 40, 10, 2, 15, 25}, // the gap limited by the width: (40 - 2) / 1 = 38, capped at 10
  };
  for (const auto& c : cases) {
    plugin.channels = c.channels;
    IOLevelMeter* m = new IOLevelMeter(frame, root, "Meter", &plugin, IOLevelMeter::Peak, &level.element, panel, 0,
                                       1, false, c.forceTwo);
    m->maxBarGap = c.gap;
    m->setBounds(0, 0, c.width, 60);
    m->layoutChildren();
    SCOPED_TRACE(testing::Message() << c.channels << " channels, width " << c.width);
    ASSERT_EQ(c.bars, m->getBarCount());
    EXPECT_EQ(c.width, m->getFullWidth());
    for (unsigned i = 0; i < c.bars; ++i) {
      EXPECT_EQ(c.barWidth, m->getBar(i).width);
      UI::IOPanelGlyphText* t = m->getClipText(i);
      EXPECT_EQ("Clip Text " + std::to_string(i), t->getName().StdString());
      EXPECT_TRUE(t->clickable);
      EXPECT_EQ(m->getBar(i).x + 1, t->getRect().left);
      EXPECT_EQ(c.barWidth, t->getWidth());
      EXPECT_EQ(5, t->getHeight());
    }
    if (c.bars > 1) {
      EXPECT_EQ(c.secondX, m->getBar(1).x);
    }
    // One image per bar and one of the full width, 60 - 7 rows high.
    for (unsigned i = 0; i <= c.bars; ++i) EXPECT_NE(nullptr, m->getImages().image(i));
    EXPECT_EQ(nullptr, m->getImages().image(c.bars + 1));
    EXPECT_EQ(53, m->getImages().imageRows());
    EXPECT_EQ(53u, m->colorColumn.size());
    made.push_back(m);
    drop(m);
  }
}

// From 11 rows on the image has one row more than the mapping's usable
// height; a 10-row meter keeps 3 image rows and maps over 99; below 10 rows
// there is no gradient.
TEST_F(VarnelIOLevelMeter, LowMetersKeepTheFallbackMapping) {
  const struct {
    int height, imageRows, mappedRows;
  } cases[] = {{11, 4, 3}, {10, 3, 99}, {9, 0, 99}, {110, 103, 102}};
  for (const auto& c : cases) {
    IOLevelMeter* m = meter(IOLevelMeter::Peak, 40, c.height);
    EXPECT_EQ(c.imageRows, m->getImages().imageRows()) << c.height;
    EXPECT_EQ(c.mappedRows, m->getScale().rows()) << c.height;
    EXPECT_EQ(size_t(c.imageRows), m->colorColumn.size()) << c.height;
    drop(m);
  }
}

// The scale follows the element's parameters: the loudness kinds read "LUFS
// Scale Type", the others "Peak/RMS Scale Type"; K-system is non-linear.
TEST_F(VarnelIOLevelMeter, ScaleLimitsAndMappingFollowTheParameters) {
  const struct {
    IOLevelMeter::MeterKind kind;
    unsigned peakScale, lufsScale, kSystem, targetType;
    float top, bottom;
  } cases[] = {
      {IOLevelMeter::Peak, 0, 3, 1, 1, 0.0f, -60.0f},
      {IOLevelMeter::KSystem, 0, 0, 1, 0, 14.0f, -400.0f},
      {IOLevelMeter::Momentary, 0, 3, 1, 1, 9.0f, -18.0f},
      {IOLevelMeter::ShortTerm, 1, 3, 1, 0, -14.0f, -41.0f},
      {IOLevelMeter::Integrated, 0, 4, 1, 1, 18.0f, -36.0f},
      {IOLevelMeter::Momentary, 0, 0, 1, 1, 20.0f, -60.0f},
  };
  for (const auto& c : cases) {
    level.SetEnum(Level::kPeakRMSScaleType, c.peakScale);
    level.SetEnum(Level::kLUFSScaleType, c.lufsScale);
    level.SetEnum(Level::kKSystemScaleType, c.kSystem);
    level.SetEnum(Level::kLUFSTargetType, c.targetType);
    IOLevelMeter* m = meter(c.kind, 40, 208);
    SCOPED_TRACE(testing::Message() << "kind " << c.kind);
    EXPECT_EQ(c.top, m->scaleTop());
    EXPECT_EQ(c.bottom, m->scaleBottom());
    const int n = 200;
    EXPECT_EQ(n, m->positionOfLevel(LevelMeterScale::amplitude(c.top)));
    if (c.kind == IOLevelMeter::KSystem)
      EXPECT_EQ(0, m->positionOfLevel(0.0f));
    else
      EXPECT_EQ(0, m->positionOfLevel(LevelMeterScale::amplitude(c.bottom)));
    drop(m);
  }

  // A change of the scale type reaches a meter that exists.
  level.SetEnum(Level::kLUFSTargetType, 1);
  level.SetEnum(Level::kLUFSScaleType, 3);
  IOLevelMeter* m = meter(IOLevelMeter::Momentary, 40, 208);
  EXPECT_EQ(9.0f, m->scaleTop());
  level.SetEnum(Level::kLUFSScaleType, 4);
  EXPECT_EQ(18.0f, m->scaleTop());
  EXPECT_EQ(200, m->positionOfLevel(LevelMeterScale::amplitude(18.0f)));
  level.SetEnum(Level::kLUFSTargetType, 0);
  EXPECT_EQ(-5.0f, m->scaleTop());
  EXPECT_EQ(200, m->positionOfLevel(LevelMeterScale::amplitude(-5.0f)));
}

// Peak Target 0: green and yellow only, no line; -1 dB: red from -1 dB and
// a white line across each bar at the row of -1 dB.
TEST_F(VarnelIOLevelMeter, TargetSetsZonesAndTheTargetLine) {
  IOLevelMeter* m = meter(IOLevelMeter::Peak, 40, 110);
  const int h = 110;
  EXPECT_TRUE(m->getZones().warningRow.valid());
  EXPECT_FALSE(m->getZones().overRow.valid());
  for (unsigned c : m->colorColumn) EXPECT_EQ(0xFFu, (c >> 8) & 0xFF);  // green or yellow
  const golden::Pixels none = render(m, 0xFF000000u);

  level.SetFloat(Level::kPeakTarget, -1.0f);
  ASSERT_TRUE(m->getZones().overRow.valid());
  EXPECT_EQ(rowOf(m, LevelMeterScale::amplitude(-1.0f + 0.00000868f)), m->getZones().overRow.get());
  EXPECT_LT((m->colorColumn.back() >> 8) & 0xFF, 0xC0u);
  const int line = (h - 1) - rowOf(m, LevelMeterScale::amplitude(-1.0f));
  const golden::Pixels with = render(m, 0xFF000000u);
  for (unsigned b = 0; b < 2; ++b) {
    const int x = m->getBar(b).x + 2;
    // The unlit bar at alpha 1/16 brightened by white at alpha 128.
    EXPECT_GE(px(with, x, line) & 0xFF, 120u) << "bar " << b;
    EXPECT_LT(px(none, x, line) & 0xFF, 40u) << "bar " << b;
  }
  // No line in the gap between the bars.
  EXPECT_EQ(px(none, 19, line), px(with, 19, line));
}

// K-14 on a 200-row meter: green below the target, yellow up to 4 dB above
// it, red above that.
TEST_F(VarnelIOLevelMeter, KSystemZones) {
  level.SetEnum(Level::kKSystemScaleType, 1);
  IOLevelMeter* m = meter(IOLevelMeter::KSystem, 40, 207);
  const LevelMeterScale::Zones z = m->getZones();
  ASSERT_TRUE(z.warningRow.valid() && z.overRow.valid());
  EXPECT_EQ(m->positionOfLevel(1.0f), z.warningRow.get());
  EXPECT_EQ(m->positionOfLevel(LevelMeterScale::amplitude(4.0f)), z.overRow.get());
  const int r = (z.overRow.get() - z.warningRow.get()) / 2;
  EXPECT_EQ(0xFF00FF00u, m->colorColumn.at(size_t(z.warningRow.get() - r - 1)));
  EXPECT_EQ(0xFFFFFF00u, m->colorColumn.at(size_t(z.warningRow.get() + r)));
  EXPECT_EQ(0xFFFF0000u, m->colorColumn.at(size_t(z.overRow.get() + r)));
}

TEST_F(VarnelIOLevelMeter, LiveBarsReadoutsAndClipLamps) {
  IOLevelMeter* m = meter(IOLevelMeter::PeakRms, 40, 110);
  // Left at half scale, right clipping.
  feed([](unsigned c, uint64_t i) { return float((c ? 1.25 : 0.5) * std::sin(0.05 * double(i))); }, 9600);
  m->update();
  const auto& r = m->getReadouts();
  ASSERT_EQ(2u, r.size());
  EXPECT_EQ(rowOf(m, r[0].rms), m->getBar(0).lit);
  EXPECT_EQ(rowOf(m, r[0].peak), m->getBar(0).second);
  EXPECT_GT(m->getBar(0).second, m->getBar(0).lit);
  EXPECT_FALSE(m->getBar(0).clip);
  EXPECT_TRUE(m->getBar(1).clip);
  EXPECT_GT(m->getClipCount(1), 0u);
  EXPECT_EQ("-6.0", readout(0));
  EXPECT_EQ(IOReadoutPanel::ColorBlue, panel->readoutColorIndex(0));
  EXPECT_EQ("+1.9", readout(1));
  EXPECT_EQ(IOReadoutPanel::ColorRed, panel->readoutColorIndex(1));
  EXPECT_NE("", readout(12));
  EXPECT_NE("-Inf", readout(12));
  EXPECT_EQ("", readout(24));

  // The lamps: over colour on the clipping bar, the unlit colour elsewhere.
  const golden::Pixels p = render(m, 0xFF000000u);
  EXPECT_EQ(0xFF2E1E1Eu, px(p, 1, 2));
  EXPECT_EQ(0xFFFF0000u, px(p, m->getBar(1).x + m->getBar(1).width - 1, 2));

  // Without new data an update changes nothing; the clip stays lit.
  const UI::Varnel::LevelBar before = m->getBar(1);
  EXPECT_FALSE(m->setBarState(1, before.lit, before.second, before.hold, m->getRangeRowE(1), m->getRangeRowF(1),
                              before.clip, m->getClipCount(1)));
  m->update();
  EXPECT_TRUE(m->getBar(1).clip);
}

TEST_F(VarnelIOLevelMeter, ReadoutTextsColoursAndClipCounterTexts) {
  IOLevelMeter* m = meter(IOLevelMeter::Peak);
  const struct {
    float value;
    const char* text;
    unsigned peakColor;
  } numbers[] = {
      {-6.0206f, "-6.0", IOReadoutPanel::ColorBlue},
      {-3.84f, "-3.8", IOReadoutPanel::ColorYellow},  // the warning zone starts 3.84 dB below target 0
      {-3.9f, "-3.9", IOReadoutPanel::ColorBlue},
      {3.52f, "+3.5", IOReadoutPanel::ColorRed},
      {-125.0f, "-Inf", IOReadoutPanel::ColorBlue},
      {123.4f, "+123", IOReadoutPanel::ColorRed},
      {0.0f, "0.0", IOReadoutPanel::ColorYellow},
  };
  for (const auto& n : numbers) {
    m->updateReadouts(1, n.value, n.value, 0.0f);
    EXPECT_EQ(n.text, readout(13)) << n.value;
    EXPECT_EQ(n.text, readout(1)) << n.value;
    EXPECT_EQ(n.peakColor, panel->readoutColorIndex(1)) << n.value;
  }
  const struct {
    unsigned count;
    const char* text;
  } counts[] = {{0, ""}, {1, "1"}, {99, "99"}, {100, "..."}};
  for (const auto& c : counts) {
    m->setBarState(0, 3, 3, 3, 0, 0, true, c.count);
    EXPECT_EQ(c.text, m->getClipText(0)->getText().StdString());
  }

  // Loudness: blue up to the target, yellow above it, red with the highlight;
  // the range readout only on the integrated meter.
  level.SetFloat(Level::kLoudnessTarget, -23.0f);
  IOLevelMeter* momentary = meter(IOLevelMeter::Momentary);
  momentary->updateReadouts(0, -23.0f, -30.0f, 7.0f);
  EXPECT_EQ("-23.0", readout(24));
  EXPECT_EQ(IOReadoutPanel::ColorBlue, panel->readoutColorIndex(24));
  EXPECT_EQ("", readout(26));
  momentary->updateReadouts(0, -20.0f, -30.0f, 7.0f);
  EXPECT_EQ(IOReadoutPanel::ColorYellow, panel->readoutColorIndex(24));
  momentary->setHighlightOverTarget(true);
  momentary->updateReadouts(0, -20.0f, -30.0f, 7.0f);
  EXPECT_EQ(IOReadoutPanel::ColorRed, panel->readoutColorIndex(24));
  IOLevelMeter* integrated = meter(IOLevelMeter::Integrated);
  integrated->updateReadouts(0, -20.0f, -30.0f, 7.04f);
  EXPECT_EQ("7.0", readout(26));
  integrated->updateReadouts(0, -20.0f, -30.0f, 120.0f);
  EXPECT_EQ("120", readout(26));

  // A bar past the panel's six per side writes nothing into the other side.
  panel->setReadout(6, String("keep"), 0);
  panel->setReadout(18, String("keep"), 0);
  m->updateReadouts(6, -1.0f, -1.0f, 0.0f);
  EXPECT_EQ("keep", readout(6));
  EXPECT_EQ("keep", readout(18));
}

// Host idle and not kept live: no bars; the readouts show the maxima with
// "Max Peak" and "-Inf" with "Current"; the lamp follows the readout.
TEST_F(VarnelIOLevelMeter, IdleDisplay) {
  IOLevelMeter* m = meter(IOLevelMeter::Peak);
  feed(LevelTest::SineOn({0, 1}, 0.5, 1000, 48000), 9600);
  m->update();
  EXPECT_GT(m->getBar(0).lit, 0);
  plugin.processing = false;
  m->keepLiveWhenIdle = false;
  m->update();
  for (unsigned b = 0; b < 2; ++b) {
    EXPECT_EQ(-1, m->getBar(b).lit);
    EXPECT_EQ(-1, m->getBar(b).hold);
  }
  EXPECT_EQ("-6.0", readout(0));
  EXPECT_EQ("-6.0", readout(12));
  level.SetEnum(Level::kReadoutType, 1);
  m->update();
  EXPECT_EQ("-Inf", readout(0));
  EXPECT_EQ("-Inf", readout(12));
  // Kept live, the stored bars stay.
  m->keepLiveWhenIdle = true;
  feed(LevelTest::SineOn({0, 1}, 0.5, 1000, 48000), 4800);
  m->update();
  plugin.processing = false;
  m->update();
  EXPECT_GT(m->getBar(0).lit, 0);
}

// A click on a clip counter clears the lamps through the element; a copy the
// command took before the reset ran does not light them again.
TEST_F(VarnelIOLevelMeter, ClipCounterClickClearsTheLamps) {
  IOLevelMeter* m = meter(IOLevelMeter::Peak);
  const LevelTest::Source clipping = LevelTest::SineOn({0, 1}, 1.2, 1000, 48000);
  const LevelTest::Source quiet = LevelTest::SineOn({0, 1}, 0.1, 1000, 48000);
  feed(clipping, 4800);
  m->update();
  ASSERT_TRUE(m->getBar(0).clip);
  ASSERT_NE("", m->getClipText(0)->getText().StdString());

  // The click lands while the command holds a copy of the clipping block.
  level.Feed(quiet, 512, 512);
  level.element.UpdateUI();
  // One reset per channel, posted to the processing side.
  const size_t posted = level.host.posted.size();
  m->getClipText(1)->clicked();
  EXPECT_EQ(posted + 2, level.host.posted.size());
  m->update();
  for (unsigned b = 0; b < 2; ++b) EXPECT_FALSE(m->getBar(b).clip) << "bar " << b;
  for (int k = 0; k < 4; ++k) {
    level.Feed(quiet, 512, 512);
    level.element.UpdateUI();
    m->update();
    for (unsigned b = 0; b < 2; ++b) {
      EXPECT_FALSE(m->getBar(b).clip) << "bar " << b << ", pass " << k;
      EXPECT_EQ("", m->getClipText(b)->getText().StdString());
    }
  }
  // A new clip lights the lamp again.
  feed(clipping, 4800);
  m->update();
  m->update();
  EXPECT_TRUE(m->getBar(0).clip);
}

// The meter shows what the command delivered at its last dataReady, never
// records the processing side wrote after the pump posted the command again.
TEST_F(VarnelIOLevelMeter, ShowsOnlyDeliveredReadouts) {
  IOLevelMeter* m = meter(IOLevelMeter::Peak);
  feed(LevelTest::SineOn({0, 1}, 0.5, 1000, 48000), 4800);  // delivered; the command is posted again
  const float delivered = level.command->GetReadouts()[0].peak;
  level.Feed(LevelTest::SineOn({0, 1}, 1.2, 1000, 48000), 512, 512);
  level.element.UpdateUI();
  level.element.Process(0, nullptr);  // the command copies the clipping block, not yet handed back
  m->update();
  EXPECT_EQ(rowOf(m, delivered), m->getBar(0).lit);
  EXPECT_FALSE(m->getBar(0).clip);
  level.element.UpdateUI();
  m->update();
  EXPECT_TRUE(m->getBar(0).clip);
  EXPECT_GT(m->getBar(0).lit, rowOf(m, delivered));
}

// A meter destroyed while its command is on the processing side leaves the
// command's pending flag to that side (only cancelling it); the element's
// next UI pass ends the command.
TEST_F(VarnelIOLevelMeter, DestroyedMeterCancelsItsCommandWithoutTouchingTheProcessingSide) {
  IOLevelMeter* m = meter(IOLevelMeter::Peak);
  ::DSP::DSPCommand* command = m->getCommand();
  ASSERT_NE(nullptr, command);  // posted while the host processes: waiting in the processing FIFO
  drop(m);
  EXPECT_TRUE(command->IsPending()) << "the UI wrote the processing side's pending flag";
  EXPECT_TRUE(command->IsCancelled());
  pump();
  EXPECT_NE(level.host.completed.end(), std::find(level.host.completed.begin(), level.host.completed.end(), command))
      << "the command was not ended";
}

// The readout panel's reset of a side resets that stream's peaks and holds
// through the element; the clip lamps are left alone.
TEST_F(VarnelIOLevelMeter, ReadoutResetRequestResetsTheSide) {
  IOLevelMeter* m = meter(IOLevelMeter::Peak);
  feed(LevelTest::SineOn({0, 1}, 0.5, 1000, 48000), 4800);
  feed(LevelTest::SineOn({0, 1}, 0.05, 1000, 48000), 4800);
  m->update();
  EXPECT_EQ("-6.0", readout(0));
  panel->resetRequested(1);  // the other side
  pump();
  m->update();
  EXPECT_EQ("-6.0", readout(0));
  EXPECT_GT(m->getReadouts()[0].maxPeak, 0.49f);
  const size_t posted = level.host.posted.size();
  panel->resetRequested(0);
  EXPECT_EQ(posted + 2, level.host.posted.size());
  feed(LevelTest::SineOn({0, 1}, 0.05, 1000, 48000), 960);
  m->update();
  // The maximum restarts from the falling current peak.
  const float maxPeak = m->getReadouts()[0].maxPeak;
  EXPECT_LT(maxPeak, 0.45f);
  EXPECT_NE("-6.0", readout(0));
}

// A full reset: lamps off, readouts cleared on the processing side, the idle
// display once while the host is idle, the remembered value zero.
TEST_F(VarnelIOLevelMeter, FullResetClearsEverything) {
  plugin.store.floats[IOLevelMeter::kRememberedIntegratedKey] = 0.1f;
  IOLevelMeter* m = meter(IOLevelMeter::Integrated, 40, 110, true);
  feed(LevelTest::SineOn({0, 1}, 1.2, 1000, 48000), 48000);
  m->update();
  EXPECT_TRUE(m->getRememberedIntegrated().valid());
  EXPECT_GT(m->getRememberedIntegrated().get(), 0.2f);
  level.host.processing = false;
  plugin.processing = false;
  const size_t posted = level.host.posted.size();
  m->reset();
  EXPECT_EQ(posted + 1, level.host.posted.size());
  EXPECT_EQ(0.0f, m->getRememberedIntegrated().get());
  // Idle display although kept live: no bar.
  EXPECT_EQ(-1, m->getBar(0).lit);
  pump();
  m->update();
  const auto& r = m->getReadouts();
  EXPECT_EQ(0.0f, r[0].maxPeak);
  EXPECT_FALSE(r[0].clip);
  EXPECT_EQ("-Inf", readout(24));
  EXPECT_EQ("-Inf", readout(0));
  drop(m);
  EXPECT_EQ(0.0f, plugin.store.floats[IOLevelMeter::kRememberedIntegratedKey]);
}

// The integrated meter shows the value of the previous instance while its
// readout has none, and keeps the newest measured one for the next.
TEST_F(VarnelIOLevelMeter, RemembersTheIntegratedLoudness) {
  plugin.store.floats[IOLevelMeter::kRememberedIntegratedKey] = 0.1f;  // -20 LUFS
  IOLevelMeter* m = meter(IOLevelMeter::Integrated, 40, 110, true);
  m->update();
  EXPECT_EQ("-20.0", readout(24));
  IOLevelMeter* plain = meter(IOLevelMeter::Integrated, 40, 110, false);
  plain->update();
  EXPECT_EQ("-Inf", readout(24));
  drop(plain);
  EXPECT_EQ(0.1f, plugin.store.floats[IOLevelMeter::kRememberedIntegratedKey]);

  feed(LevelTest::SineOn({0}, 1.0, 1000, 48000), 96000);
  m->update();
  EXPECT_EQ("-3.0", readout(24));
  const float measured = m->getReadouts()[0].integrated;
  drop(m);
  EXPECT_FLOAT_EQ(measured, plugin.store.floats[IOLevelMeter::kRememberedIntegratedKey]);
}

// The remembered value is kept in LUFS; with a relative target it reads in
// LU like the measured one, before and after the first delivery.
TEST_F(VarnelIOLevelMeter, RememberedIntegratedLoudnessReadsRelativeToTheTarget) {
  plugin.store.floats[IOLevelMeter::kRememberedIntegratedKey] = 0.1f;  // -20 LUFS
  level.SetFloat(Level::kLoudnessTarget, -23.0f);
  level.SetEnum(Level::kLUFSTargetType, 1);
  IOLevelMeter* m = meter(IOLevelMeter::Integrated, 40, 110, true);
  m->update();
  EXPECT_EQ("+3.0", readout(24));
  pump();
  m->update();
  EXPECT_EQ("+3.0", readout(24));
  drop(m);
  EXPECT_EQ(0.1f, plugin.store.floats[IOLevelMeter::kRememberedIntegratedKey]) << "stored in LUFS";
}

// The integrated meter publishes the loudness range as rows from its top
// edge, shifted by the relative target, and reads the range in LU.
TEST_F(VarnelIOLevelMeter, IntegratedMeterPublishesTheRangeRows) {
  const int h = 110;
  for (unsigned relative = 0; relative < 2; ++relative) {
    level.SetEnum(Level::kLUFSTargetType, relative);
    level.SetFloat(Level::kLoudnessTarget, -23.0f);
    IOLevelMeter* m = meter(IOLevelMeter::Integrated, 40, h);
    if (relative == 0) {
      feed(LevelTest::SineOn({0, 1}, 0.05, 1000, 48000), 4 * 48000);
      feed(LevelTest::SineOn({0, 1}, 0.4, 1000, 48000), 4 * 48000);
    } else {
      feed(LevelTest::SineOn({0, 1}, 0.4, 1000, 48000), 4800);
    }
    m->update();
    const auto& r = m->getReadouts()[0];
    SCOPED_TRACE(relative ? "relative" : "absolute");
    ASSERT_GT(r.rangeHigh - r.rangeLow, 5.0f);
    const float shift = relative ? 23.0f : 0.0f;
    EXPECT_NEAR(relative ? std::pow(10.0f, 23.0f / 20.0f) : 1.0f, r.targetFactor, 1e-3f);
    const int low = rowOf(m, LevelMeterScale::amplitude(r.rangeLow + shift));
    const int high = rowOf(m, LevelMeterScale::amplitude(r.rangeHigh + shift));
    EXPECT_EQ(low, m->getRangeRowE(0));
    EXPECT_EQ(high, m->getRangeRowF(0));
    EXPECT_EQ((h - 1) - low, m->loudnessRangeLowRow);
    EXPECT_EQ((h - 1) - high, m->loudnessRangeHighRow);
    EXPECT_LT(m->loudnessRangeHighRow, m->loudnessRangeLowRow);
    char range[16];
    std::snprintf(range, sizeof range, "%.1f", double(r.rangeHigh - r.rangeLow));
    EXPECT_EQ(range, readout(26));
    drop(m);
  }
}

// A meter switched to a loudness kind takes the loudness scale and draws one
// full-width bar with its maximum marker, without clip lamps.
TEST_F(VarnelIOLevelMeter, LoudnessKindDrawsOneFullWidthBar) {
  level.SetEnum(Level::kLUFSTargetType, 1);
  level.SetEnum(Level::kLUFSScaleType, 3);
  IOLevelMeter* m = meter(IOLevelMeter::Peak, 40, 110);
  EXPECT_EQ(0.0f, m->scaleTop());
  m->setMeterKind(IOLevelMeter::Momentary);
  EXPECT_EQ(9.0f, m->scaleTop());
  m->setBarState(0, 50, 80, 80, 0, 0, true, 0);
  const golden::Pixels p = render(m, 0xFF000000u);
  const int lit = 109 - 20, marker = 7 + (102 - 80);
  for (int x : {0, 19, 39}) {
    EXPECT_EQ(0xFFu, (px(p, x, lit) >> 8) & 0xFF) << x;           // lit, across the gap too
    EXPECT_EQ(0xFFFF0000u, px(p, x, marker)) << x;                // the maximum marker, in the over zone
    EXPECT_LT((px(p, x, marker - 3) >> 16) & 0xFF, 0x20u) << x;   // unlit above it
    EXPECT_EQ(0xFF000000u, px(p, x, 2)) << x;                     // no lamp
  }
}

// Colour overrides replace the base and the over colour of the gradient and
// the lit lamp; unset restores the defaults.
TEST_F(VarnelIOLevelMeter, ZoneColourOverrides) {
  level.SetFloat(Level::kPeakTarget, -6.0f);
  IOLevelMeter* m = meter(IOLevelMeter::Peak);
  m->setZoneBaseColor(0xFF0000FFu);
  m->setZoneOverColor(0xFFFF00FFu);
  EXPECT_EQ(0xFF0000FFu, m->colorColumn.front());
  EXPECT_EQ(0xFFFF00FFu, m->colorColumn.back());
  m->setBarState(0, 10, 10, 10, 0, 0, true, 0);
  EXPECT_EQ(0xFFFF00FFu, px(render(m, 0xFF000000u), 1, 2));
  m->setZoneBaseColor(checked_value<unsigned int>());
  m->setZoneOverColor(checked_value<unsigned int>());
  EXPECT_EQ(0xFF00FF00u, m->colorColumn.front());
  EXPECT_EQ(0xFFFF0000u, m->colorColumn.back());
  EXPECT_EQ(0xFFFF0000u, px(render(m, 0xFF000000u), 1, 2));
}

// A stereo peak-with-RMS meter at target -6 dB with stripes: RMS solid,
// peak translucent, holds, one lit lamp, the target line.
TEST_F(VarnelIOLevelMeter, PeakRmsMeterLooksRight) {
  level.SetEnum(Level::kPeakRMSScaleType, 0);
  level.SetFloat(Level::kPeakTarget, -6.0f);
  IOLevelMeter* m = meter(IOLevelMeter::PeakRms, 24, 70);
  m->stripesEnabled = true;
  m->stripeColor = 0x80000000u;
  m->setBarState(0, 30, 45, 55, 0, 0, false, 0);
  m->setBarState(1, 20, 58, 60, 0, 0, true, 0);
  EXPECT_TRUE(matchesGolden(render(m, 0xFF000000u), "varnel-level-meter-peak-rms"));
}

TEST_F(VarnelIOLevelMeter, DisabledMeterDrawsNothing) {
  IOLevelMeter* m = meter(IOLevelMeter::Peak);
  m->setBarState(0, 40, 40, 60, 0, 0, true, 5);
  const golden::Pixels on = render(m, 0xFF000000u);
  EXPECT_NE(0xFF000000u, px(on, 1, 2));
  level.Set(Level::kEnable, false);
  const golden::Pixels off = render(m, 0xFF000000u);
  for (int y = 0; y < off.height; ++y)
    for (int x = 0; x < off.width; ++x) ASSERT_EQ(0xFF000000u, px(off, x, y)) << x << ", " << y;
}

// The meter's update, resets and clip clicks between blocks make no heap
// call on the processing thread.
TEST_F(VarnelIOLevelMeter, NoHeapCallOnTheProcessingThread) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  TestSupport::TestElementHost host(String("MeterRealTime"), 4096);
  host.forceProcessing = true;
  Level e(&host, 1, String("Input/Output Level"), 2, false, 48000.0f, -24.0f, 6, false, checked_value<bool>(true),
          checked_value<bool>(true), checked_value<bool>(true), checked_value<bool>(true));
  auto* m = new IOLevelMeter(frame, root, "Meter", &plugin, IOLevelMeter::PeakRms, &e, panel, 0, 2, false, false);
  m->setBounds(0, 0, 40, 110);
  m->layoutChildren();
  std::vector<float> l(4096), r(4096);
  float* ptrs[2] = {l.data(), r.data()};
  TestSupport::ProcessingThread audio;
  const unsigned sizes[] = {1, 64, 1000, 4096, 17, 512};
  uint64_t position = 0;
  for (unsigned step = 0; step < 60; ++step) {
    const unsigned n = sizes[step % 6];
    for (unsigned i = 0; i < n; ++i) l[i] = r[i] = float(1.1 * std::sin(0.03 * double(position + i)));
    position += n;
    const unsigned calls = audio.Run([&]() { host.ProcessBlock(e, n, ptrs); });
    ASSERT_EQ(0u, calls) << "step " << step;
    e.UpdateUI();
    m->update();
    switch (step % 5) {
      case 1:
        m->onClipTextClicked();
        break;
      case 2:
        m->onReadoutResetRequested(0);
        break;
      case 3:
        m->reset();
        break;
      default:
        break;
    }
  }
  EXPECT_GT(m->getBar(0).lit, 0);
  delete m;
  audio.Run([&]() { host.ProcessBlock(e, 0, nullptr); });
  e.UpdateUI();
}

// The processing thread runs without pause while the UI thread updates the
// meter, resets it and clicks its clip counters: no heap call there, and no
// block finds the processing mutex held by the UI side.
TEST_F(VarnelIOLevelMeter, ProcessingThreadNeverWaitsForTheMeter) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  TestSupport::TestElementHost host(String("MeterRace"), 1024);
  Level e(&host, 1, String("Input/Output Level"), 2, false, 48000.0f, -24.0f, 6, false, checked_value<bool>(true),
          checked_value<bool>(true), checked_value<bool>(true), checked_value<bool>(true));
  auto* m = new IOLevelMeter(frame, root, "Meter", &plugin, IOLevelMeter::PeakRms, &e, panel, 0, 2, false, false);
  m->setBounds(0, 0, 40, 110);
  m->layoutChildren();

  std::atomic<bool> stop{false};
  std::atomic<unsigned> blocks{0}, heapCalls{0}, refused{0};
  std::thread audio([&]() {
    std::vector<float> l(1024), r(1024);
    float* ptrs[2] = {l.data(), r.data()};
    uint64_t position = 0;
    for (unsigned k = 0; !stop.load(); ++k) {
      const unsigned n = 1 + (k * 97) % 1024;
      for (unsigned i = 0; i < n; ++i) l[i] = r[i] = float(1.05 * std::sin(0.03 * double(position + i)));
      position += n;
      TestSupport::HeapCounter::Begin();
      const bool ran = host.TryProcessBlock(e, n, ptrs);
      heapCalls += TestSupport::HeapCounter::End();
      if (!ran) ++refused;
      ++blocks;
    }
  });
  // The host counts as processing once a block ran.
  while (blocks.load() < 10) std::this_thread::yield();
  unsigned shown = 0;
  for (unsigned step = 0; step < 2000 || blocks.load() < 2000; ++step) {
    e.UpdateUI();
    m->update();
    if (m->getBar(0).second > 0) ++shown;
    switch (step % 20) {
      case 3:
        m->onClipTextClicked();
        break;
      case 9:
        m->onReadoutResetRequested(step % 40 == 9 ? 0 : 1);
        break;
      case 15:
        m->reset();
        break;
      default:
        break;
    }
  }
  stop = true;
  audio.join();
  EXPECT_EQ(0u, heapCalls.load());
  EXPECT_EQ(0u, refused.load());
  EXPECT_GT(shown, 100u);
  delete m;
  host.ProcessBlock(e, 0, nullptr);
  e.UpdateUI();
}

}  // namespace
