/*
 * Runs a waveform view against a recording engine and checks what arrives on each side: scales and
 * source when a track becomes current, loops and seeks after mouse gestures, and pixels after
 * painting. The fixture closes the circle, passing the view's requests to the engine and handing
 * them back as playhead and selection, so a test can look at either end. Most tests begin with
 * openTrack, which announces the track and then lays the child windows over the waveform. Expected
 * samples mostly come from the view's own time scale, so they follow the waveform's actual width.
 */
#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/controllers/TransportController.h"
#include "app/session/SegmentationView.h"
#include "app/session/SelectionOverlay.h"
#include "app/session/TransportState.h"
#include "app/session/TrimFadeOverlay.h"
#include "app/session/TrimFadeWaveformTinting.h"
#include "app/session/WaveformNavigationView.h"
#include "app/session/tests/TrackAreaTestSupport.h"
#include "ui/core/Cursor.h"
#include "ui/views/audio-canvas/AmpScale.h"
#include "ui/views/audio-canvas/AudioDisplayEditListSource.h"
#include "ui/views/audio-canvas/AudioUpdater.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/TimeRuler.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/views/audio-canvas/Waveform.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using track_area_test::FakeEngine;
using track_area_test::segment;
using Range = value_range<unsigned long long>;
using UI::TimeScale;

// A minimum above the maximum means an empty range, here a selection without frequency limits.
const value_range<float> kNoFrequencies(1.0f, 0.0f);

// The track area of a 400 x 120 view over a one-second 48 kHz WAV track,
// wired to a recording engine as the main window wires it: the view's seek
// and selection requests go to the engine, the engine's answers come back
// as the playhead and the shown selection. The layout's part is done here:
// the overlay lies on the waveform, the segment strip along its bottom.
class WaveformNavigationViewTest : public widget_test::WidgetFixture {
 protected:
  // The canvas starts at 44100 so that reading 48000 later proves the view replaced the rate.
  WaveformNavigationViewTest() : audioCanvas(44100.0f), transportController(&engine, nullptr, nullptr) {
    path = folder.file("Song.wav");
    // The last argument is the number of frames, the same 48000 as the rate for one second of
    // audio. EXPECT is used because the ASSERT macros return from the function, which a
    // constructor does not allow.
    EXPECT_TRUE(front_test::writeWav(path, 48000, 2, 48000));
    view = new UI::WaveformNavigationView(&audioCanvas, frame, root, &updater, &transport, &transportController,
                                          &engine, false, nullptr);
    view->setBounds(0, 0, 400, 120);
    view->getDisplayFrame()->setBounds(0, 0, 400, 120);
    view->seekRequested.connect([this](unsigned long long s) {
      engine.setPlayPosition(s);
      view->setPlayheadPosition(s);
    });
    // The first argument tells the engine whether there is a loop at all. A selection of 100 to
    // 200 arrives as {true, 100, 200}, and the empty range (1, 0) as {false, 1, 0}.
    view->selectionChanged.connect([this](Range r, value_range<float>) {
      engine.setPlayRange(r.min <= r.max, r.min, r.max);
      view->setSelection(r, kNoFrequencies);
    });
  }
  // The view goes first, while the engine, canvas, updater and controllers it was given still
  // exist; members are destroyed only after this body has run.
  ~WaveformNavigationViewTest() override {
    delete view;
    view = nullptr;
  }

  // Copies the waveform's current rectangle, so it has to run again whenever that rectangle may
  // have changed. The strip's eight rows start at bottom - 7 and so end on row bottom itself.
  void placeChildren() {
    const UI::Rect w = view->getWaveform()->getRect();
    view->getSelectionOverlay()->setBounds(w);
    view->getSegmentationView()->setBounds(w.left, w.bottom - 7, w.width(), 8);
    // The trim and fade overlay and the tinting cover the waveform too; the
    // gestures must reach the windows beneath them.
    view->getTrimFadeOverlay()->setBounds(w);
    view->getTinting()->setBounds(w);
  }

  // Each call replaces the previous track, which lets a test open a fresh one per case. The engine
  // must point at the new track before the signal is sent, because the signal itself carries no
  // track. A failed ASSERT leaves only this helper, and the calling test carries on.
  void openTrack(std::vector<Segment> segments = {}) {
    track = track_area_test::makeTrack(std::move(segments));
    track->open(track_area_test::fileClip(path, folder.folder()), Controller::SourceFiles(), Util::FilePath(String(path.c_str())));
    ASSERT_NE(track->getClip(), nullptr);
    engine.current = track.get();
    engine.currentTrackChanged();
    placeChildren();
  }

  // Frame coordinates of column x, row y of the waveform.
  int fx(int x) const { return view->getWaveform()->getAbsolutePosition().x + x; }
  int fy(int y) const { return view->getWaveform()->getAbsolutePosition().y + y; }
  // Expectations use the same conversion as the view, so no test has to know how many samples a
  // column covers.
  unsigned long long sampleAt(int x) { return view->getTimeScale().getSampleAtPixel(x, false, true); }

  // Members are destroyed from last to first: the track goes before the engine and the transport
  // controller before the engine it points to, with the folder holding the audio file last.
  front_test::TempFolder folder;
  std::string path;
  FakeEngine engine;
  UI::AudioCanvas audioCanvas;
  UI::AudioUpdater updater;
  UI::TransportState transport;
  UIControllers::TransportController transportController;
  std::shared_ptr<Controller::TavroClipController> track;
  UI::WaveformNavigationView* view = nullptr;
};

TEST_F(WaveformNavigationViewTest, ATrackBecomingCurrentIsSetUp) {
  EXPECT_FALSE(view->getTrimFadeOverlay()->isVisible());
  EXPECT_FALSE(view->getTinting()->isVisible());
  EXPECT_TRUE(view->getTimeScale().isEmpty());
  EXPECT_FLOAT_EQ(audioCanvas.getSampleRate(), 48000.0f) << "the engine's rate at construction";

  openTrack({segment(0.0f, 0.5f, "A"), segment(0.5f, 1.0f, "B")});
  // The length counts samples while the view range includes both ends, so 48000 samples are shown
  // as 0 to 47999.
  EXPECT_EQ(view->getTimeScale().length, 48000u);
  EXPECT_EQ(view->getTimeScale().view, TimeScale::SampleRange(0, 47999));
  // The limits bound how far the scale may go and are wider than the range first shown, which is
  // full scale from -1 to 1.
  EXPECT_EQ(view->getAmpScale().getLimits(), value_range<float>(-5.0f, 5.0f));
  EXPECT_EQ(view->getAmpScale().getRange(), value_range<float>(-1.0f, 1.0f));
  EXPECT_EQ(view->getAmpScale().laneCount, 1);
  // The upper limit is half the sample rate: 48000 / 2 = 24000.
  EXPECT_EQ(view->getFreqScale().getLimits(), value_range<float>(0.0f, 24000.0f));
  EXPECT_EQ(view->getFreqScale().getRange(), value_range<float>(0.0f, 24000.0f));
  EXPECT_TRUE(view->getTrimFadeOverlay()->isVisible());
  EXPECT_TRUE(view->getTinting()->isVisible());
  ASSERT_TRUE(view->getSource());
  EXPECT_EQ(view->getWaveform()->getSource(), view->getSource());
  EXPECT_TRUE(view->getSource()->getName().Find("TsVodove").valid()) << "named after the clip's file";
  EXPECT_EQ(view->getSource()->getNumChannels(), 2u);
  EXPECT_TRUE(view->getSegmentationView()->isVisible());

  // The source reads the file's samples: the sine the writer made.
  std::vector<float> frames(2 * 64);
  // Reading starts at frame 10 and the channels alternate, so frames[0] is the first channel of
  // frame 10 and frames[3] the second channel of frame 11. The second channel's sine runs at twice
  // the frequency, which would expose swapped channels. Reading 64 frames moves the position to
  // 74.
  view->getSource()->setPosition(10);
  ASSERT_TRUE(view->getSource()->readInterleaved(64, frames.data()));
  EXPECT_NEAR(frames[0], 8000.0 * std::sin(0.05 * 10) / 32768.0, 1e-3);
  EXPECT_NEAR(frames[3], 8000.0 * std::sin(0.05 * 11 * 2) / 32768.0, 1e-3);
  EXPECT_EQ(view->getSource()->getPosition(), 74u);
}

TEST_F(WaveformNavigationViewTest, ATrackOfNoSamplesLeavesAnEmptyView) {
  // The file is rewritten with no frames before it is opened. The clip still exists, but the time
  // range is empty and even sample 0 has no column for a playhead.
  ASSERT_TRUE(front_test::writeWav(path, 48000, 2, 0));
  openTrack();
  EXPECT_EQ(view->getTimeScale().length, 0u);
  EXPECT_EQ(view->getTimeScale().view, TimeScale::SampleRange(1, 0));
  view->setPlayheadPosition(0);
  EXPECT_FALSE(view->getSelectionOverlay()->getPlayheadX().valid());
}

TEST_F(WaveformNavigationViewTest, StoredViewRangesComeBackOnlyAsAValidPair) {
  struct {
    const char* name;
    Controller::TavroClipController::AmplitudeRange amp;
    Controller::TavroClipController::SampleRange time;
    value_range<float> expectedAmp;
    TimeScale::SampleRange expectedView;
  } cases[] = {
      {"both valid", {-0.5f, 0.5f}, {100, 999}, {-0.5f, 0.5f}, {100, 999}},
      {"amplitude reversed", {0.5f, -0.5f}, {100, 999}, {-1.0f, 1.0f}, {0, 47999}},
      {"time reversed", {-0.5f, 0.5f}, {999, 100}, {-1.0f, 1.0f}, {0, 47999}},
  };
  // The two ranges stand or fall together. With the amplitude reversed, the valid time range 100
  // to 999 is dropped as well, and the view shows -1 to 1 and 0 to 47999.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openTrack();
    track->clipInfo.amplitudeRange = c.amp;
    track->clipInfo.timeRange = c.time;
    // openTrack has already announced the track once, before these ranges were written. The second
    // signal makes the view read them.
    engine.currentTrackChanged();
    EXPECT_EQ(view->getAmpScale().getRange(), c.expectedAmp);
    EXPECT_EQ(view->getTimeScale().view, c.expectedView);
  }
  // The other direction: ranges set on the scales reach the clip's info through storeViewRanges,
  // with both ends kept as they are.
  view->getTimeScale().setViewRange(TimeScale::SampleRange(2000, 2999), false);
  view->getAmpScale().setRange(value_range<float>(-0.25f, 0.75f), false);
  view->storeViewRanges();
  EXPECT_EQ(track->clipInfo.timeRange.start, 2000u);
  EXPECT_EQ(track->clipInfo.timeRange.end, 2999u);
  EXPECT_FLOAT_EQ(track->clipInfo.amplitudeRange.start, -0.25f);
  EXPECT_FLOAT_EQ(track->clipInfo.amplitudeRange.end, 0.75f);
}

TEST_F(WaveformNavigationViewTest, RemovingTheTrackEmptiesTheArea) {
  openTrack({segment(0.0f, 1.0f, "A")});
  view->setSelection(Range(100, 200), kNoFrequencies);
  // The track closes while the engine still names it as current, so the view has to empty itself
  // on the track's closing, without a signal from the engine.
  track->close();
  Range shown;
  value_range<float> f;
  view->getSelectionOverlay()->getSelection(shown, f);
  EXPECT_GT(shown.min, shown.max) << "selection cleared";
  EXPECT_FALSE(view->getTrimFadeOverlay()->isVisible());
  EXPECT_FALSE(view->getTinting()->isVisible());
  EXPECT_FALSE(view->getSource());
  EXPECT_FALSE(view->getWaveform()->getSource());
  EXPECT_EQ(view->getTimeScale().length, 0u);
  EXPECT_TRUE(view->getTimeScale().isEmpty());
  EXPECT_EQ(view->getFreqScale().laneCount, 0u);
  EXPECT_FALSE(view->getSegmentationView()->isVisible());

  // Announcing that there is no current track must also work on a view that is already empty.
  engine.current = nullptr;
  engine.currentTrackChanged();
  EXPECT_TRUE(view->getTimeScale().isEmpty()) << "no current track: nothing to set up";
}

// The preview worker may still read the source after the track and its
// controller have gone; the source keeps the clip it reads.
TEST_F(WaveformNavigationViewTest, TheSourceOutlivesItsTrack) {
  openTrack();
  // This copy shares ownership of the source, so it stays alive whatever the view does with its
  // own pointer.
  const std::shared_ptr<UI::AudioDisplayEditListSource> source = view->getSource();
  ASSERT_TRUE(source);
  // The engine holds a plain pointer, so it is cleared before the track is destroyed.
  engine.current = nullptr;
  track.reset();
  std::vector<float> frames(2 * 256);
  source->setPosition(0);
  EXPECT_TRUE(source->readInterleaved(256, frames.data()));
  // Two values per frame put the first channel of frame 100 at index 200.
  EXPECT_NEAR(frames[2 * 100], 8000.0 * std::sin(0.05 * 100) / 32768.0, 1e-3);
}

TEST_F(WaveformNavigationViewTest, TheCanvasFollowsTheEnginesRateWithoutATrack) {
  // The rate has to be in place before the signal, since the view asks the engine for it when the
  // signal arrives.
  engine.rate = 96000.0f;
  engine.sampleRateChanged(0.0f);
  EXPECT_FLOAT_EQ(audioCanvas.getSampleRate(), 96000.0f) << "the engine's rate, not the signal's value";
}

// Issue checks on the track area, through the frame's mouse dispatch.
TEST_F(WaveformNavigationViewTest, GesturesOnTheTrackAreaReachTheEngine) {
  openTrack();
  const int y = fy(20);
  // A drag sets the engine's loop to the selection.
  mouse(UI::MouseLeftDown, fx(100), y);
  mouse(UI::MouseMove, fx(150), y, UI::EventFlagButton);
  mouse(UI::MouseLeftUp, fx(150), y);
  ASSERT_FALSE(engine.loops.empty());
  EXPECT_EQ(engine.loops.back(), (FakeEngine::Loop{true, sampleAt(100), sampleAt(150)}));
  EXPECT_EQ(transportController.loopRange, Range(sampleAt(100), sampleAt(150)));

  // A press within 4 pixels of an edge drags that edge.
  engine.loops.clear();
  // Column 153 is three away from the edge at 150, so the press takes hold of that edge. The left
  // end stays at 100 and the loop becomes 100 to 200; a new selection would have started at 153.
  mouse(UI::MouseLeftDown, fx(153), y);
  mouse(UI::MouseMove, fx(200), y, UI::EventFlagButton);
  mouse(UI::MouseLeftUp, fx(200), y);
  // Press, move and release together may set the loop only once.
  ASSERT_EQ(engine.loops.size(), 1u);
  EXPECT_EQ(engine.loops.back(), (FakeEngine::Loop{true, sampleAt(100), sampleAt(200)}));

  // Ctrl+click only seeks.
  engine.loops.clear();
  engine.seeks.clear();
  // The selection from 100 to 200 is still shown, and this click must leave its loop untouched.
  mouse(UI::MouseLeftDown, fx(300), y, UI::EventFlagCommand);
  mouse(UI::MouseLeftUp, fx(300), y, UI::EventFlagCommand);
  EXPECT_TRUE(engine.loops.empty());
  EXPECT_EQ(engine.seeks, std::vector<unsigned long long>({sampleAt(300)}));

  // A click that moves under 2 pixels clears it.
  mouse(UI::MouseLeftDown, fx(250), y);
  mouse(UI::MouseMove, fx(251), y, UI::EventFlagButton);
  mouse(UI::MouseLeftUp, fx(251), y);
  ASSERT_FALSE(engine.loops.empty());
  EXPECT_EQ(engine.loops.back(), (FakeEngine::Loop{false, 1, 0}));
  EXPECT_EQ(transportController.loopRange, Range(1, 0));
}

TEST_F(WaveformNavigationViewTest, AClickOnTheSegmentStripLoopsItsRun) {
  // The two neighbouring B segments form one run from 0.25 to 0.75 seconds, which is samples 12000
  // to 36000 at 48 kHz. The A segments at either end are not neighbours and stay separate.
  openTrack({segment(0.0f, 0.25f, "A"), segment(0.25f, 0.5f, "B"), segment(0.5f, 0.75f, "B"),
             segment(0.75f, 1.0f, "A")});
  const UI::Rect strip = view->getSegmentationView()->getFrameRect();
  // Sample 30000 lies at 0.625 seconds, in the second B segment. The highlight must therefore
  // reach back to segment 1 as well as cover segment 2.
  const int x = view->getTimeScale().getPixelForSample(uint64_t(30000), false).get();
  // Hovering reaches the strip beneath the overlays and lights the run.
  mouse(UI::MouseMove, fx(x), strip.top + 2);
  EXPECT_TRUE(view->getSegmentationView()->isHighlightActive());
  EXPECT_EQ(view->getSegmentationView()->getHighlightFirst(), 1u);
  EXPECT_EQ(view->getSegmentationView()->getHighlightLast(), 2u);
  // The selection overlay lies on top of the strip, so the hand cursor has to be set on the
  // overlay to be seen.
  EXPECT_EQ(view->getSelectionOverlay()->getCursor().getKind(), unsigned(UI::Cursor::PointingHand));
  engine.seeks.clear();
  mouse(UI::MouseLeftDown, fx(x), strip.top + 2);
  mouse(UI::MouseLeftUp, fx(x), strip.top + 2);
  ASSERT_EQ(engine.loops.size(), 1u);
  EXPECT_EQ(engine.loops[0], (FakeEngine::Loop{true, 12000, 36000}));
  // Playback moves to the start of the run, not to the clicked sample 30000.
  EXPECT_EQ(engine.seeks, std::vector<unsigned long long>({12000}));
}

// The selection takes the palette's blue at the palette's fill alpha, and
// its edge lines are drawn fully transparent.
TEST_F(WaveformNavigationViewTest, TheSelectionTakesThePalettesBlueWithoutEdgeLines) {
  canvas->setPaletteColor("TavroBlue", 0xFF2040E0u);
  for (const unsigned char alpha : {255, 0}) {
    SCOPED_TRACE(int(alpha));
    canvas->setPaletteAlpha("WaveformSelectionFillAlpha", alpha);
    // This second view is built after the palette entries are set and before the track is opened,
    // so it sees both the colours under test and the engine's signal.
    UI::WaveformNavigationView tinted(&audioCanvas, frame, root, &updater, &transport, &transportController, &engine,
                                      false, nullptr);
    tinted.setBounds(0, 0, 400, 120);
    tinted.getDisplayFrame()->setBounds(0, 0, 400, 120);
    openTrack();
    UI::SelectionOverlay* overlay = tinted.getSelectionOverlay();
    overlay->setBounds(tinted.getWaveform()->getRect());
    // sampleAt uses the fixture's own view. It has the same size and shows the same track, so
    // columns 100 and 200 mean the same samples in both.
    tinted.setSelection(Range(sampleAt(100), sampleAt(200)), kNoFrequencies);
    ASSERT_EQ(overlay->getRects().size(), 1u);
    const UI::SelectionOverlay::SelectionRect r = overlay->getRects().front();
    ASSERT_FALSE(r.isEmpty());
    const golden::Pixels p = widget_test::renderAlone(overlay, 0xFF000000u);
    // At alpha 255 the fill is the palette's blue, at alpha 0 the black background shows through.
    // A visible edge line would differ from one of them at r.x0 or r.x1.
    const unsigned inside = alpha == 255 ? 0xFF2040E0u : 0xFF000000u;
    for (const int x : {r.x0, (r.x0 + r.x1) / 2, r.x1})
      for (const int y : {0, 2, 20})
        EXPECT_EQ(p.at(x, y), inside) << x << ", " << y;
    // Both ends of the rectangle belong to the selection, so the first columns outside it must
    // still be background.
    EXPECT_EQ(p.at(r.x0 - 1, 2), 0xFF000000u);
    EXPECT_EQ(p.at(r.x1 + 1, 2), 0xFF000000u);
  }
}

TEST_F(WaveformNavigationViewTest, ThePlayheadIsYellowEveryThirdRow) {
  openTrack();
  view->setPlayheadPosition(24000);
  const int x = view->getSelectionOverlay()->getPlayheadX().get();
  // The whole view is rendered, while the playhead's column is relative to the overlay, so the
  // overlay's position is added to each point.
  const golden::Pixels p = widget_test::renderAlone(view, 0xFF000000u);
  const UI::Rect o = view->getSelectionOverlay()->getFrameRect();
  // Comparing the two conditions checks both directions: rows 0, 3, 6 and so on are yellow, and
  // the rows between them are not. Rows count from the overlay's top.
  for (int y = 0; y < o.height(); ++y)
    EXPECT_EQ(p.at(o.left + x, o.top + y) == 0xFFFAF716u, y % 3 == 0) << y;
}

// The time ruler's texts from left to right, over the whole track and
// zoomed in at its start and in its middle: the first is a number (the unit
// standing alone at the left read as a label cut there), the unit comes
// last, after every number, on their row and inside the ruler's border, and
// no two overlap.
TEST_F(WaveformNavigationViewTest, TheTimeRulerReadsNumbersFirstAndItsUnitAfterThem) {
  openTrack();
  UI::TimeRuler* ruler = view->getTimeRuler();
  ASSERT_NE(ruler, nullptr);
  ASSERT_GT(ruler->getWidth(), 100);
  const struct {
    const char* name;
    TimeScale::SampleRange view;
  } cases[] = {{"whole track", TimeScale::SampleRange(0, 47999)},
               {"start", TimeScale::SampleRange(0, 4799)},
               {"middle", TimeScale::SampleRange(12000, 35999)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view->getTimeScale().setViewRange(c.view, false);
    std::vector<UI::Text*> shown;
    // Hidden or blank texts are passed over, as they show nothing that could overlap or be read.
    for (UI::Window* w : ruler->getChildren()) {
      auto* text = dynamic_cast<UI::Text*>(w);
      if (text && text->isVisible() && !text->getText().IsEmpty()) shown.push_back(text);
    }
    // The children need not be stored in the order they appear, so they are sorted by their left
    // edge before first, last and neighbours are compared.
    std::sort(shown.begin(), shown.end(),
              [](UI::Text* a, UI::Text* b) { return a->getRect().left < b->getRect().left; });
    // Three texts mean at least two numbers besides the unit, so the overlap check below has real
    // neighbours to compare.
    ASSERT_GE(shown.size(), 3u);
    const std::string first = shown.front()->getText().StdString();
    // The cast is needed because isdigit is undefined for negative char values.
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(first[0]))) << "the ruler starts with \"" << first << "\"";
    EXPECT_TRUE(shown.back() == ruler->getUnitLabel())
        << "the ruler ends with \"" << shown.back()->getText().StdString() << "\", not its unit";
    EXPECT_EQ(ruler->getUnitLabel()->getText().StdString(), "s");
    const UI::Rect unit = ruler->getUnitLabel()->getRect();
    // In a ruler 400 wide the last column is 399, so the unit may reach 398 at most.
    EXPECT_LE(unit.right, ruler->getWidth() - 2) << "the border line runs through the unit";
    EXPECT_EQ(unit.top, shown.front()->getRect().top) << "the unit stands off the numbers' row";
    for (size_t i = 1; i < shown.size(); ++i)
      EXPECT_LT(shown[i - 1]->getRect().right, shown[i]->getRect().left)
          << shown[i - 1]->getText().StdString() << " and " << shown[i]->getText().StdString();
  }
}

}  // namespace
