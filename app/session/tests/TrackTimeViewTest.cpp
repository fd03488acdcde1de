/*
 * Checks the transport's time display, from the conversion of sample counts to text up to the
 * drawn readouts. The format tests need no engine; the others build the view on the session
 * fixture and feed it through the transport controller's signals. Two counters record how often
 * the current and the total readout are given new text, which shows that ticks without a visible
 * change cost nothing. Changes in the engine or the project arrive through the event loop, so the
 * tests pump before they read a readout.
 */
#include <string>

#include <gtest/gtest.h>

#include "app/session/TrackTimeView.h"
#include "app/session/tests/SessionTestSupport.h"
#include "ui/graphics/DIBits.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/Text.h"

namespace {

using session_test::SessionFixture;
using Split = UI::TrackTimeView::TimeSplit;

std::string text(UI::Text* t) { return t->getText().StdString(); }

// A split lists hours, minutes, seconds and milliseconds. Hours are folded into the minutes, so 1
// h 2 min reads 62, and minutes have at least two digits but may grow to three.
TEST(TrackTimeViewFormat, MinutesSecondsAndMillisecondsPadded) {
  const struct {
    Split split;
    const char* shown;
  } cases[] = {
      {{0, 0, 0, 0}, "00:00.000"},   {{1, 2, 3, 4}, "62:03.004"},   {{0, 9, 59, 999}, "09:59.999"},
      {{1, 40, 0, 0}, "100:00.000"}, {{0, 10, 5, 10}, "10:05.010"}, {{0, 0, 0, 99}, "00:00.099"},
      {{0, 0, 0, 100}, "00:00.100"}, {{3, 0, 0, 0}, "180:00.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(UI::TrackTimeView::formatTime(c.split).StdString(), c.shown) << c.shown;
}

// Sample counts to text, at 48 kHz: a position rounds to the nearest
// millisecond, half away from zero.
TEST(TrackTimeViewFormat, SampleCountsRoundToTheNearestMillisecond) {
  // One millisecond is 48 samples: 36 is 0.75 ms and gives 1, 12 is 0.25 ms and gives 0, and 24 is
  // exactly half and goes up to 1. The last case is 3723 s, or 1 h 2 min 3 s, plus 4 * 48 samples.
  const struct {
    uint64_t samples;
    const char* shown;
  } cases[] = {{36, "00:00.001"}, {12, "00:00.000"}, {24, "00:00.001"}, {48000ull * 6000, "100:00.000"},
               {48000ull * 3723 + 48 * 4, "62:03.004"}};
  for (const auto& c : cases)
    EXPECT_EQ(UI::TrackTimeView::formatTime(Split::fromSamples(c.samples, 48000.0f)).StdString(), c.shown)
        << c.samples;
}

class TrackTimeViewTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    // A fatal failure in the base SetUp does not leave this function by itself, and the view needs
    // the stage it would have built.
    if (HasFatalFailure()) return;
    view = new UI::TrackTimeView(frame, root, String("Transport Track Time View"), transport.get());
    for (UI::Text* t : {view->getCurrentReadout(), view->getTotalReadout()}) {
      // The lambda copies the pointer to a counter of the fixture, so it stays valid after this
      // loop variable is gone.
      int* count = t == view->getCurrentReadout() ? &currentSets : &totalSets;
      t->getPropertyChangedSignal(String("Text")).connect(view, [count]() { ++*count; });
    }
  }

  UI::TrackTimeView* view = nullptr;
  int currentSets = 0;
  int totalSets = 0;
};

TEST_F(TrackTimeViewTest, StartsAtThreeMinuteDigitsAndKeepsThemWithoutTracks) {
  EXPECT_EQ(view->findChild(String("Track View Background Image")), view->getBackground());
  // The starting text has three minute digits, whereas formatTime would write a zero time as
  // 00:00.000. The later checks can therefore tell untouched text from text that was set to zero.
  EXPECT_EQ(text(view->getCurrentReadout()), "000:00.000");
  EXPECT_EQ(text(view->getTotalReadout()), "000:00.000");
  EXPECT_EQ(text(view->getNumberReadout()), "0");
  // No tracks: the zero split equals the stored one, nothing is set.
  transport->trimChanged();
  transport->trackOpened();
  transport->positionUpdated();
  EXPECT_EQ(text(view->getTotalReadout()), "000:00.000");
  EXPECT_EQ(text(view->getCurrentReadout()), "000:00.000");
  EXPECT_EQ(totalSets + currentSets, 0);
  // No track selected: the number counts from position 0.
  transport->selectedTrackShown(0u);
  // The readout shows the track's position plus one.
  EXPECT_EQ(text(view->getNumberReadout()), "1");
}

// The idle tick reports the position every 30 ms; only a change of the
// shown millisecond sets text.
TEST_F(TrackTimeViewTest, AnUnchangedTickSetsNothing) {
  makeProject();
  importAndWait({longSource("a.wav", 2.0)}, 1);
  // The engine's current track and the selection need not arrive together, so wait for both.
  ASSERT_TRUE(pumpUntil([&] { return engine->getCurrentTrack() != nullptr && clips->getSelectedTrack().valid(); }));
  transport->trackOpened();
  EXPECT_EQ(text(view->getTotalReadout()), "00:02.000");
  // Count from here, after the total has been set for the new track.
  totalSets = currentSets = 0;
  transport->trackOpened();
  transport->trimChanged();
  EXPECT_EQ(totalSets, 0) << "an unchanged total set the text again";

  // At 44.1 kHz, 441 samples are 10 ms, so this position is 1.010 s.
  engine->setPlayPosition(44100 + 441);
  pump();
  transport->notifyPositionUpdated();
  EXPECT_EQ(text(view->getCurrentReadout()), "00:01.010");
  EXPECT_EQ(currentSets, 1);
  // Painted once, the frame has nothing left to repaint; unchanged ticks
  // leave it so.
  widget_test::RecordingDrawContext dc;
  // Swap in a recording draw context, so that painting works and empties the list of dirty
  // rectangles. The qualified name is needed because this class's view member hides the fixture's
  // native view.
  frame->attachNativeView(nullptr, nullptr);
  frame->attachNativeView(&this->SessionFixture::view, &dc);
  frame->setDrawEnabled(true);
  frame->paint(true);
  ASSERT_TRUE(frame->getDirtyRects().empty());
  for (int tick = 0; tick < 5; ++tick) transport->notifyPositionUpdated();
  EXPECT_EQ(currentSets, 1) << "an unchanged position set the text again";
  EXPECT_TRUE(frame->getDirtyRects().empty()) << "an unchanged position repainted";
  // Ten samples are about 0.23 ms, so the position still rounds to 1.010 s and the text stays.
  engine->setPlayPosition(44100 + 441 + 10);  // under a millisecond on
  pump();
  transport->notifyPositionUpdated();
  EXPECT_EQ(currentSets, 1);
  // One sample before the end is 1999.98 ms, which rounds up to the full two seconds.
  engine->setPlayPosition(44100 * 2 - 1);
  pump();
  transport->notifyPositionUpdated();
  EXPECT_EQ(text(view->getCurrentReadout()), "00:02.000");
  EXPECT_EQ(currentSets, 2);
  EXPECT_FALSE(frame->getDirtyRects().empty()) << "a new millisecond is repainted";
  // Take the recording context away from the frame before it goes out of scope with this test.
  frame->attachNativeView(nullptr, nullptr);
  frame->attachNativeView(&this->SessionFixture::view, nullptr);

  // All tracks gone: the total shows zero again.
  project->removeTrack(0);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 0; }));
  view->updateTotalTime();
  // This zero has two minute digits, so it was formatted and set, unlike the text the view starts
  // with.
  EXPECT_EQ(text(view->getTotalReadout()), "00:00.000");
}

TEST_F(TrackTimeViewTest, TheBackgroundGivesTheViewItsRectangle) {
  UI::Bitmap* background = view->getBackground();
  ASSERT_NE(background->getImage(), nullptr) << "the built-in background";
  EXPECT_EQ(background->getImage()->getWidth(), 240);
  background->setPosition(3, 4);
  // The view takes over the bitmap's rectangle here, after the bitmap has been placed.
  view->OnLayoutLoaded();
  // Rectangles list left, right, top and bottom, with the last pixel included: 3 + 240 - 1 = 242,
  // and 4 to 33 is 30 high.
  EXPECT_EQ(view->getRect(), UI::Rect(3, 242, 4, 33));
  // Another image: the bitmap takes its size, then the view the bitmap's.
  view->setProperty<String>(String("Track Time View Background Image"), String("UI/png/seq/Seq BG.png"));
  EXPECT_EQ(background->getWidth(), 1200);
  // The new image alone resizes the view, with no second OnLayoutLoaded: 3 + 1200 - 1 = 1202.
  EXPECT_EQ(view->getRect(), UI::Rect(3, 1202, 4, 39));
}

// The readout as a layout would place and colour it, over the built-in
// background: track 1 at 62:03.004 of 100:00.000.
TEST_F(TrackTimeViewTest, DrawsItsReadoutsOverTheBackground) {
  widget_test::createTestFonts(*canvas);
  canvas->createFont(7, widget_test::testFont("DejaVuSans-Bold.ttf", 16.0f));
  // The view from SetUp was made before these fonts existed, so it is replaced by one built with
  // them in place.
  delete view;
  view = new UI::TrackTimeView(frame, root, String("Readout"), transport.get());
  view->OnLayoutLoaded();
  const struct {
    UI::Text* text;
    int x, y;
    const char* shown;
  } readouts[] = {{view->getNumberReadout(), 10, 8, "1"},
                  {view->getCurrentReadout(), 34, 5, "62:03.004"},
                  {view->getTotalReadout(), 150, 8, "100:00.000"}};
  // The texts are set directly, so the picture depends on no track or play position.
  for (const auto& r : readouts) {
    r.text->setPosition(r.x, r.y);
    r.text->setProperty<unsigned int>(String("Color"), 0xFFE6E6E6u);
    r.text->setText(String(r.shown));
  }
  EXPECT_TRUE(golden::matchesGolden(std::string(TAVRO_TEST_DATA_DIR) + "/golden/time-readout.png", TAVRO_GOLDEN_OUTPUT_DIR,
                                    widget_test::renderAlone(view), 2));
}

// The total follows tracks that open and close through the controller's
// signals alone: no one calls the view.
TEST_F(TrackTimeViewTest, TheTotalFollowsTracksThatOpenAndClose) {
  makeProject();
  importAndWait({longSource("a.wav", 2.0), longSource("b.wav", 3.0)}, 2);
  ASSERT_TRUE(pumpUntil([&] { return engine->getCurrentTrack() != nullptr && clips->getSelectedTrack().valid(); }));
  pump();
  EXPECT_EQ(text(view->getTotalReadout()), "00:05.000");
  project->removeTrack(1);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1; }));
  // The track count may fall before the view has heard of it. Pumping a fixed number of times lets
  // the signals arrive without a call to the view, which would hide a missing connection.
  for (int i = 0; i < 50; ++i) pump();
  EXPECT_EQ(text(view->getTotalReadout()), "00:02.000");
  project->removeTrack(0);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 0; }));
  for (int i = 0; i < 50; ++i) pump();
  EXPECT_EQ(text(view->getTotalReadout()), "00:00.000");
}

}  // namespace
