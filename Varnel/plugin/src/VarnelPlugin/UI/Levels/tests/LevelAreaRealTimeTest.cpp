// The level area over a level element that runs on a processing thread of its
// own, in blocks of 1 to 4096 frames, while the UI side refreshes, draws,
// resets, pauses, changes targets, scales and channel order, resizes and
// makes the area again: the processing side makes no heap call and takes no
// waiting lock, and the measurement still reaches the bars.

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/LevelMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Varnel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/LevelArea.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/MultiLevelMeter.h"
#include "controller/Param.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/LockCounter.h"
#include "tests/support/ProcessingThread.h"
#include "tests/support/TestElementHost.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using Ormelin::DSP::Meter::Level::Level;
using UI::Varnel::LevelArea;

class VarnelLevelAreaRealTime : public widget_test::WidgetFixture {
 protected:
  VarnelLevelAreaRealTime() {
    useTestFonts();
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
  }
  // Aims at the window's centre but sends the press and release through the frame, so the button
  // must have been laid out and be reachable there for the click to count.
  void click(UI::Window* w) {
    const UI::Point p = w->getAbsolutePosition() + UI::Point(w->getWidth() / 2, w->getHeight() / 2);
    frame->handleMouseEvent(UI::MouseLeftDown, p, UI::EventFlagButton, 0);
    frame->handleMouseEvent(UI::MouseLeftUp, p, UI::EventFlagButton, 0);
  }
};

TEST_F(VarnelLevelAreaRealTime, NoHeapCallOrWaitingLockOnTheProcessingThread) {
  // Without working counters the zero counts below would pass without proving anything.
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  ASSERT_TRUE(TestSupport::LockCounter::Active());
  const struct {
    ::DSP::ChannelConfig config;
    unsigned channels;
  } layouts[] = {{::DSP::kChannelConfigStereo, 2}, {::DSP::ChannelConfig(6), 6}};
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.channels);
    // The host comes first and the processing thread later in this scope. Locals are destroyed in
    // reverse, so the thread ends before the elements it processes, and those before their host.
    TestSupport::TestElementHost host(String("Level area real time"), 4096);
    host.forceProcessing = true;
    DSP::Varnel::Varnel global(&host, layout.config, 48000.0f);
    Level level(&host, layout.config, String("Input/Output Level"), 2, false, 48000.0f, -24.0f, 6, false,
                checked_value<bool>(true), checked_value<bool>(true), checked_value<bool>(true),
                checked_value<bool>(true));
    Controller::ControllerSet& globals = *global.GetControllerSet();
    Controller::ControllerSet& levels = *level.GetControllerSet();
    auto* area = new LevelArea(frame, root, String("Hud Level"), &global, &level);
    area->setBounds(0, 0, 500, 300);

    // 4096 frames match the largest entry in sizes; a larger entry would write past the end.
    std::vector<std::vector<float>> buffers(layout.channels, std::vector<float>(4096));
    std::vector<float*> ptrs(layout.channels);
    for (unsigned c = 0; c < layout.channels; ++c) ptrs[c] = buffers[c].data();
    TestSupport::ProcessingThread audio;
    // Neighbouring blocks differ widely in length, down to a single frame, so the work can't rely
    // on a steady block size.
    const unsigned sizes[] = {1, 64, 4096, 512, 1000, 17, 2048, 4096, 3, 480};
    uint64_t position = 0;
    for (unsigned step = 0; step < 200; ++step) {
      const unsigned n = sizes[step % 10];
      // position carries the phase across blocks, so the sines have no jump at block edges. Each
      // channel has its own pitch and level, up to 0.3 + 0.1 * 5 = 0.8 for the sixth.
      for (unsigned c = 0; c < layout.channels; ++c)
        for (unsigned i = 0; i < n; ++i)
          buffers[c][i] = float((0.3 + 0.1 * c) * std::sin(0.02 * double(c + 1) * double(position + i)));
      position += n;
      unsigned heapCalls = 0, blocking = 0;
      bool processed = false;
      // The lock count is opened and closed inside the call, so it covers the block alone. Both
      // results are checked after Run has returned, outside the counted section.
      heapCalls = audio.Run([&]() {
        TestSupport::LockCounter::Begin();
        processed = host.TryProcessBlock(level, n, ptrs.data());
        blocking = TestSupport::LockCounter::End().blocking;
      });
      // A block that was turned away would also count zero calls, so it has to be ruled out first.
      ASSERT_TRUE(processed);
      ASSERT_EQ(heapCalls, 0u) << "step " << step << ", " << n << " frames";
      ASSERT_EQ(blocking, 0u) << "step " << step << ", " << n << " frames";

      // The UI side between blocks, as the main window's idle step would.
      area->refreshMeter();
      // Each action comes round every 20 steps, ten times in 200, and changes its value between
      // rounds.
      switch (step % 20) {
        case 2: click(area->getResetButton()); break;
        // Steps 4, 44, 84 and so on pause, steps 24, 64 and so on continue, so blocks are
        // processed for 20 steps in each state.
        case 4: globals.getBoolController(String("Level Pause"))->set(step % 40 < 20); break;
        case 6: globals.getBoolController(String("Level Manual Reset Only"))->set(step % 40 < 20); break;
        // Stays between -16 and -24: step 8 gives -24, step 28 gives -17.
        case 8: levels.getFloatController(String("Loudness Target"))->set(-16.0f - float(step % 9)); break;
        case 10: levels.getFloatController(String("Peak Target"))->set(-float(step % 7)); break;
        case 12: globals.getEnumController(String("Level Type"))->set((step / 20) % 2); break;
        case 13: levels.getEnumController(String("LUFS Scale Type"))->set((step / 20) % 5); break;
        case 14: levels.getEnumController(String("LUFS Target Type"))->set((step / 40) % 2); break;
        case 15: globals.getEnumController(String("5.1 Display Surround Format"))->set((step / 20) % 3); break;
        // Step 16 gives 396 by 255, step 196 gives 576 by 335.
        case 16: area->setBounds(0, 0, 380 + int(step % 300), 239 + int(step % 100)); break;
        case 17: area->getMeter()->resetMeters(); break;
        case 19:
          // True at steps 19, 79, 139 and 199. The old area goes before the new one attaches to
          // the same elements, which keep running throughout.
          if (step % 60 == 19) {
            delete area;
            area = new LevelArea(frame, root, String("Hud Level"), &global, &level);
            area->setBounds(0, 0, 500, 300);
          }
          break;
        default: break;
      }
      if (step % 5 == 0) render(area, 0xFF000000u);
    }
    // Unpaused, the last blocks reached the channel bars.
    globals.getBoolController(String("Level Pause"))->set(false);
    // Eight blocks of 480 frames are 80 ms at 48 kHz, with the same half-scale sine in every
    // channel. The refresh after each block carries the measurement to the bars.
    for (unsigned k = 0; k < 8; ++k) {
      for (unsigned c = 0; c < layout.channels; ++c)
        for (unsigned i = 0; i < 480; ++i) buffers[c][i] = float(0.5 * std::sin(0.05 * double(position + i)));
      position += 480;
      ASSERT_EQ(audio.Run([&]() { host.ProcessBlock(level, 480, ptrs.data()); }), 0u);
      area->refreshMeter();
    }
    EXPECT_GT(area->getMeter()->levelMeter(0)->getBar(0).lit, 0);
    // The area must go while global and level, which it was given pointers to, still exist.
    delete area;
    // One more call after the area is gone: the element has to cope without it, and with zero
    // frames it must not touch the null channel list.
    audio.Run([&]() { host.ProcessBlock(level, 0, nullptr); });
  }
}

}  // namespace
