/*
 * Places an overlay over a waveform of known length, drives it with frame mouse events, and checks
 * the parameter values, history steps, handle positions and pixels that result. The fixture
 * publishes recording parameters on the canvas, and the overlay finds them by key path. The usual
 * course is make() to build the windows, set() to lay down a state, a gesture, then a look at the
 * values and steps. Tables that call make() repeatedly must delete the windows and withdraw the
 * values between cases. The later tests compare drawn contours with a stored picture or with a
 * full polyline drawn for reference.
 */
#include "app/session/TrimFadeOverlay.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/session/TrimFadeNode.h"
#include "app/session/TrimFadeWaveformTinting.h"
#include "TsBase/Util/ResourceManager.h"
#include "app/session/tests/TrimFadeTestSupport.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using trim_test::SampleRange;
using UI::Point;
using UI::TrimFadeOverlay;

const long long kRate = 44100;
const long long kSixty = 60 * kRate;  // 2646000 samples
// The form a removed or unset fade takes. Other pairs with max below min also mean no fade and do
// turn up below, so the tables spell out which one they expect.
const SampleRange kNone(1, 0);

// Comparing ranges as text shows both ends on failure and keeps different empty ranges apart, such
// as (1, 0) and (2642326, 2642325).
std::string Text(const SampleRange& r) { return "(" + std::to_string(r.min) + ", " + std::to_string(r.max) + ")"; }

// The overlay over a waveform at (20, 50), 360 x 100 pixels in the frame,
// showing the whole track; 9 x 9 handles.
class Overlays : public widget_test::WidgetFixture {
 protected:
  Overlays() : audio(float(kRate)), scale(String("Time"), 0, 0, false) {
    Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
    if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
    useTestFonts();
    handleImage = trim_test::TestImage("TrimTest/handle.png", 9, 9, 0xFFE0E0E0u);
    menu = new UI::Menu(frame, nullptr, String("Popup Menu"), UI::MenuStyle::Framed);
    frame->setActiveMenu(menu);
  }
  ~Overlays() override {
    // The windows go before the values whose parameters they were bound to. Tests that do not call
    // make() have no values, hence the check at the end; after a table the values have already
    // been withdrawn once.
    delete root;
    root = nullptr;
    frame->setActiveMenu(nullptr);
    delete menu;
    if (values) values->withdraw(*canvas);
  }

  // A track of the given length, trims at its ends, no fades.
  TrimFadeOverlay* make(long long length, bool publish = true, int width = 360, int height = 100,
                        const char* image = "TrimTest/handle.png") {
    // This frees the previous values. The canvas would be left with pointers into them, so a test
    // that calls make() again withdraws them first.
    values.reset(new trim_test::TrimsAndFades(length));
    // Without publishing, the key paths set below lead nowhere and the overlay has to work with no
    // parameters.
    if (publish) values->publish(*canvas);
    scale.setPixelLength(width);
    scale.setLength(static_cast<uint64_t>(length));
    // The view includes both ends, so it shows the whole track. For 60 s on 360 columns that is
    // 7350 samples a column.
    scale.setViewRange(UI::TimeScale::SampleRange(0, static_cast<uint64_t>(length - 1)), true);
    waveform = new UI::Window(frame, root, String("Waveform"));
    waveform->setBounds(20, 50, width, height);
    tinting = new UI::TrimFadeWaveformTinting(frame, root, String("Trim & Fade Waveform Tinting"));
    tinting->setBounds(20, 50, width, height);
    overlay = new TrimFadeOverlay(frame, root, String("Trim & Fade Overlay"), &audio, &scale, waveform, &history);
    overlay->setBounds(20, 50, width, height);
    overlay->setTinting(tinting);
    for (int i = 0; i < TrimFadeOverlay::HandleCount; ++i)
      handle(i)->setProperty<String>(String("Image"), String(image));
    const char* const paths[][2] = {
        {"Trim Start Param KeyPath", "controller.TrimsAndFades.TrimStartSample"},
        {"Trim End Param KeyPath", "controller.TrimsAndFades.TrimEndSample"},
        {"Fade In Param KeyPath", "controller.TrimsAndFades.FadeInRange"},
        {"Fade Out Param KeyPath", "controller.TrimsAndFades.FadeOutRange"},
        {"Fade In Type Param KeyPath", "fade.Fade In Type"},
        {"Fade Out Type Param KeyPath", "fade.Fade Out Type"},
    };
    for (const auto& p : paths) overlay->setProperty<String>(String(p[0]), String(p[1]));
    overlay->OnLayoutLoaded();
    return overlay;
  }
  // Values as the layout of a track would hold them, then the handles placed.
  void set(long long T, long long E, SampleRange in, SampleRange out) {
    // The values are written straight into the fields, so the overlay does not see a half-changed
    // state. The one notification below comes when the four are in place and makes it place its
    // handles once.
    values->trimStart.value = T;
    values->trimEnd.value = E;
    values->fadeIn.value = in;
    values->fadeOut.value = out;
    values->fadeOut.notifyValueChanged();
    // The counts of writes start from zero here, so a test sees only those made by its gesture.
    values->fadeIn.sets = values->fadeOut.sets = values->trimStart.sets = values->trimEnd.sets = 0;
  }
  UI::TrimFadeNode* handle(int i) const { return overlay->getHandle(static_cast<TrimFadeOverlay::HandleIndex>(i)); }
  Point centre(int i) const {
    const UI::TrimFadeNode* h = handle(i);
    return h->getAbsolutePosition() + Point(h->getWidth() / 2, h->getHeight() / 2);
  }
  void click(int i) {
    const Point c = centre(i);
    mouse(UI::MouseLeftDown, c.x, c.y);
    mouse(UI::MouseLeftUp, c.x, c.y);
  }
  // dx: from the centre, for a handle that stands half outside the overlay.
  void doubleClick(int i, int dx = 0) {
    const Point c = centre(i) + Point(dx, 0);
    // The first press and release are a click of their own, as from a real mouse. On a fade handle
    // without a fade that click would create one before the reset.
    mouse(UI::MouseLeftDown, c.x, c.y);
    mouse(UI::MouseLeftUp, c.x, c.y);
    mouse(UI::MouseLeftDoubleClick, c.x, c.y);
    mouse(UI::MouseLeftUp, c.x, c.y);
  }
  // Drags the handle's centre to the frame column x.
  void drag(int i, int x) {
    // The centre is read once, because the handle moves away during the drag.
    const Point c = centre(i);
    mouse(UI::MouseLeftDown, c.x, c.y);
    // Two moves are sent, so an effect that happens on each move shows up twice. The first goes
    // halfway: from 20 to 379 it stops at 199. If halfway is the start itself, it goes three
    // pixels, enough to pass the handle's two-pixel threshold.
    mouse(UI::MouseMove, (c.x + x) / 2 == c.x ? c.x + 3 : (c.x + x) / 2, c.y, UI::EventFlagButton);
    mouse(UI::MouseMove, x, c.y, UI::EventFlagButton);
    mouse(UI::MouseLeftUp, x, c.y);
  }
  // Every write was one gesture.
  void expectGestures() const {
    // The counts cannot be negative, so a sum of zero means that none of the four was written
    // outside a gesture.
    EXPECT_EQ(0, values->trimStart.ungrabbedSets + values->trimEnd.ungrabbedSets + values->fadeIn.ungrabbedSets +
                     values->fadeOut.ungrabbedSets);
    EXPECT_EQ(values->fadeIn.begins, values->fadeIn.ends);
    EXPECT_EQ(values->fadeOut.begins, values->fadeOut.ends);
  }
  std::vector<std::string> steps() const {
    std::vector<std::string> out;
    for (const String& s : history.steps) out.push_back(s.StdString());
    return out;
  }

  UI::AudioCanvas audio;
  UI::TimeScale scale;
  trim_test::RecordingHistory history;
  std::unique_ptr<trim_test::TrimsAndFades> values;
  std::shared_ptr<UI::DIBits> handleImage;
  UI::Menu* menu = nullptr;
  UI::Window* waveform = nullptr;
  UI::TrimFadeWaveformTinting* tinting = nullptr;
  TrimFadeOverlay* overlay = nullptr;
};

// Short names for the handle indices. InStart and OutEnd stand on the trim start and trim end;
// InEnd and OutStart stand on the inner ends of the two fades.
enum { InStart = 0, InEnd = 1, OutStart = 2, OutEnd = 3 };

// The default fade is three seconds or a quarter of the track, whichever is shorter, and it stops
// at the other fade. A click on a trim handle, or where the fade exists, changes nothing and
// records no step.
TEST_F(Overlays, AClickOnAFadeHandleWithoutItsFadeMakesTheDefaultFadeAsOneUndoStep) {
  struct Case {
    const char* name;
    long long length, T, E;
    SampleRange in, out;
    int handle;
    SampleRange wantIn, wantOut;
    std::vector<std::string> steps;
  };
  const long long E60 = kSixty - 1, E8 = 8 * kRate - 1;
  // For 8 s the quarter is 352800 / 4 = 88200, below 132300. In the third case 1000 + 132300 would
  // pass the fade-out, so the fade-in ends at 50000. The quarter is of the track and not of the
  // kept part: with the trim end at 1000 the fade-out still asks for 132300 samples and is cut off
  // at the trim start.
  const Case cases[] = {
      {"60 s: three seconds", kSixty, 0, E60, kNone, kNone, InEnd, {0, 132300}, kNone, {"Fade-In Length Changed"}},
      {"8 s: a quarter", 8 * kRate, 0, E8, kNone, kNone, InEnd, {0, 88200}, kNone, {"Fade-In Length Changed"}},
      {"up to the fade-out", kSixty, 1000, E60, kNone, {50000, E60}, InEnd, {1000, 50000}, {50000, E60},
       {"Fade-In Length Changed"}},
      {"fade-out, 60 s", kSixty, 0, E60, kNone, kNone, OutStart, kNone, {E60 - 132300, E60},
       {"Fade-Out Length Changed"}},
      {"fade-out after the fade-in", kSixty, 0, E60, {0, 2600000}, kNone, OutStart, {0, 2600000}, {2600000, E60},
       {"Fade-Out Length Changed"}},
      // E - A and E - Q lie below 0: the signed maximum takes the trim start.
      {"fade-out of a short kept part", kSixty, 0, 1000, kNone, kNone, OutStart, kNone, {0, 1000},
       {"Fade-Out Length Changed"}},
      {"fade exists", kSixty, 0, E60, {0, 999}, kNone, InEnd, {0, 999}, kNone, {}},
      {"trim handle", kSixty, 0, E60, kNone, kNone, InStart, kNone, kNone, {}},
      {"trim end handle", kSixty, 0, E60, kNone, kNone, OutEnd, kNone, kNone, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make(c.length);
    set(c.T, c.E, c.in, c.out);
    // The history outlives the cases, so steps from the previous one are dropped.
    history.steps.clear();
    click(c.handle);
    EXPECT_EQ(Text(c.wantIn), Text(values->fadeIn.value));
    EXPECT_EQ(Text(c.wantOut), Text(values->fadeOut.value));
    EXPECT_EQ(c.T, values->trimStart.value);
    EXPECT_EQ(c.E, values->trimEnd.value);
    EXPECT_EQ(c.steps, steps());
    expectGestures();
    // The overlay is deleted before the waveform and tinting it points to, and the values are
    // withdrawn once nothing is bound to them. The next make() depends on this.
    delete overlay;
    delete waveform;
    delete tinting;
    values->withdraw(*canvas);
  }
}

// A trim takes its fade along at full length and stops where the two fades would meet. A fade's
// inner end moves alone and leaves the trims and the other fade as they are.
TEST_F(Overlays, DragsMoveOneBoundaryHeldByTheOthers) {
  struct Case {
    const char* name;
    long long T, E;
    SampleRange in, out;
    int handle;
    int toX;  // frame column of the handle's centre; the waveform starts at 20
    long long wantT, wantE;
    SampleRange wantIn, wantOut;
    const char* step;
  };
  // With 7350 samples a column, frame column 20 gives the centre sample 3675 and column 379 gives
  // 359 x 7350 + 3675 = 2642325.
  const long long E = kSixty - 1;
  // In the third case the fades hold 1000 and 45999 samples, so the trim end stops at 1000 + 1000
  // + 45999 = 47999 and the fade-out moves by the same -2598000 to (2000, 47998). An empty fade is
  // carried too: the trim start at 2642325 turns (1, 0) into (2642326, 2642325). A fade-in end
  // left of the trim start is stored as it falls, (661500, 3675), which again means no fade.
  const Case cases[] = {
      // E - Lout - Lin = 2645999 - 46000 - 44100.
      {"trim start to the far right", 0, E, {0, 44099}, {2600000, E}, InStart, 379, 2555899, E, {2555899, 2599998},
       {2600000, E}, "Trim Start Changed"},
      {"trim start without fade-in", 0, E, kNone, kNone, InStart, 379, 2642325, E, {2642326, 2642325}, kNone,
       "Trim Start Changed"},
      {"trim end to the far left", 1000, E, {1000, 1999}, {2600000, 2645998}, OutEnd, 20, 1000, 1000 + 1000 + 45999,
       {1000, 1999}, {2000, 47998}, "Trim End Changed"},
      {"fade-in end left of the trim start", 661500, E, {661500, 705599}, kNone, InEnd, 20, 661500, E, {661500, 3675},
       kNone, "Fade-In Length Changed"},
      {"fade-out start to the last pixel", 0, E, kNone, {2600000, E}, OutStart, 379, 0, E, kNone, {2642325, E},
       "Fade-Out Length Changed"},
      // Past the view the sample is held at its end: a fade of one sample is none.
      {"fade-out start onto the trim end", 0, E, kNone, {2600000, E}, OutStart, 395, 0, E, kNone, kNone,
       "Fade-Out Length Changed"},
      {"fade-out start left stops at the fade-in", 0, E, {0, 44099}, {2600000, E}, OutStart, 20, 0, E, {0, 44099},
       {44100, E}, "Fade-Out Length Changed"},
      // Values that disagree (E - Lout - Lin < 0) hold the trim start at 0:
      // neither below 0 nor past the trim end.
      {"trim start with overlapping fades", 0, 100000, {0, 59999}, {50000, 99999}, InStart, 379, 0, 100000,
       {0, 59999}, {50000, 99999}, "Trim Start Changed"},
      // Fades that fill the kept audio exactly: the limit is 0 and agrees.
      {"trim start with fades meeting", 0, 100000, {0, 49999}, {50001, 100000}, InStart, 379, 0, 100000,
       {0, 49999}, {50001, 100000}, "Trim Start Changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make(kSixty);
    set(c.T, c.E, c.in, c.out);
    history.steps.clear();
    drag(c.handle, c.toX);
    EXPECT_EQ(c.wantT, values->trimStart.value);
    EXPECT_EQ(c.wantE, values->trimEnd.value);
    EXPECT_EQ(Text(c.wantIn), Text(values->fadeIn.value));
    EXPECT_EQ(Text(c.wantOut), Text(values->fadeOut.value));
    // The step is recorded even where the limit kept the values as they were, as in the last two
    // cases.
    EXPECT_EQ(std::vector<std::string>{c.step}, steps());
    EXPECT_FALSE(overlay->isDragging());
    // The case is picked by its name, so renaming it in the table means changing it here. The
    // count is 2 because drag() sends two moves. There the limit is 100000 - 50000 - 60000 =
    // -10000, which is raised to 0.
    EXPECT_EQ(std::string(c.name) == "trim start with overlapping fades" ? 2u : 0u, overlay->getHeldTrimStarts())
        << "the hold acts only where the values disagree (once per move)";
    expectGestures();
    delete overlay;
    delete waveform;
    delete tinting;
    values->withdraw(*canvas);
  }
}

// A trim goes back to its end of the track and takes its fade along; a fade's inner end goes back
// to no fade. Unlike a click on a fade handle, the reset is recorded whether or not it changed a
// value.
TEST_F(Overlays, DoubleClicksResetTheirBoundaryAndAlwaysRecordTheStep) {
  struct Case {
    const char* name;
    int handle;
    SampleRange out;
    long long wantT, wantE;
    SampleRange wantIn, wantOut;
    const char* step;
  };
  const long long E = kSixty - 1;
  // The cases start from trims 5000 and 2100000. Resetting the trim end moves it by 545999 to
  // 2645999, so the fade-out (2000000, 2099999) becomes (2545999, 2645998). An empty fade-out
  // becomes (E + 1, E), still empty but next to the new trim end.
  const Case cases[] = {
      {"trim end", OutEnd, {2000000, 2099999}, 5000, E, {5000, 5999}, {E - 100000, E - 1}, "Trim End Reset"},
      {"trim end without fade-out", OutEnd, kNone, 5000, E, {5000, 5999}, {E + 1, E}, "Trim End Reset"},
      {"trim start", InStart, kNone, 0, 2100000, {0, 999}, kNone, "Trim Start Reset"},
      {"fade-in end", InEnd, kNone, 5000, 2100000, kNone, kNone, "Fade-In Length Reset"},
      {"fade-out start", OutStart, {2000000, 2099999}, 5000, 2100000, {5000, 5999}, kNone, "Fade-Out Length Reset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make(kSixty);
    set(5000, 2100000, {5000, 5999}, c.out);
    history.steps.clear();
    doubleClick(c.handle);
    EXPECT_EQ(c.wantT, values->trimStart.value);
    EXPECT_EQ(c.wantE, values->trimEnd.value);
    EXPECT_EQ(Text(c.wantIn), Text(values->fadeIn.value));
    EXPECT_EQ(Text(c.wantOut), Text(values->fadeOut.value));
    EXPECT_EQ(std::vector<std::string>{c.step}, steps());
    expectGestures();
    delete overlay;
    delete waveform;
    delete tinting;
    values->withdraw(*canvas);
  }
  // Without its parameters a double click changes nothing and still records.
  make(kSixty, false);
  history.steps.clear();
  doubleClick(OutEnd, -3);
  drag(InStart, 200);
  // The click has no fade parameter to write, so it makes no fade and leaves no step, while the
  // double click and the drag before it do.
  click(InEnd);
  EXPECT_EQ((std::vector<std::string>{"Trim End Reset", "Trim Start Changed"}), steps());
  // The values exist but were not published, so a write counted here would mean the overlay had
  // reached them some other way.
  EXPECT_EQ(0, values->trimEnd.sets + values->trimStart.sets + values->fadeIn.sets + values->fadeOut.sets);
}

TEST_F(Overlays, ARightClickInsideAFadeOffersItsCurvesAndAChoiceIsAStep) {
  make(kSixty);
  set(0, kSixty - 1, {0, 132300}, {2400000, kSixty - 1});
  // Curve 2 is chosen beforehand, so the menu has a current row that is neither the first nor the
  // last.
  values->fadeOutType.set(2u);
  history.steps.clear();
  // Between the fades: no menu, the press goes on.
  EXPECT_FALSE(mouse(UI::MouseRightDown, 200, 100));
  EXPECT_FALSE(menu->isVisible());

  // Column 360 of the frame is column 340 of the waveform, sample 2499000 and up, inside the
  // fade-out that starts at 2400000.
  EXPECT_TRUE(mouse(UI::MouseRightDown, 360, 100));
  ASSERT_TRUE(menu->isVisible());
  ASSERT_EQ(4u, menu->getItemCount());
  // The position in this list is the number stored in the type parameter and passed to
  // curveShape(), so the order of the rows must not change.
  const char* const names[] = {"Log", "Linear", "Cosine", "Equal power"};
  const char* const images[] = {"log_R.png", "linear_R.png", "cosine_R.png", "equalpower_R.png"};
  for (unsigned i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    UI::Window* row = menu->getItemWindow(i);
    ASSERT_NE(nullptr, row);
    EXPECT_EQ(String(names[i]), row->getName());
    // The parts of a row are found by name, the curve's name plus " bits" or " Label". The cast
    // gives null if the child is missing or of another type.
    auto* bits = dynamic_cast<UI::Bitmap*>(row->findChild(String(names[i]) + String(" bits")));
    auto* label = dynamic_cast<UI::Text*>(row->findChild(String(names[i]) + String(" Label")));
    ASSERT_NE(nullptr, bits);
    ASSERT_NE(nullptr, label);
    ASSERT_TRUE(bits->getImage());
    EXPECT_EQ(String("UI/png/TrimsAndFades/") + String(images[i]), bits->getImage()->getName());
    // The current curve is drawn opaque and the others at half alpha; curve 2 was set above.
    EXPECT_EQ(i == 2 ? 255u : 127u, bits->getOwnAlpha());
    EXPECT_EQ(String(names[i]), label->getText());
    EXPECT_EQ(Point(3, 2), Point(bits->getRect().left, bits->getRect().top));
    EXPECT_EQ(UI::Size(24, 16), bits->getSize()) << "the application's resources hold the image";
    EXPECT_EQ(2 + 15 + 2, row->getHeight()) << "the bitmap's bottom row is 17";
    EXPECT_EQ(bits->getRect().right + 5, label->getRect().left);
    EXPECT_EQ(menu->getItemWindow(0)->getWidth(), row->getWidth()) << "rows share the widest width";
  }
  // The row's colour reaches its label.
  menu->getItemWindow(1)->setProperty<unsigned int>(String("Color"), 0xFF123456u);
  auto* linearLabel = dynamic_cast<UI::Text*>(menu->getItemWindow(1)->findChild(String("Linear Label")));
  ASSERT_NE(nullptr, linearLabel);
  EXPECT_EQ(0xFF123456u, linearLabel->getColor());

  // Choosing the current curve again is still a step.
  const UI::Rect current = menu->getItemRect(2);
  // The item rectangle is relative to the menu, so the menu's position is added to get a frame
  // point.
  const Point at = menu->getAbsolutePosition() + Point(current.left + 5, current.top + 5);
  mouse(UI::MouseLeftDown, at.x, at.y);
  EXPECT_EQ(2u, values->fadeOutType.get());
  EXPECT_EQ(std::vector<std::string>{"Fade-Out Curve Type Changed"}, steps());

  // Inside the fade-in: its own parameter, the "_L" images.
  EXPECT_TRUE(mouse(UI::MouseRightDown, 25, 100));
  ASSERT_EQ(4u, menu->getItemCount());
  auto* first = dynamic_cast<UI::Bitmap*>(menu->getItemWindow(0)->findChild(String("Log bits")));
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(String("UI/png/TrimsAndFades/log_L.png"), first->getImage()->getName());
  // Item 3 is "Equal power", so the fade-in's type becomes 3.
  const UI::Rect cosine = menu->getItemRect(3);
  const Point at3 = menu->getAbsolutePosition() + Point(cosine.left + 5, cosine.top + 5);
  mouse(UI::MouseLeftDown, at3.x, at3.y);
  EXPECT_EQ(3u, values->fadeInType.get());
  EXPECT_EQ(values->fadeInType.begins, values->fadeInType.ends);
  // A choice is one gesture on the parameter, which keeps it a single change for whoever listens
  // to it.
  EXPECT_EQ(1, values->fadeInType.begins);
  EXPECT_EQ((std::vector<std::string>{"Fade-Out Curve Type Changed", "Fade-In Curve Type Changed"}), steps());
}

TEST_F(Overlays, HandlesStandOnTheBoundariesShowTheirStateAndHideWhenTheMouseLeaves) {
  make(kSixty);
  set(0, kSixty - 1, kNone, kNone);
  // Whole track: handles on the edges, none active, the tinting told the edges.
  EXPECT_EQ(Point(20 - 4, 50 + 91), handle(InStart)->getAbsolutePosition());
  // A 9-pixel handle is centred on its column, hence the 4 taken off. The trim handles stand along
  // the bottom, their top at row 100 - 9 = 91, and the fade handles along the top, so a pair on
  // the same column can still be told apart and grabbed.
  EXPECT_EQ(Point(20 - 4, 50), handle(InEnd)->getAbsolutePosition());
  EXPECT_EQ(Point(20 + 359 - 4, 50), handle(OutStart)->getAbsolutePosition());
  EXPECT_EQ(Point(20 + 359 - 4, 50 + 91), handle(OutEnd)->getAbsolutePosition());
  // A trim handle is active when its trim is off the end of the track, a fade handle when its fade
  // exists. Here neither is so.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(handle(i)->isActive()) << i;
  EXPECT_EQ(0, tinting->getFadeInArea().x0);
  EXPECT_EQ(359, tinting->getCropAfterArea().x0);

  // 7350 samples a pixel: a trim start of 735000 stands at column 99.5 + 0.5.
  values->trimStart.set(735000);
  // Unlike the fixture's set(), these calls notify one by one, and the handles have to follow. The
  // fade of 73500 samples is ten columns wide, so its end stands at 110.
  values->fadeIn.set(SampleRange(735000, 735000 + 73499));
  // 2645999 - 73500 = 2572499, which falls in column 349. With no fade-out, its start handle
  // stands on the trim end as well.
  values->trimEnd.set(kSixty - 1 - 73500);
  EXPECT_EQ(20 + 100 - 4, handle(InStart)->getAbsolutePosition().x);
  EXPECT_EQ(20 + 110 - 4, handle(InEnd)->getAbsolutePosition().x);
  EXPECT_EQ(20 + 349 - 4, handle(OutEnd)->getAbsolutePosition().x);
  EXPECT_EQ(20 + 349 - 4, handle(OutStart)->getAbsolutePosition().x);
  EXPECT_TRUE(handle(InStart)->isActive());
  EXPECT_TRUE(handle(InEnd)->isActive());
  EXPECT_FALSE(handle(OutStart)->isActive());
  EXPECT_TRUE(handle(OutEnd)->isActive());
  EXPECT_EQ(100, tinting->getCropBeforeArea().x1);
  EXPECT_EQ(110, tinting->getFadeInArea().x1);
  EXPECT_EQ(349, tinting->getCropAfterArea().x0);

  // A view change moves the handles too.
  scale.setViewRange(UI::TimeScale::SampleRange(735000, 735000 + 359 * 100 + 99), false);
  // The new view shows 36000 samples from 735000 on, 100 a column. The trim start is its first
  // sample, so the handle moves to column 0.
  EXPECT_EQ(20 - 4, handle(InStart)->getAbsolutePosition().x);

  // The mouse enters the frame before it moves. Row 80 is inside the overlay, which covers rows 50
  // to 149, and row 250 is below it.
  frame->mouseEntered();
  mouse(UI::MouseMove, 200, 80);
  EXPECT_TRUE(overlay->isHovered());
  mouse(UI::MouseMove, 200, 250);
  EXPECT_FALSE(overlay->isHovered());
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(handle(i)->isVisible()) << i;
  mouse(UI::MouseMove, 200, 80);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(handle(i)->isVisible()) << i;
}

TEST_F(Overlays, WithoutAUsableViewGesturesChangeNothingAndTheHandlesStandAtTheEdges) {
  make(kSixty);
  set(735000, kSixty - 1 - 73500, {735000, 808499}, kNone);
  // A range with its end before its start leaves the scale empty, so no column can be turned into
  // a sample.
  scale.setViewRange(UI::TimeScale::SampleRange(1, 0), true);
  ASSERT_TRUE(scale.isEmpty());
  // Trim start and fade-in end at 0.5 (the trim start handle at 1), the
  // others at W - 0.5; the states still follow the values.
  EXPECT_EQ(20 + 1 - 4, handle(InStart)->getAbsolutePosition().x);
  EXPECT_EQ(20 + 1 - 4, handle(InEnd)->getAbsolutePosition().x);
  EXPECT_EQ(20 + 360 - 4, handle(OutStart)->getAbsolutePosition().x);
  EXPECT_EQ(20 + 360 - 4, handle(OutEnd)->getAbsolutePosition().x);
  EXPECT_TRUE(handle(InStart)->isActive());
  EXPECT_TRUE(handle(InEnd)->isActive());
  EXPECT_FALSE(handle(OutStart)->isActive());
  EXPECT_TRUE(handle(OutEnd)->isActive());
  EXPECT_EQ(1, tinting->getCropBeforeArea().x1);
  EXPECT_EQ(360, tinting->getCropAfterArea().x0);

  // The mouse over the overlay keeps the handles shown after the drag.
  frame->mouseEntered();
  mouse(UI::MouseMove, 200, 80);
  ASSERT_TRUE(overlay->isHovered());
  history.steps.clear();
  // The gestures run to the end and record their steps but write nothing, since there is no sample
  // to write.
  drag(InStart, 200);
  doubleClick(InStart);
  doubleClick(OutEnd, -3);
  // This handle's centre is at frame column 380, one past the overlay's last, so the press is made
  // three pixels to the left. Its fade does not exist, so with a usable view the click would have
  // made one; here it neither writes nor records.
  const Point out = centre(OutStart) + Point(-3, 0);
  mouse(UI::MouseLeftDown, out.x, out.y);
  mouse(UI::MouseLeftUp, out.x, out.y);
  EXPECT_EQ(0, values->trimEnd.sets + values->trimStart.sets + values->fadeIn.sets + values->fadeOut.sets);
  EXPECT_EQ((std::vector<std::string>{"Trim Start Changed", "Trim Start Reset", "Trim End Reset"}), steps());
  EXPECT_EQ(0u, overlay->getHeldTrimStarts());
}

// Linear fade-in over columns 6 to 18, cosine fade-out over 40 to 52, guides
// at the four handles, the handles on top.
TEST_F(Overlays, ContoursAndGuidesAreDrawnBetweenTheHandles) {
  trim_test::TestImage("TrimTest/dot.png", 5, 5, 0xFF40A0FFu);
  // 6000 samples over 60 columns make 100 samples a column, so the trim start at 600 stands at
  // column 6.
  make(6000, true, 60, 30, "TrimTest/dot.png");
  // Children draw at their frame positions: the overlay stands at the frame's origin.
  for (UI::Window* w : {waveform, static_cast<UI::Window*>(tinting), static_cast<UI::Window*>(overlay)})
    w->setBounds(0, 0, 60, 30);
  values->fadeInType.set(1u);
  values->fadeOutType.set(2u);
  set(600, 5399, {600, 1799}, {4200, 5399});
  EXPECT_TRUE(matchesGolden(render(overlay), "overlay_60x30"));
}

TEST_F(Overlays, CurveShapesGiveTheContourRows) {
  struct Case {
    unsigned type;
    double t, g;
  };
  // Numbers 0 to 3 are the menu's curves, and a number past them, such as 4, gives 0. The cosine
  // can be checked by hand: (1 - cos(0.125 pi)) / 2 = 0.038.
  const Case cases[] = {
      {0, 0.5, 0.278}, {0, 0.875, 0.921}, {1, 0.375, 0.375}, {2, 0.5, 0.5},
      {2, 0.125, 0.038}, {3, 0.5, 0.678}, {3, 0.125, 0.128}, {4, 0.5, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(c.g, TrimFadeOverlay::curveShape(c.type, c.t), 0.0005) << c.type << " at " << c.t;
  // Four columns, t = 0.125 .. 0.875, between rows 4.5 and 94.5.
  const std::vector<float> linear = TrimFadeOverlay::buildFadeCurve(1, 4, 4.5f, 94.5f);
  ASSERT_EQ(4u, linear.size());
  // Rows grow downwards, so a low level gives a high row: the first point has level 0.125 and
  // stands at 4.5 + 0.875 x 90 = 83.25. The columns are sampled at their centres, (i + 0.5) / 4.
  const float want[] = {4.5f + 0.875f * 90, 4.5f + 0.625f * 90, 4.5f + 0.375f * 90, 4.5f + 0.125f * 90};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(want[i], linear[i]) << i;
  const std::vector<float> cosine = TrimFadeOverlay::buildFadeCurve(2, 4, 4.5f, 94.5f);
  EXPECT_NEAR(4.5f + (1 - 0.038f) * 90, cosine[0], 0.05f);
  // A bottom above the top draws flat at the top.
  for (float y : TrimFadeOverlay::buildFadeCurve(3, 3, 50.0f, 10.0f)) EXPECT_FLOAT_EQ(50.0f, y);
  // No columns give no points, so a caller may pass an empty width.
  EXPECT_TRUE(TrimFadeOverlay::buildFadeCurve(1, 0, 0.0f, 1.0f).empty());
}

// A view of three samples of a track of a billion: 120 pixels a sample puts
// the trim start 6e10 pixels to the left and the trim end as far to the
// right. The handles stand beyond the edges at the geometry bound, and the
// contour that crosses the view is drawn from its visible points.
TEST_F(Overlays, AFewSamplesOfALongTrackKeepTheHandlesInRangeAndDrawTheVisibleContour) {
  const long long L = 1000000000;
  make(L, true, 360, 100);
  scale.setViewRange(UI::TimeScale::SampleRange(uint64_t(L / 2), uint64_t(L / 2 + 2)), true);
  values->fadeInType.set(1u);
  set(0, L - 1, {0, L / 2}, kNone);
  // The position is cut off at 32767 pixels either way, which keeps a far boundary within the
  // range that window rectangles and drawing can take. The 4 is half the handle's width.
  EXPECT_EQ(-32767 - 4, handle(InStart)->getRect().left);
  EXPECT_EQ(32767 - 4, handle(OutEnd)->getRect().left);
  EXPECT_EQ(32767 - 4, handle(OutStart)->getRect().left);
  // Adding the 4 back gives the column of the handle's centre, where the fade ends.
  const int fadeEnd = handle(InEnd)->getRect().left + 4;
  EXPECT_GT(fadeEnd, 0);
  EXPECT_LT(fadeEnd, 360);
  // The linear contour ends at the top handle's row: near the fade's end it
  // runs along rows 4 and 5 (centre row 4.5) up to the handle.
  for (UI::Window* w : {waveform, static_cast<UI::Window*>(tinting), static_cast<UI::Window*>(overlay)})
    w->setBounds(0, 0, 360, 100);
  const golden::Pixels px = render(overlay);
  int lit = 0;
  // The handle reaches four columns left of its centre, so the count stops short of it and sees
  // just the contour. The mask drops alpha, and 0x202020 is the background.
  for (int x = 0; x + 6 < fadeEnd; ++x)
    if ((px.at(x, 4) & 0xFFFFFFu) != 0x202020u || (px.at(x, 5) & 0xFFFFFFu) != 0x202020u) ++lit;
  // The loop can count at most fadeEnd - 6 columns, so this leaves a few unlit where the line has
  // not yet come up to these two rows.
  EXPECT_GT(lit, fadeEnd - 20);
  // The points drawn are those of the view and a margin beyond its edge, not
  // one for every column of the fade.
  EXPECT_GE(overlay->getContourPointCount(false), size_t(fadeEnd));
  // The argument false asks for the fade-in. The upper limit is what shows the cut: the whole fade
  // would need a point for each of its columns, tens of thousands even after the cut at 32767.
  EXPECT_LE(overlay->getContourPointCount(false), size_t(fadeEnd) + 8);
}

// A fade that reaches past both edges looks the same whether every point is
// drawn or only those in view: fade-in points run rightwards from the trim
// start, fade-out points leftwards from the trim end.
TEST_F(Overlays, TheContourInViewIsTheWholeContoursPicture) {
  make(6000, true, 60, 30, "TrimTest/handle.png");
  for (UI::Window* w : {waveform, static_cast<UI::Window*>(tinting), static_cast<UI::Window*>(overlay)})
    w->setBounds(0, 0, 60, 30);
  // A colour with alpha 0 removes the guides, so nothing but the contour is left on the
  // background. The reference picture has no guides.
  overlay->setProperty<unsigned int>(String("Vertical Node Guide Color"), 0x00000000u);
  // The reference line below is drawn 3 wide, so the two values have to change together.
  overlay->setProperty<float>(String("Fade Contour Thickness"), 3.0f);
  overlay->onMouseLeave();  // the handles hidden
  // At this scale the whole fade is 360 columns wide. It starts 120 columns left of the view and
  // ends 240 columns to the right of its left edge, so both ends are out of sight.
  scale.setViewRange(UI::TimeScale::SampleRange(2000, 2999), true);  // 60 columns of 1000 samples
  // The row of a handle's centre within the overlay, with 0.5 added to reach the middle of the
  // pixel. The contour runs between these rows.
  auto centre = [](const UI::Window* w) { return float(w->getRect().top + w->getHeight() / 2) + 0.5f; };
  for (bool fadeOut : {false, true})
    for (unsigned type : {0u, 1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << (fadeOut ? "fade-out " : "fade-in ") << type);
      (fadeOut ? values->fadeOutType : values->fadeInType).set(type);
      set(0, 5999, fadeOut ? kNone : SampleRange(0, 5999), fadeOut ? SampleRange(0, 5999) : kNone);
      const golden::Pixels shown = render(overlay);
      // The view is 60 columns wide, so fewer than 80 points proves that the contour was cut to
      // the view and its margin.
      EXPECT_LT(overlay->getContourPointCount(fadeOut), 80u);

      // The whole contour, every point, by the same renderer.
      const TrimFadeOverlay::Boundaries b = overlay->getBoundaries();
      const int xs = int(std::round(fadeOut ? b.fadeOutStart : b.trimStart));
      const int xe = int(std::round(fadeOut ? b.trimEnd : b.fadeInEnd));
      // These two guard the set-up: if an end came near the view, the comparison would no longer
      // test a contour cut on both sides.
      ASSERT_LT(xs, -60);
      ASSERT_GT(xe, 120);
      // Both end columns count, hence the 1.
      const int n = xe - xs + 1;
      const std::vector<float> ys =
          fadeOut ? TrimFadeOverlay::buildFadeCurve(type, n, centre(handle(OutStart)), centre(handle(OutEnd)))
                  : TrimFadeOverlay::buildFadeCurve(type, n, centre(handle(InEnd)), centre(handle(InStart)));
      // The x values must pair with the curve's first point, which is at the trim. A fade-out
      // therefore counts down from the trim end, and a fade-in counts up from the trim start.
      std::vector<float> xsAll(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) xsAll[size_t(i)] = fadeOut ? float(xe) + 0.5f - float(i) : float(xs) + 0.5f + float(i);
      UI::MemoryDrawContext dc("Reference");
      dc.setSize(UI::Size(60, 30), 1.0f);
      dc.setOrigin(UI::Point(0, 0));
      dc.setClip(UI::Rect(0, 59, 0, 29));
      // The background has to be the one render() uses, since the pictures are compared pixel by
      // pixel.
      dc.fillRect(UI::Rect(0, 59, 0, 29), 1, 0xFF202020u, 255);
      {
        // The renderer lives in a scope of its own, so it is finished before the pixels are read.
        UI::AGGInlineRenderer renderer(String("Reference"), &dc);
        renderer.drawPolyline(xsAll.data(), ys.data(), unsigned(n), 0xFFFFFFFFu, 3.0f, 1.0f);
      }
      const auto buffer = dc.getDIBSection();
      const golden::Pixels whole =
          golden::copyPixels(buffer->getPixels(), buffer->getWidth(), buffer->getHeight(), int(buffer->getStride()));
      int differing = 0, lit = 0;
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) {
          // The comparison is exact, with no tolerance, so a cut that changed the line's smoothing
          // at the edge of the view would count.
          differing += shown.at(x, y) != whole.at(x, y);
          lit += (whole.at(x, y) & 0xFFFFFFu) != 0x202020u;
        }
      EXPECT_EQ(0, differing);
      // Two blank pictures would also agree, so the reference must show a line with more than one
      // lit pixel a column on average.
      EXPECT_GT(lit, 60) << "the contour crosses the view";
    }
}

}  // namespace
