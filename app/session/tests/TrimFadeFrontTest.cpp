// The overlay over the application's own parameters and history: the engine
// front's trims and fades and the "Fade In Out" element of the application's
// DSP set, published to the canvas as the main window publishes them, and the
// application's history window.
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>

#include <filesystem>

#include "PluginCore/UI/Model/AppHistoryDelegate.h"
#include "TsBase/Util/ResourceManager.h"
#include "app-frame/TaskMaster.h"
#include "app/clips/TavroClipController.h"
#include "app/engine/AudioEngine.h"
#include "app/engine/EngineHistoryTrim.h"
#include "app/engine/TavroDSP.h"
#include "app/session/TrimFadeNode.h"
#include "app/session/TrimFadeOverlay.h"
#include "app/session/tests/TrimFadeTestSupport.h"
#include "dsp/chain/AutoDSPSet.h"
#include "ui/panels/history/HistoryAdaptor.h"
#include "ui/panels/history/TavroAppHistoryWindow.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

// A range whose max lies below its min, such as (1, 0), stands for no fade.
typedef value_range<long long> SampleRange;

// Builds the front on the application's DSP set, binds an overlay and a history window to it, and
// drives them with frame mouse events. The objects refer to one another by raw pointer, so the
// destructor takes them down in a fixed order instead of leaving it to the members.
class OverTheFront : public widget_test::WidgetFixture {
 protected:
  OverTheFront() : audio(44100.0f), scale(String("Time"), 0, 0, false) {
    Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
    // The manager is a singleton shared by the fixtures of one process, so the load is skipped
    // once it counts as loaded.
    if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
    useTestFonts();
    master.setRunSynchronously();
    dsp.reset(new TavroApp::TavroDSP(String("DSP/DSPSet.xml"), DSP::kChannelConfigStereo,
                                     TavroApp::TavroDSP::DSPSetFactory(), TavroApp::TavroDSP::HubFactory(), 44100.0f));
    front.reset(new AudioEngine::AudioEngine(dsp->getElementHost(), dsp->getDSPSet().get(), &master,
                                             DSP::kChannelConfigStereo, boost::function<void()>()));
    // This nesting gives the key paths below their shape: "controller" is found on the canvas,
    // "TrimsAndFades" in this map, and the last part, such as "TrimStartSample", in the front's
    // own map.
    controller[String("TrimsAndFades")] = static_cast<Controller::KeyValueCoding*>(&front->getKeyValueCodingMap());
    canvas->registerKeyValueObject(String("controller"), static_cast<Controller::KeyValueCoding*>(&controller));
    // The DSP set is registered directly, so in "dsp.Fade In Out.Fade In Type" the dots separate
    // the keys and the spaces belong to the element and parameter names.
    canvas->registerKeyValueObject(String("dsp"), static_cast<Controller::KeyValueCoding*>(dsp->getDSPSet().get()));
    char pattern[] = "/tmp/trim-front-test-XXXXXX";
    // mkdtemp rewrites the pattern in place and returns null on failure. The folder then stays
    // empty, which the destructor checks before it removes anything.
    if (::mkdtemp(pattern)) folder = pattern;
    delegate.reset(
        new Util::AppHistoryDelegate(dsp->getDSPSet().get(), Util::FolderPath(String((folder + "/").c_str()))));
    trim.reset(new AudioEngine::EngineHistoryTrim(front.get()));
    delegate->SetTrim(trim.get());
    history.reset(new UI::TavroAppHistoryWindow(frame, root, delegate.get(), &adaptor));
    history->setBounds(0, 160, 370, 120);
    // The menu gets no parent window, so deleting root does not free it; the destructor does so
    // itself.
    menu = new UI::Menu(frame, nullptr, String("Popup Menu"), UI::MenuStyle::Framed);
    frame->setActiveMenu(menu);

    // 2646000 samples over 360 columns make exactly 7350 samples a column, the number behind the
    // positions in both tests.
    const long long length = 60 * 44100;
    scale.setPixelLength(360);
    scale.setLength(static_cast<uint64_t>(length));
    scale.setViewRange(UI::TimeScale::SampleRange(0, static_cast<uint64_t>(length - 1)), true);
    // The trims start at the two ends of the track, so at first nothing is cropped. The last
    // sample is length - 1, because the range includes both ends.
    front->getTrimStartParam().setInOneGesture(0);
    front->getTrimEndParam().setInOneGesture(length - 1);
    waveform = new UI::Window(frame, root, String("Waveform"));
    waveform->setBounds(20, 50, 360, 100);
    overlay = new UI::TrimFadeOverlay(frame, root, String("Trim & Fade Overlay"), &audio, &scale, waveform,
                                      history.get());
    // The overlay covers the waveform exactly. Frame column x is therefore waveform column x - 20:
    // a mouse event at 200 falls on column 180.
    overlay->setBounds(20, 50, 360, 100);
    trim_test::TestImage("TrimTest/handle.png", 9, 9, 0xFFE0E0E0u);
    for (int i = 0; i < UI::TrimFadeOverlay::HandleCount; ++i)
      overlay->getHandle(static_cast<UI::TrimFadeOverlay::HandleIndex>(i))
          ->setProperty<String>(String("Image"), String("TrimTest/handle.png"));
    // A pair is a property of the overlay and the path of the parameter it binds to. The objects
    // at the head of the paths were registered above, before the paths are set.
    const char* const paths[][2] = {
        {"Trim Start Param KeyPath", "controller.TrimsAndFades.TrimStartSample"},
        {"Trim End Param KeyPath", "controller.TrimsAndFades.TrimEndSample"},
        {"Fade In Param KeyPath", "controller.TrimsAndFades.FadeInRange"},
        {"Fade Out Param KeyPath", "controller.TrimsAndFades.FadeOutRange"},
        {"Fade In Type Param KeyPath", "dsp.Fade In Out.Fade In Type"},
        {"Fade Out Type Param KeyPath", "dsp.Fade In Out.Fade Out Type"},
    };
    for (const auto& p : paths) overlay->setProperty<String>(String(p[0]), String(p[1]));
    overlay->OnLayoutLoaded();
  }
  ~OverTheFront() override {
    // The overlay goes first because it holds pointers to the history window, the scale and the
    // waveform. The history window follows, before the delegate it was built with and before root,
    // its parent, which would otherwise still have it as a child.
    delete overlay;
    history.reset();
    delegate.reset();
    delete root;
    root = nullptr;
    // The frame must let go of the menu before the menu is deleted, or it would keep a dangling
    // pointer.
    frame->setActiveMenu(nullptr);
    delete menu;
    // The canvas holds raw pointers to the DSP set and the controller map, so both names are
    // withdrawn while their objects still exist.
    canvas->unregisterKeyValueObject(String("dsp"));
    canvas->unregisterKeyValueObject(String("controller"));
    // The front was built from the element host, the DSP set and the task master, so it is
    // destroyed before the master shuts down and before the DSP goes.
    front.reset();
    master.shutdown();
    dsp.reset();
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
  // The history's rows after the first: the steps recorded here.
  std::vector<String> steps() const {
    // The rows are copied, so dropping the first leaves the list box alone. Steps come oldest
    // first, which lets the tests read the latest with back(). An empty list gives an empty
    // result.
    std::vector<String> rows = history->getListBox()->getItemTexts();
    if (!rows.empty()) rows.erase(rows.begin());
    return rows;
  }
  // The front's own entry, as it publishes it.
  template <typename P>
  P* published(const char* key) {
    // The pointer form of any_cast returns null for a missing entry or one of another type instead
    // of throwing, so a wrong P shows up as a null result.
    const boost::any value = front->getKeyValueCodingMap().getValueForKey(String(key));
    P* const* p = boost::any_cast<P*>(&value);
    return p ? *p : nullptr;
  }
  // Halving is in whole pixels: a 9 x 9 handle has its centre 4 pixels right of and below its
  // corner. The result is in frame coordinates, as mouse() expects.
  UI::Point centre(UI::TrimFadeOverlay::HandleIndex i) const {
    const UI::TrimFadeNode* h = overlay->getHandle(i);
    return h->getAbsolutePosition() + UI::Point(h->getWidth() / 2, h->getHeight() / 2);
  }

  Tasks::TaskMaster master;
  std::unique_ptr<TavroApp::TavroDSP> dsp;
  std::unique_ptr<AudioEngine::AudioEngine> front;
  std::unique_ptr<AudioEngine::EngineHistoryTrim> trim;
  Controller::KeyValueCodingMap controller;
  UI::AudioCanvas audio;
  UI::TimeScale scale;
  std::string folder;
  std::unique_ptr<Util::AppHistoryDelegate> delegate;
  UI::TavroHistoryAdaptor adaptor{nullptr};
  std::unique_ptr<UI::TavroAppHistoryWindow> history;
  UI::Menu* menu = nullptr;
  UI::Window* waveform = nullptr;
  UI::TrimFadeOverlay* overlay = nullptr;
};

// One test: the front opens its audio device, which takes a while here.
TEST_F(OverTheFront, ClicksDragsAndCurvesReachTheApplicationsParameters) {
  typedef Controller::Param<SampleRange> RangeParam;
  // Fatal if null, since the checks further down dereference the fade parameters.
  ASSERT_NE(nullptr, published<RangeParam>("FadeInRange")) << "the application's set has the fade element";
  EXPECT_EQ(&front->getTrimStartParam(), overlay->getTrimStartParam());
  EXPECT_EQ(&front->getTrimEndParam(), overlay->getTrimEndParam());
  EXPECT_EQ(published<RangeParam>("FadeInRange"), overlay->getFadeInParam());
  EXPECT_EQ(published<RangeParam>("FadeOutRange"), overlay->getFadeOutParam());
  ASSERT_NE(nullptr, overlay->getFadeInTypeParam());
  ASSERT_NE(nullptr, overlay->getFadeOutTypeParam());
  EXPECT_NE(overlay->getFadeInTypeParam(), overlay->getFadeOutTypeParam());
  // Index 3 is the curve the element starts with, which is why row 3 is expected to be the opaque
  // one in the menu below.
  EXPECT_EQ(String("Equal power"), overlay->getFadeInTypeParam()->getItemName(3));

  // 60 s at 44.1 kHz: a click on the fade-in end handle.
  const UI::Point c = centre(UI::TrimFadeOverlay::FadeInEnd);
  mouse(UI::MouseLeftDown, c.x, c.y);
  mouse(UI::MouseLeftUp, c.x, c.y);
  // The default fade is three seconds: 3 x 44100 = 132300.
  EXPECT_EQ(SampleRange(0, 132300), overlay->getFadeInParam()->get());
  ASSERT_TRUE(delegate) << folder;
  EXPECT_EQ(std::vector<String>{String("Fade-In Length Changed")}, steps()) << "one undo step";
  EXPECT_TRUE(overlay->getHandle(UI::TrimFadeOverlay::FadeInEnd)->isActive());

  // The right click inside the new fade-in sets the element's curve. The
  // element starts at "Equal power": that row is the opaque one.
  EXPECT_TRUE(mouse(UI::MouseRightDown, 25, 100));
  // The press at frame column 25 is waveform column 5, about sample 36750, well inside the fade
  // that ends at 132300.
  ASSERT_EQ(4u, menu->getItemCount());
  for (unsigned i = 0; i < 4; ++i) {
    UI::Window* row = menu->getItemWindow(i);
    ASSERT_NE(nullptr, row);
    const UI::Window* bits = row->findChild(row->getName() + String(" bits"));
    ASSERT_NE(nullptr, bits) << i;
    EXPECT_EQ(i == 3 ? 255u : 127u, bits->getOwnAlpha()) << row->getName().StdString();
  }
  // Item rectangles are relative to the menu, so its absolute position is added to get a frame
  // point. Five pixels in from the corner is inside the row.
  const UI::Rect linear = menu->getItemRect(1);
  const UI::Point at = menu->getAbsolutePosition() + UI::Point(linear.left + 5, linear.top + 5);
  mouse(UI::MouseLeftDown, at.x, at.y);
  // The press alone makes the choice; no release is sent. Row 1 is written to the parameter as
  // curve number 1.
  EXPECT_EQ(1u, overlay->getFadeInTypeParam()->get());
  EXPECT_EQ((std::vector<String>{String("Fade-In Length Changed"), String("Fade-In Curve Type Changed")}), steps());

  // A trim drag reaches the engine's crop.
  int trims = 0;
  front->trimChanged.connect([&trims] { ++trims; });
  // This handle stands on the trim end, so dragging it crops the track; the length of the fade-out
  // belongs to the FadeOutStart handle.
  const UI::Point end = centre(UI::TrimFadeOverlay::FadeOutEnd);
  mouse(UI::MouseLeftDown, end.x, end.y);
  mouse(UI::MouseMove, 200, end.y, UI::EventFlagButton);
  mouse(UI::MouseLeftUp, 200, end.y);
  // Column 180 of the waveform: its centre sample.
  const long long e = scale.getSampleAtPixel(180, false, true);
  // Column 180 covers samples 1323000 to 1330349 and its centre is 180 x 7350 + 3675 = 1326675.
  EXPECT_EQ(e, front->getTrimEndParam().get());
  EXPECT_EQ(static_cast<unsigned long long>(e), front->getTrimRange().second);
  // Press, move and release together give one change: the release at the column of the last move
  // must not signal again.
  EXPECT_EQ(1, trims);
  EXPECT_EQ(String("Trim End Changed"), steps().back());
  EXPECT_EQ(3u, steps().size());
}

// The application's history keeps the current track's trims with each step.
TEST_F(OverTheFront, UndoAndRedoAfterATrimDragBringTheTrimsAndTheFadeBack) {
  const long long length = 60 * 44100;
  // The track starts with the same trims as the front's parameters, so making it current brings in
  // no second set of values.
  Controller::TavroClipController::TavroClipInfo info;
  info.croppedSamples.start = 0;
  info.croppedSamples.end = static_cast<unsigned long long>(length - 1);
  auto track = std::make_shared<Controller::TavroClipController>(info);
  front->setCurrentTrack(track);
  // The history is reset after the track is set, so that its first row, the state the last undo
  // returns to, is recorded with this track current.
  history->resetHistory();
  ASSERT_EQ(front->getCurrentTrack(), track.get());

  const UI::Point in = centre(UI::TrimFadeOverlay::FadeInEnd);
  mouse(UI::MouseLeftDown, in.x, in.y);
  mouse(UI::MouseLeftUp, in.x, in.y);
  ASSERT_EQ(SampleRange(0, 132300), overlay->getFadeInParam()->get());
  // The trim start dragged to column 180 of the waveform carries the fade-in.
  const UI::Point start = centre(UI::TrimFadeOverlay::FadeInStart);
  mouse(UI::MouseLeftDown, start.x, start.y);
  mouse(UI::MouseMove, 200, start.y, UI::EventFlagButton);
  mouse(UI::MouseLeftUp, 200, start.y);
  const long long t = scale.getSampleAtPixel(180, false, true);
  // The walk below tells the dragged state from the untouched one by T != 0, so a t of 0 would
  // make its checks empty.
  ASSERT_GT(t, 0);
  // Both ends move by the same amount, so the fade keeps its length: (0, 132300) becomes (1326675,
  // 1458975).
  const SampleRange carried(t, t + 132300);
  EXPECT_EQ(t, front->getTrimStartParam().get());
  EXPECT_EQ(carried, overlay->getFadeInParam()->get());
  // The drag reaches the track's clip info as well as the parameter. Undo and redo have to bring
  // both back, hence the two checks in the loop.
  EXPECT_EQ(static_cast<unsigned long long>(t), track->clipInfo.croppedSamples.start);
  EXPECT_EQ((std::vector<String>{String("Fade-In Length Changed"), String("Trim Start Changed")}), steps());
  EXPECT_EQ(0u, overlay->getHeldTrimStarts()) << "the values agreed: nothing to hold";

  // One move through the history, with the trim start and fade-in expected after it.
  struct Step {
    const char* name;
    void (UI::HistoryWindow::*move)();
    long long T;
    SampleRange fadeIn;
  };
  // The order matters, since a row starts from the state the previous one left. Two undos lead
  // back to the state before the click, with the empty fade (1, 0), and two redos return to the
  // dragged state.
  const Step walk[] = {
      {"undo the drag", &UI::HistoryWindow::undo, 0, SampleRange(0, 132300)},
      {"undo the click", &UI::HistoryWindow::undo, 0, SampleRange(1, 0)},
      {"redo the click", &UI::HistoryWindow::redo, 0, SampleRange(0, 132300)},
      {"redo the drag", &UI::HistoryWindow::redo, t, carried},
  };
  for (const Step& s : walk) {
    SCOPED_TRACE(s.name);
    (history.get()->*s.move)();
    EXPECT_EQ(s.T, front->getTrimStartParam().get());
    // The drag touched the trim start alone, so the trim end has to stay at the last sample
    // throughout.
    EXPECT_EQ(length - 1, front->getTrimEndParam().get());
    EXPECT_EQ(static_cast<unsigned long long>(s.T), track->clipInfo.croppedSamples.start);
    const SampleRange fade = overlay->getFadeInParam()->get();
    // The ends are compared one by one, so the empty fade has to come back as exactly (1, 0) and
    // not as some other empty pair.
    EXPECT_EQ(s.fadeIn.min, fade.min);
    EXPECT_EQ(s.fadeIn.max, fade.max);
    // The handles follow the restored values.
    EXPECT_EQ(s.T != 0, overlay->getHandle(UI::TrimFadeOverlay::FadeInStart)->isActive());
  }
  // The front lets go of the local track before the fixture is torn down.
  front->setCurrentTrack(nullptr);
}

}  // namespace
