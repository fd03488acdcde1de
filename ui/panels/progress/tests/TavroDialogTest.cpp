/*
 * Renders the dialog to pixels and probes single ones to tell the palette fill, the picture over
 * it and the children apart; keys, text shortening and the modal shell's calls are checked through
 * return values and recorded calls. The fixture makes one dialog, and tests that need other
 * conditions make a second. The stretched picture is built while painting, so tests change a
 * property, read the rebuild count, render and read it again. The picture itself is looked up
 * during construction, so the resources and an override folder must be in place before a dialog is
 * made.
 */
#include "ui/panels/progress/TavroDialog.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "TsBase/Util/SystemInfo.h"
#include "TsBase/Util/ResourceManager.h"
#include "ui/graphics/DIBits.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;
using UI::Size;
using UI::Dialog::TavroDialog;

// The dark background picture's rim and its fill just inside the rim.
constexpr uint32_t kPictureRim = 0xFF969EA6u;  // the picture's left edge
// Has to differ from the rim colour, since a probe tells picture from fill by comparing against
// these two values.
constexpr uint32_t kBackground = 0xFF405060u;

// A child that fills itself with one colour.
class FilledWindow : public UI::Window {
 public:
  FilledWindow(UI::Frame* frame, UI::Window* parent, const char* name, unsigned color)
      : Window(frame, parent, name), m_color(color) {}
  void draw(UI::DrawContext& dc) override { dc.fillRect(getLocalRect(), 1, m_color, 255); }

 private:
  unsigned m_color;
};

class TavroDialogTest : public widget_test::WidgetFixture {
 protected:
  TavroDialogTest() {
    // Must come before the dialog is made, which looks up its picture while it is constructed.
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    canvas->setPaletteColor("DialogBackgroundColor", kBackground & 0x00FFFFFFu);  // alpha 0: the fill ignores it
    dialog = new TavroDialog(frame, root, "Test Dialog", "Caption Nobody Shows");
    dialog->setBounds(0, 0, 700, 400);  // room for the 680 x 372 picture at (5, 5)
  }
  // The fixture never deletes it; a test that does so itself sets it to null.
  TavroDialog* dialog = nullptr;
};

TEST_F(TavroDialogTest, DrawsThePictureAtItsOwnSizeAtFiveFiveWhileThePropertiesReadTheirDefaults) {
  ASSERT_TRUE(dialog->getDarkBackgroundImage()) << "the dark background picture is missing from the resources";
  const Size own = dialog->getDarkBackgroundImage()->getSize();
  EXPECT_EQ(dialog->getDarkBackgroundSize(), own);
  EXPECT_EQ(dialog->getDarkBackgroundPosition(), Point(5, 5));
  // The fallbacks, (0, 0) here and (9, 9) below, differ from the expected defaults, so a property
  // that is not set at all fails instead of passing by chance.
  EXPECT_EQ(dialog->getProperty<Size>("Dark Background Size").value_or(Size(0, 0)), Size(-1, -1));
  EXPECT_EQ(dialog->getProperty<Point>("Dark Background Position").value_or(Point(9, 9)), Point(0, 0));
  // Construction leaves the stretched picture unbuilt; the first render makes it valid.
  EXPECT_FALSE(dialog->isDarkBackgroundValid());

  const golden::Pixels px = render(dialog);
  EXPECT_TRUE(dialog->isDarkBackgroundValid());
  EXPECT_EQ(px.at(4, 4), kBackground) << "the fill is opaque whatever the palette's alpha";
  EXPECT_EQ(px.at(5, 5), kPictureRim);
  // With the 680 x 372 picture this is (684, 376), its last pixel, and the next probe is (685,
  // 377), one step outside but still within the 700 x 400 dialog.
  EXPECT_EQ(px.at(5 + own.width - 1, 5 + own.height - 1), kPictureRim);
  EXPECT_EQ(px.at(5 + own.width, 5 + own.height), kBackground);
  // The caption is shown nowhere: no child, no text.
  EXPECT_EQ(dialog->getChildCount(), 0u);
}

TEST_F(TavroDialogTest, TheSizeRebuildsThePictureAtTheNextPaintEvenWhenUnchangedAndThePositionNever) {
  render(dialog);
  // The first paint already counts as one rebuild, so the counts below start from 1.
  ASSERT_EQ(dialog->getDarkBackgroundRebuildCount(), 1u);

  // The position decides where the finished picture is drawn, not its content, so it stays valid
  // and the count stays at 1.
  dialog->setProperty<Point>("Dark Background Position", Point(20, 10));
  EXPECT_TRUE(dialog->isDarkBackgroundValid());
  golden::Pixels px = render(dialog);
  EXPECT_EQ(dialog->getDarkBackgroundRebuildCount(), 1u);
  EXPECT_EQ(px.at(20, 10), kPictureRim);
  EXPECT_EQ(px.at(5, 5), kBackground);

  // Set twice before a paint: both changes merely mark the picture stale, and the one render after
  // them takes the count from 1 to 2, not 3.
  dialog->setProperty<Size>("Dark Background Size", Size(30, 20));
  dialog->setProperty<Size>("Dark Background Size", Size(30, 20));
  EXPECT_EQ(dialog->getDarkBackgroundRebuildCount(), 1u) << "the change itself makes nothing";
  px = render(dialog);
  EXPECT_EQ(dialog->getDarkBackgroundRebuildCount(), 2u);
  EXPECT_EQ(dialog->getStretchedDarkBackground()->getSize(), Size(30, 20));
  EXPECT_EQ(px.at(20, 10), kPictureRim);
  // At (20, 10) a 30 x 20 picture covers x 20 to 49 and y 10 to 29. So (49, 29) is inside, while
  // (50, 29) and (49, 30) are the first pixels beyond it. The inside pixel is compared with the
  // fill because scaling may change the rim's exact colour.
  EXPECT_NE(px.at(20 + 29, 10 + 19), kBackground) << "the scaled picture reaches its last pixel";
  EXPECT_EQ(px.at(20 + 30, 10 + 19), kBackground);
  EXPECT_EQ(px.at(20 + 29, 10 + 20), kBackground);

  // Setting a property to the value it holds still marks the picture stale; a shortcut for equal
  // values would leave the count at 2.
  dialog->setProperty<Size>("Dark Background Size", Size(30, 20));
  render(dialog);
  EXPECT_EQ(dialog->getDarkBackgroundRebuildCount(), 3u) << "the same value still rebuilds";
}

TEST_F(TavroDialogTest, ANegativeSizeDrawsNoDarkBackgroundButStillTheFillAndTheChildren) {
  auto* child = new FilledWindow(frame, dialog, "Child", 0xFF00FF00u);
  child->setBounds(150, 100, 10, 10);
  child->show();
  // One negative side is enough, even with a usable height of 40. The probe at (40, 30) lies
  // within that height, so a picture drawn from the height alone would show there.
  dialog->setProperty<Size>("Dark Background Size", Size(-1, 40));
  const golden::Pixels px = render(dialog);
  EXPECT_EQ(px.at(5, 5), kBackground);
  EXPECT_EQ(px.at(40, 30), kBackground);
  EXPECT_EQ(px.at(155, 105), 0xFF00FF00u);
}

TEST_F(TavroDialogTest, APaletteWithoutTheBackgroundColourFillsBlack) {
  auto* bare = new TavroDialog(frame, root, "Bare", "");
  bare->setBounds(0, 0, 50, 30);
  // Drops the whole palette, including the colour the fixture's constructor set, so the lookup
  // finds nothing.
  canvas->setPalette(nullptr);
  const golden::Pixels px = render(bare, 0xFFFFFFFFu);
  EXPECT_EQ(px.at(1, 1), 0xFF000000u);
}

TEST_F(TavroDialogTest, ReturnAcceptsAndIsTakenEveryOtherKeyPassesOn) {
  int accepted = 0;
  struct Case {
    unsigned key;
    bool handled;
  } cases[] = {{13, true}, {27, false}, {4096, false}, {'a', false}, {9, false}, {3, false}};
  // Runs the same keys with no listener first: whether a key counts as handled depends on the key,
  // not on somebody being connected to acceptRequested.
  TavroDialog* unconnected = new TavroDialog(frame, root, "Unconnected", "");
  for (const Case& c : cases) {
    EXPECT_EQ(unconnected->onKeyDown(c.key, 0, false), c.handled) << "key " << c.key << " with nothing connected";
  }
  dialog->acceptRequested.connect(dialog, [&accepted] { ++accepted; });
  for (const Case& c : cases) {
    // Counted from the value before the key, so that every key is judged alone: one signal for 13,
    // none for the others.
    const int before = accepted;
    EXPECT_EQ(dialog->onKeyDown(c.key, 0, false), c.handled) << "key " << c.key;
    EXPECT_EQ(accepted - before, c.handled ? 1 : 0) << "key " << c.key;
  }
}

TEST_F(TavroDialogTest, TruncatedTextKeepsTheFullTextAsTooltipAndFixesTheLabelsWidth) {
  // The cases depend on measured text widths, so the fonts are set before a label is made.
  useTestFonts();
  struct Case {
    const char* text;
    UI::EllipsisMode mode;
    bool shortened;
  } cases[] = {
      {"Fits", UI::EllipsisMode::Middle, false},
      {"A rather long description of an export that does not fit", UI::EllipsisMode::Middle, true},
      {"A rather long description of an export that does not fit", UI::EllipsisMode::End, true},
  };
  for (const Case& c : cases) {
    auto* label = new UI::Text(frame, dialog, "Label", "", checked_value<unsigned int>(0u), UI::Window::LayoutCodeMade,
                               checked_value<Point>(), checked_value<unsigned int>(), checked_value<String>(), true);
    label->setBounds(0, 0, 80, 16);
    // Guards the check further down: the width must start out unfixed for isFixedWidth() to prove
    // that setTruncatedText fixed it.
    ASSERT_FALSE(label->isFixedWidth());
    dialog->setTruncatedText(label, c.text, c.mode);
    const String shown = label->getText();
    // Holds for the text that fits as well; the tooltip does not depend on shortening.
    EXPECT_EQ(label->getProperty<String>("ToolTip").value_or(String()), String(c.text)) << c.text;
    EXPECT_TRUE(label->isFixedWidth()) << c.text;
    EXPECT_EQ(label->getWidth(), 80) << c.text;
    if (c.shortened) {
      // The expected text comes from the label's own ellipsize at 80 pixels, so the test does not
      // spell out where the cut falls.
      EXPECT_EQ(shown, label->ellipsize(c.text, 80, c.mode)) << c.text;
      EXPECT_LE(label->measureTextWidth(shown), 80) << c.text;
      EXPECT_NE(shown, String(c.text));
    } else {
      EXPECT_EQ(shown, String(c.text));
    }
    // The next case needs a fresh label whose width is not fixed yet.
    delete label;
  }
  // A text exactly as wide as the label stays whole.
  auto* label = new UI::Text(frame, dialog, "Exact", "", checked_value<unsigned int>(0u), UI::Window::LayoutCodeMade,
                             checked_value<Point>(), checked_value<unsigned int>(), checked_value<String>(), true);
  const String text("Exactly");
  label->setBounds(0, 0, label->measureTextWidth(text), 16);
  // Fixed to the measured width, the text has no pixel to spare; a comparison that shortened at
  // equal width would fail here.
  label->setFixedWidth(label->measureTextWidth(text));
  dialog->setTruncatedText(label, text, UI::EllipsisMode::Middle);
  EXPECT_EQ(label->getText(), text);
}

TEST_F(TavroDialogTest, WithoutItsPictureTheDialogDrawsNoDarkBackground) {
  // An unreadable picture in the resource override folder counts as a missing one.
  char folder[] = "/tmp/tavro-dialog-XXXXXX";
  // mkdtemp writes the real name over the X's, so folder has to be a writable array.
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = std::string(folder) + "/UI/png/Dialog";
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
  FILE* f = std::fopen((dir + "/options_dark_background_selected.png").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("not a picture at all", f);
  std::fclose(f);
  delete dialog;  // the picture is cached while a dialog holds it
  dialog = nullptr;
  Util::ResourceManager::GetInstance().SetOverrideFolder(Util::FolderPath(String(folder) + "/"));
  auto* bare = new TavroDialog(frame, root, "No Picture", "");
  // Cleared right after construction: the new dialog has already failed to find its picture and
  // does not look again, and the override belongs to a shared manager that later tests use.
  Util::ResourceManager::GetInstance().SetOverrideFolder(checked_value<Util::FolderPath>());
  std::system(("rm -rf '" + std::string(folder) + "'").c_str());

  bare->setBounds(0, 0, 60, 40);
  EXPECT_FALSE(bare->getDarkBackgroundImage());
  const golden::Pixels px = render(bare);
  // Two opposite corners, the point (5, 5) where a picture would start, and the middle of the 60 x
  // 40 dialog.
  for (const Point& p : {Point(0, 0), Point(5, 5), Point(30, 20), Point(59, 39)})
    EXPECT_EQ(px.at(p.x, p.y), kBackground) << p.x << "," << p.y;
  bare->setProperty<Size>("Dark Background Size", Size(20, 10));
  const golden::Pixels sized = render(bare);
  EXPECT_EQ(sized.at(6, 6), kBackground) << "a size alone draws nothing without the picture";
}

// What the modal shell calls reaches the dialog's own answers.
class AnsweringDialog : public TavroDialog {
 public:
  using TavroDialog::TavroDialog;
  void aboutToShow() override { calls.push_back("aboutToShow"); }
  void onCancelled() override { calls.push_back("onCancelled"); }
  bool onAccept() override {
    calls.push_back("onAccept");
    return allow;
  }
  std::vector<std::string> calls;
  // The answer onAccept gives; while it is false the dialog refuses to end.
  bool allow = false;
};

TEST_F(TavroDialogTest, TheShellsCallsReachTheAnswersAndTheDefaultsLetTheDialogClose) {
  // Called through the base class, as a shell would, so the virtual calls are what is tested.
  UI::DialogWindow& plain = *dialog;
  plain.prepareToRun();
  plain.setShell(nullptr);
  plain.onShellClosed();
  EXPECT_TRUE(plain.canEndModal());

  auto* answering = new AnsweringDialog(frame, root, "Answering", "");
  UI::DialogWindow& shellSide = *answering;
  shellSide.prepareToRun();
  shellSide.onShellClosed();
  EXPECT_FALSE(shellSide.canEndModal());
  answering->allow = true;
  EXPECT_TRUE(shellSide.canEndModal());
  // prepareToRun leads to aboutToShow, onShellClosed to onCancelled, and canEndModal to onAccept;
  // it was asked twice, hence the two entries at the end.
  EXPECT_EQ(answering->calls, (std::vector<std::string>{"aboutToShow", "onCancelled", "onAccept", "onAccept"}));
}

TEST_F(TavroDialogTest, TabOrderGoesToTheFrame) {
  auto* a = new UI::Window(frame, dialog, "A");
  auto* b = new UI::Window(frame, dialog, "B");
  // The reverse of the creation order, so the frame's result cannot come from the order in which
  // the children were made.
  dialog->setTabOrder({b, a});
  EXPECT_EQ(frame->getTabOrder(), (std::vector<UI::Window*>{b, a}));
}

}  // namespace
