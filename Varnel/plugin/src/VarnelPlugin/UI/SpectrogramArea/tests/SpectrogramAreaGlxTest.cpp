// One frame of the spectrogram area's 2D spectrogram on a GLX child window
// of an X11 host window (Xvfb), read back from the server.

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Varnel.h"
#include "Varnel/plugin/src/VarnelPlugin/Entry/tests/MeteringTestSupport.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/SpectrogramArea/SpectrogramArea.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/KeepGlDriversLoaded.h"
#include "ui/cocoa/GLSurface.h"
#include "ui/cocoa/PlatformHostWindow.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/cocoa/tests/XvfbServer.h"
#include "ui/cocoa/x11/X11Platform.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/UIClock.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Result = Ormelin::DSP::Meter::StreamingSpectrogram::StreamingSpectrogramMeterResult;
using UI::Rect;

using TestSupport::keepGlDriversLoaded;

// A private Xvfb server carries the whole path: the X11 platform becomes the platform support, the
// area renders into a GLX child of the host window, and a second connection, user, reads that
// child back for the golden comparison. The inner scope ends before the display is closed, so the
// windows and the plugin instance go while the X11 platform is still installed.
TEST(SpectrogramAreaGlx, OneFrameOnAGlxChildMatchesItsGolden) {
  ASSERT_FALSE(xvfb_test::XvfbServer::program().empty()) << "Xvfb is not installed (scripts/install-deps)";
  Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
  xvfb_test::XvfbServer server;
  ASSERT_TRUE(server.isRunning());
  UI::Native::X11PlatformSupport* platform = UI::Native::X11PlatformSupport::open(server.display().c_str());
  ASSERT_NE(platform, nullptr);
  UI::Native::setPlatformSupport(platform);
  Display* user = XOpenDisplay(server.display().c_str());
  ASSERT_NE(user, nullptr);
  {
    UI::ManualUIClock clock(5000);
    MeteringTest::Instance instance;
    auto& set = instance.set();
    // A stored 1 would make the area open with its failure warning and no spectrogram, so the flag
    // is cleared before the area is built.
    instance.plugin().GetPreferences().SetInt(String("OpenGLFailed"), 0);
    set.GetState()->SetBoolParam(DSP::kUIThread, DSP::HudState::HudState::kSpectrogramIs2D, true);
    auto canvas = std::make_unique<UI::Canvas>("GlxTest", 0, 0, "", "UI/Layout");
    auto host = std::make_unique<UI::Native::PlatformHostWindow>(canvas.get(), "GLX Test", nullptr, nullptr);
    // Rect takes left, right, top and bottom with inclusive edges: 100 to 300 and 100 to 198 give
    // 201 by 99, the size root and area get below. In 2D the rulers take 41 columns and 19 rows,
    // which leaves the 160 by 80 of the golden.
    host->open(nullptr, nullptr, "GLX Test", Rect(100, 300, 100, 198), false, true, UI::Native::HostWindowStyle(),
               false);
    UI::Frame* frame = host->getFrame();
    frame->setDrawEnabled(true);
    auto* root = new UI::Window(frame, nullptr, "Root");
    root->setBounds(0, 0, 201, 99);
    auto* area = new UI::SpectrogramArea(frame, root, String("Hud Spectrogram"), set.GetGlobal(), set.GetSpectrogram(),
                                         set.GetState());
    area->setBounds(0, 0, 201, 99);
    frame->invalidateRect(Rect(0, 200, 0, 98), true);
    UI::ScrollingSpectrogram* s = area->getSpectrogram();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(platform->pumpUntil([s] { return s->hasRenderer(); }, 5000)) << "no renderer on the GLX view";
    ASSERT_NE(s->getView(), nullptr);
    ASSERT_NE(s->getView()->getSurface(), nullptr) << "Xvfb offers GLX visuals: the view should not be off screen";
    EXPECT_EQ(s->getRect(), Rect(0, 159, 0, 79));

    // A rising line: the loud bin moves up one step per column.
    std::vector<Result> results(40);
    // batch points into results, which already has its full size; growing results later would
    // leave these pointers dangling.
    std::vector<Result*> batch;
    // Column k is loud in bins 20k to 20k + 39: 0 to 39 for the first, 780 to 819 for the last,
    // well inside the 2049. Positions step by samplesPerColumn, so the 40 columns join without a
    // gap.
    for (size_t k = 0; k < results.size(); ++k) {
      Result& r = results[k];
      r.column.assign(2049, -100.0f);
      for (size_t b = 0; b < 2049; ++b)
        if (b >= 20 * k && b < 20 * k + 40) r.column[b] = -25.0f;
      r.position = int64_t(k) * 1024;
      r.positionValid = true;
      r.samplesPerColumn = 1024;
      batch.push_back(&r);
    }
    s->onResults(set.GetSpectrogram(), batch);
    area->onTick();
    s->setFrozen(true);
    clock.advance(16);
    area->onTick();
    EXPECT_FALSE(area->hasFailed());
    EXPECT_EQ(instance.plugin().GetPreferences().GetInt(String("OpenGLFailed"), -1), 0) << "a good frame";

    // Drawing and read-back use different connections, and X keeps request order only within one.
    // XSync waits until the server has processed the platform's requests; the false predicate then
    // keeps the pump going for its whole timeout.
    XSync(platform->getDisplay(), False);
    platform->pumpUntil([] { return false; }, 50);
    const ::Window child = s->getView()->getSurface()->getHandle();
    XImage* image = XGetImage(user, child, 0, 0, 160, 80, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    golden::Pixels pixels;
    pixels.width = 160;
    pixels.height = 80;
    // The colour is in the low 24 bits, so the top byte is replaced by an opaque alpha: 0x00123456
    // becomes 0xFF123456.
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 160; ++x) pixels.argb.push_back(0xFF000000u | uint32_t(XGetPixel(image, x, y) & 0xFFFFFF));
    XDestroyImage(image);
    EXPECT_TRUE(golden::matchesGolden(std::string(TAVRO_TEST_DATA_DIR) + "/golden/spectrogram-area-glx-160x80.png",
                                      TAVRO_GOLDEN_OUTPUT_DIR, pixels, 2));
    keepGlDriversLoaded();
    // Teardown runs against construction: root while its frame exists, then the host built on the
    // canvas, then the canvas.
    delete root;
    host.reset();
    canvas.reset();
  }
  XCloseDisplay(user);
  // Read after the teardown, so X errors raised while the windows close count too.
  EXPECT_EQ(platform->getErrorCount(), 0);
  UI::Native::setPlatformSupport(new UI::Native::HeadlessPlatformSupport());
}

}  // namespace
