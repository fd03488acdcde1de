/*
 * Checks where a bracket set places its brackets and caption, how they draw, and how they open and
 * close, alone and inside a dialog. The brackets live in an inner window of the set, while the
 * caption is a text beside the set under the same parent, so moves, hiding and colour have to be
 * passed on to it. Animations run on a manual clock: run() moves the time and ticks the frame's
 * animator, so a test chooses the moment it looks at.
 */
#include "ui/widgets/BracketSet.h"

#include <vector>

#include "ui/core/Dialog.h"
#include "ui/core/Frame.h"
#include "ui/core/UIClock.h"
#include "ui/core/WindowAnimator.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::BracketSet;
using UI::Point;
using UI::Rect;

class BracketSets : public widget_test::WidgetFixture {
 protected:
  BracketSets() { useTestFonts(); }
  // Steps of 10 ms take an animation through its middle states. The length is rounded up to a full
  // step: run(15) advances 20 ms.
  void run(unsigned ms) {
    for (unsigned t = 0; t < ms; t += 10) {
      clock.advance(10);
      frame->getAnimator()->tick();
    }
  }
  UI::ManualUIClock clock{1000};
};

TEST_F(BracketSets, TheCaptionIsCentredOnTheTopEdge) {
  BracketSet* b = new BracketSet(frame, root, "Limiter", "Limiter");
  EXPECT_EQ(b->getWidth(), 100);
  EXPECT_EQ(b->getColor(), 0xFF808080u);
  UI::Text* caption = b->getCaptionText();
  EXPECT_EQ(caption->getParent(), root);
  EXPECT_EQ(caption->getName(), String("BracketSet Limiter Caption Text"));
  EXPECT_EQ(caption->getFont().get(), 1u);
  // The size is read before the move, so the later check can tell that the caption was shifted and
  // not resized. The new centre is 20 + 200 / 2 = 120, and half the caption's height stands above
  // the top edge at 40.
  const int cw = caption->getWidth(), ch = caption->getHeight();
  ASSERT_GT(cw, 20);
  b->setBounds(20, 40, 200, 100);
  EXPECT_EQ(caption->getRect().left, 20 + 100 - cw / 2);
  EXPECT_EQ(caption->getRect().top, 40 - ch / 2);
  EXPECT_EQ(caption->getWidth(), cw) << "the caption keeps its size";
  EXPECT_EQ(b->getBracketWindow()->getRect(), Rect(0, 199, 0, 99));
  b->setProperty<unsigned int>("Color", 0xFF20A0E0u);
  EXPECT_EQ(caption->getColor(), 0xFF20A0E0u);
  b->hide();
  EXPECT_FALSE(caption->isVisible());
  b->show();
  EXPECT_TRUE(caption->isVisible());
  b->setCaption("Gate");
  EXPECT_EQ(b->getCaption(), String("Gate"));
}

TEST_F(BracketSets, TheBracketsFollowTheBracketWindow) {
  BracketSet* b = new BracketSet(frame, root, "Set", "");
  b->setBounds(0, 0, 200, 100);
  b->setAlpha(200);
  widget_test::RecordingDrawContext dc;
  b->draw(dc);
  ASSERT_EQ(dc.fills.size(), 6u);
  // Two bars 6 wide at the sides, then four arms 14 long and one row high. The arms start at 6 and
  // end at 193, right beside the bars, so no pixel is painted twice, which would show at an alpha
  // below 255.
  const Rect expected[6] = {Rect(0, 5, 0, 99),     Rect(194, 199, 0, 99), Rect(6, 19, 0, 0),
                            Rect(6, 19, 99, 99),   Rect(180, 193, 0, 0),  Rect(180, 193, 99, 99)};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(dc.fills[i].rect, expected[i]) << i;
    EXPECT_EQ(dc.fills[i].style, 1);
    EXPECT_EQ(dc.fills[i].alpha, 200u) << "the set's alpha reaches the brackets as the window's group alpha";
  }
  b->setBounds(0, 0, 60, 40);
  EXPECT_TRUE(matchesGolden(render(b), "bracket-set"));
}

TEST_F(BracketSets, OpeningSpreadsFromTheCentreLineAndClosingRemovesThem) {
  BracketSet* b = new BracketSet(frame, root, "Set", "Caption");
  b->setBounds(0, 0, 200, 100);
  UI::Window* brackets = b->getBracketWindow();
  b->animateOpen(checked_value<unsigned int>(1u), 100, checked_value<unsigned int>());
  // Opening starts as one column at the centre, 200 / 2 = 100, with the full height and alpha 0.
  // The two runs below add up to 110 ms, just past the 100 passed here.
  EXPECT_EQ(brackets->getRect(), Rect(100, 100, 0, 99));
  EXPECT_EQ(brackets->getOwnAlpha(), 0);
  run(50);
  EXPECT_GT(brackets->getOwnAlpha(), 0);
  EXPECT_LT(brackets->getRect().left, 100);
  EXPECT_GT(brackets->getRect().left, 0);
  run(60);
  EXPECT_EQ(brackets->getRect(), Rect(0, 199, 0, 99));
  EXPECT_EQ(brackets->getOwnAlpha(), 255);
  b->animateClose(checked_value<unsigned int>(1u), 100, checked_value<unsigned int>());
  run(110);
  EXPECT_EQ(brackets->getOwnAlpha(), 0);
  widget_test::RecordingDrawContext dc;
  b->draw(dc);
  // The loop accepts both outcomes of a closed set: no fills at all, or fills with alpha 0.
  for (const auto& f : dc.fills) EXPECT_EQ(f.alpha, 0u);
  // With a length of 0 the caption is gone at once, without a tick of the animator.
  b->fadeOutCaption(checked_value<unsigned int>(1u), 0, checked_value<unsigned int>());
  EXPECT_EQ(b->getCaptionText()->getOwnAlpha(), 0);
}

// A dialog holding a bracket set among its windows.
class BracketDialog : public UI::Dialog::Base {
 public:
  BracketDialog(UI::Frame* frame, UI::Window* parent) : Base(frame, parent, "Brackets", "Dither", 0) {
    set = new BracketSet(frame, this, "Noise Shaping", "Noise Shaping");
    set->setBounds(20, 40, 200, 50);
  }
  void collectTabOrder(std::vector<UI::Window*>&) override {}
  BracketSet* set;
};

TEST_F(BracketSets, DialogsOpenTheirBracketsAndFadeTheCaptionsWithTheirEntrance) {
  BracketDialog* d = new BracketDialog(frame, root);
  UI::Window* brackets = d->set->getBracketWindow();
  UI::Text* caption = d->set->getCaptionText();
  d->present();
  EXPECT_EQ(d->getState(), UI::Dialog::Base::Appearing);
  EXPECT_EQ(brackets->getOwnAlpha(), 0);
  EXPECT_EQ(caption->getOwnAlpha(), 0);
  run(600);
  EXPECT_EQ(d->getState(), UI::Dialog::Base::FullyVisible);
  EXPECT_EQ(brackets->getRect(), Rect(0, 199, 0, 49));
  EXPECT_EQ(brackets->getOwnAlpha(), 255);
  EXPECT_EQ(caption->getOwnAlpha(), 255);
  d->dismiss(true);
  run(600);
  EXPECT_EQ(d->getState(), UI::Dialog::Base::FullyHidden);
  EXPECT_EQ(brackets->getOwnAlpha(), 0);
  // Dismissing leaves the brackets folded to the centre column, the same shape from which opening
  // starts.
  EXPECT_EQ(brackets->getRect(), Rect(100, 100, 0, 49));
  EXPECT_EQ(caption->getOwnAlpha(), 0);
}

}  // namespace
