#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app-frame/CommandManager.h"
#include "app/mainwindow/Commands.h"
#include "app/views/ResizableTab.h"
#include "app/views/TavroResizableTab.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "TsBase/Util/PropertyTypes.h"
#include "TsBase/Util/StyleSheet.h"
#include "ui/widgets/StretchableBitmap.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronProperMenu.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::DIBits;
using UI::Point;
using UI::Rect;
using UI::ResizableTab;
using UI::Size;
using UI::TavroResizableTab;

constexpr unsigned kLeft = 0xFFFF0000u;
constexpr unsigned kMid = 0xFF00FF00u;
constexpr unsigned kRight = 0xFF0000FFu;
constexpr unsigned kInactive = 0xFF808080u;
constexpr unsigned kBackground = 0xFF202020u;
constexpr int kHeight = 8;

// A one-colour image entered in the image cache under a name of its own;
// the cache holds it while someone keeps it, here for the whole run.
String cacheImage(const std::string& name, int width, unsigned color) {
  static std::vector<std::shared_ptr<DIBits>> kept;
  kept.push_back(DIBits::create(Size(width, kHeight), checked_value<unsigned>(color)));
  UI::cacheEmbeddedImage(String(name.c_str()), kept.back(), 0.0f);
  return String(name.c_str());
}

// The six image properties of a tab: the active set in three colours with
// caps of the given widths, the inactive set grey.
void setImages(UI::Window* tab, int leftWidth, int rightWidth, const std::string& tag) {
  tab->setProperty<String>("Left Active Image", cacheImage("tabtest/la" + tag, leftWidth, kLeft));
  tab->setProperty<String>("Right Active Image", cacheImage("tabtest/ra" + tag, rightWidth, kRight));
  tab->setProperty<String>("Mid Active Image", cacheImage("tabtest/ma" + tag, 3, kMid));
  tab->setProperty<String>("Left Inactive Image", cacheImage("tabtest/li" + tag, leftWidth, kInactive));
  tab->setProperty<String>("Right Inactive Image", cacheImage("tabtest/ri" + tag, rightWidth, kInactive));
  tab->setProperty<String>("Mid Inactive Image", cacheImage("tabtest/mi" + tag, 3, kInactive));
}

// Where the colours of one pixel row change: the x of each run's start.
std::vector<std::pair<int, unsigned>> runs(const golden::Pixels& p, int y) {
  std::vector<std::pair<int, unsigned>> out;
  for (int x = 0; x < p.width; ++x)
    if (out.empty() || out.back().second != p.at(x, y)) out.emplace_back(x, p.at(x, y));
  return out;
}

class TrackTab : public widget_test::WidgetFixture {
 protected:
  // Counts the presses that reach the window behind the tabs.
  class Strip : public UI::Window {
   public:
    using Window::Window;
    bool onMouseLeftPress(const Point&, unsigned) override {
      ++presses;
      return true;
    }
    bool onMouseRightPress(const Point&, unsigned) override {
      ++rightPresses;
      return true;
    }
    int presses = 0;
    int rightPresses = 0;
  };
};

// Left cap at 0, the middle from L, the right cap where the middle ends: the
// base tab tiles the room between the caps, the product tab tiles the whole
// width and draws only up to width - R.
TEST_F(TrackTab, CapsAndMiddleMeetWhereTheCapWidthsSay) {
  struct Case {
    bool product;
    int left, right, width;
  } cases[] = {{false, 20, 20, 125}, {true, 20, 20, 125}, {false, 10, 30, 125},
               {true, 10, 30, 125},  {true, 10, 30, 60},  {false, 5, 15, 40}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "product " << c.product << " caps " << c.left << "/" << c.right << " width "
                                    << c.width);
    const std::string tag = std::to_string(n++);
    std::unique_ptr<ResizableTab> tab(
        c.product ? new TavroResizableTab(frame, root, "T", String(""), checked_value<unsigned int>())
                  : new ResizableTab(frame, root, "T", String(""), checked_value<unsigned int>()));
    setImages(tab.get(), c.left, c.right, tag);
    tab->setBounds(0, 0, tab->getWidth(), kHeight);
    // Tiling follows a change of width only.
    tab->setWidth(c.width + 1);
    tab->setWidth(c.width);
    tab->setSelected(true);
    ASSERT_EQ(c.width, tab->getWidth());
    const int room = c.width - c.left - c.right;
    EXPECT_EQ(c.product ? c.width : room, tab->getMidTiling(true)->getWidth());
    EXPECT_EQ(c.product ? c.width : room, tab->getMidTiling(false)->getWidth());
    const std::vector<std::pair<int, unsigned>> expected = {{0, kLeft}, {c.left, kMid}, {c.width - c.right, kRight}};
    EXPECT_EQ(expected, runs(widget_test::renderAlone(tab.get(), kBackground), kHeight / 2));
  }
}

TEST_F(TrackTab, ASetWithAPartMissingDrawsNoImage) {
  struct Case {
    const char* missing;
    bool active;
  } cases[] = {{"Left Active Image", true},   {"Right Active Image", true},  {"Mid Active Image", true},
               {"Left Inactive Image", false}, {"Mid Inactive Image", false}, {"Right Inactive Image", false}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    TavroResizableTab tab(frame, root, "T", String(""), checked_value<unsigned int>());
    setImages(&tab, 10, 10, "missing" + std::to_string(n++));
    tab.setProperty<String>(c.missing, String("tabtest/no such image"));
    tab.setBounds(0, 0, tab.getWidth(), kHeight);
    tab.setWidth(60);
    tab.setSelected(c.active);
    const golden::Pixels p = widget_test::renderAlone(&tab, kBackground);
    const std::vector<std::pair<int, unsigned>> empty = {{0, kBackground}};
    EXPECT_EQ(empty, runs(p, kHeight / 2));
    // The other set still draws.
    tab.setSelected(!c.active);
    EXPECT_NE(kBackground, widget_test::renderAlone(&tab, kBackground).at(0, kHeight / 2));
  }
}

// Images set after the last width change leave the middle at the image's own
// size; the present width changes nothing, and only what the tiling holds
// is drawn.
TEST_F(TrackTab, ThePresentWidthChangesNothingEvenAfterNewImages) {
  TavroResizableTab tab(frame, root, "T", String(""), checked_value<unsigned int>());
  tab.setBounds(0, 0, tab.getWidth(), kHeight);
  tab.setWidth(80);
  setImages(&tab, 10, 10, "same");
  tab.setWidth(80);
  EXPECT_EQ(3, tab.getMidTiling(true)->getWidth());
  tab.setSelected(true);
  const std::vector<std::pair<int, unsigned>> drawn = {{0, kLeft}, {10, kMid}, {13, kBackground}, {70, kRight}};
  EXPECT_EQ(drawn, runs(widget_test::renderAlone(&tab, kBackground), kHeight / 2));
  tab.setWidth(81);
  EXPECT_EQ(81, tab.getMidTiling(true)->getWidth());
}

TEST_F(TrackTab, ACaptionThatDoesNotFitIsShortenedAndStaysShortWhenWider) {
  useTestFonts();
  const String caption("A rather long track name that cannot fit.wav");
  TavroResizableTab tab(frame, root, "T", caption, checked_value<unsigned int>(0u));
  setImages(&tab, 10, 10, "caption");
  tab.setBounds(0, 0, tab.getWidth(), 40);
  tab.setWidth(100);
  UI::Text* text = tab.getCaptionText();
  const String shortened = text->getText();
  EXPECT_NE(caption.StdString(), shortened.StdString());
  EXPECT_NE(std::string::npos, shortened.StdString().find("\xE2\x80\xA6"));
  EXPECT_LE(text->measureTextWidth(shortened), 88);
  EXPECT_LE(text->getWidth(), 88);
  EXPECT_EQ(caption.StdString(), tab.getToolTipText().StdString());
  tab.setWidth(300);
  EXPECT_EQ(shortened.StdString(), text->getText().StdString());
  EXPECT_EQ(caption.StdString(), tab.getToolTipText().StdString());

  TavroResizableTab fits(frame, root, "U", String("Mix"), checked_value<unsigned int>(0u));
  setImages(&fits, 10, 10, "caption");
  fits.setWidth(100);
  EXPECT_EQ("Mix", fits.getCaptionText()->getText().StdString());
  EXPECT_EQ("", fits.getToolTipText().StdString());
}

// Wherever its offset starts the caption, the shortened caption ends 12
// pixels before the tab's right edge, also when the offset comes after the
// width (as the strip sets them).
TEST_F(TrackTab, AShortenedCaptionEndsInsideTheTabWhateverItsOffset) {
  useTestFonts();
  const String caption("A rather long track name that cannot fit.wav");
  for (bool offsetFirst : {true, false})
    for (int offset : {0, 24, 40}) {
      SCOPED_TRACE(testing::Message() << offset << (offsetFirst ? " before" : " after") << " the width");
      TavroResizableTab tab(frame, root, "T", caption, checked_value<unsigned int>(0u));
      setImages(&tab, 10, 10, "caption");
      tab.setBounds(0, 0, tab.getWidth(), 40);
      if (offsetFirst) tab.setProperty<int>("Caption X Offset", offset);
      tab.setWidth(100);
      if (!offsetFirst) tab.setProperty<int>("Caption X Offset", offset);
      UI::Text* text = tab.getCaptionText();
      EXPECT_EQ(text->getRect().left, offset);
      EXPECT_NE(std::string::npos, text->getText().StdString().find("\xE2\x80\xA6"));
      EXPECT_LE(offset + text->measureTextWidth(text->getText()), 100 - 12);
      EXPECT_LE(text->getRect().left + text->getWidth(), 100 - 12);
    }
}

TEST_F(TrackTab, NumberLabelTextAndPlace) {
  TavroResizableTab tab(frame, root, "Mix Tab", String("Mix"), checked_value<unsigned int>());
  UI::Text* number = tab.getNumberText();
  ASSERT_EQ(number, tab.findChild("Mix Tab Number Text"));
  EXPECT_EQ("", number->getText().StdString());
  struct Case {
    checked_value<unsigned int> value;
    const char* shown;
  } cases[] = {{7u, "7"}, {0u, "0"}, {checked_value<unsigned int>(), ""}, {4294967295u, "4294967295"}};
  for (const Case& c : cases) {
    tab.setNumber(c.value);
    EXPECT_EQ(c.shown, number->getText().StdString());
  }
  tab.setNumberColor(0xFF123456u);
  EXPECT_EQ(0xFF123456u, number->getColor());
  tab.setCaptionColor(0xFF654321u);
  EXPECT_EQ(0xFF654321u, tab.getCaptionText()->getColor());

  EXPECT_EQ(10, tab.getProperty<int>("Number X Offset").value_or(-1));
  EXPECT_EQ(5, tab.getProperty<int>("Number Y Offset").value_or(-1));
  const Size size = number->getSize();
  tab.setProperty<int>("Number X Offset", 33);
  tab.setProperty<int>("Number Y Offset", 7);
  EXPECT_EQ(33, number->getRect().left);
  EXPECT_EQ(7, number->getRect().top);
  EXPECT_EQ(size, number->getSize());
}

// Selection is the strip's: the product tab stores the flag and leaves the
// caption's colour alone, where the plain tab recolours it.
TEST_F(TrackTab, SelectingStoresTheFlagOnly) {
  TavroResizableTab tab(frame, root, "T", String("Mix"), checked_value<unsigned int>());
  ResizableTab plain(frame, root, "P", String("Mix"), checked_value<unsigned int>());
  tab.setCaptionColor(0xFF010203u);
  plain.setCaptionColor(0xFF010203u);
  tab.setSelected(true);
  plain.setSelected(true);
  EXPECT_TRUE(tab.isSelected());
  EXPECT_EQ(0xFF010203u, tab.getCaptionText()->getColor());
  EXPECT_NE(0xFF010203u, plain.getCaptionText()->getColor());
}

TEST_F(TrackTab, ALeftPressReachesTheStripTooARightPressOpensTheMenuAndStops) {
  Strip strip(frame, root, "Strip");
  strip.setBounds(0, 0, 300, 40);
  TavroResizableTab tab(frame, &strip, "T", String("Mix"), checked_value<unsigned int>());
  tab.setBounds(10, 0, 100, 40);
  int clicks = 0;
  tab.clicked.connect([&clicks]() { ++clicks; });

  EXPECT_TRUE(mouse(UI::MouseLeftDown, 20, 10));
  mouse(UI::MouseLeftUp, 20, 10);
  EXPECT_EQ(1, clicks);
  EXPECT_EQ(1, strip.presses);

  UI::SaffronProperMenu* menu = tab.getContextMenu();
  ASSERT_NE(nullptr, menu);
  EXPECT_FALSE(menu->isVisible());
  EXPECT_TRUE(mouse(UI::MouseRightDown, 30, 12));
  EXPECT_EQ(2, clicks);
  EXPECT_EQ(0, strip.rightPresses);
  EXPECT_TRUE(menu->isVisible());
  ASSERT_EQ(1u, menu->getItemCount());
  EXPECT_EQ("Remove Track", menu->getItemText(0)->getText().StdString());
  EXPECT_EQ("Context Menu", menu->getName().StdString());
  EXPECT_EQ(nullptr, menu->getParent());
}

// "Remove Track" closes the menu and asks for dialog 7; the handler may
// delete the tab (the track goes), which takes the menu with it.
TEST_F(TrackTab, RemoveTrackAsksForTheRemoveAudioDialog) {
  for (bool handlerDeletesTab : {false, true}) {
    SCOPED_TRACE(handlerDeletesTab);
    auto* tab = new TavroResizableTab(frame, root, "T", String("Mix"), checked_value<unsigned int>());
    tab->setBounds(0, 0, 100, 40);
    std::vector<int> asked;
    struct Receiver : Trackable {} receiver;
    Command::CommandManager::connectCommandImpl(
        canvas->getCommandManager()->registerCommand(String(UI::kLaunchDialogCommandId), {}), &receiver,
        [&](const Command::CommandInvocation& invocation) {
          const auto* dialog = dynamic_cast<const UI::DialogCommand*>(&invocation);
          asked.push_back(dialog ? dialog->dialogIndex : -1);
          if (handlerDeletesTab) {
            delete tab;
            tab = nullptr;
          }
          return true;
        });
    UI::SaffronProperMenu* menu = tab->getContextMenu();
    int menusGone = 0;
    menu->getDestroyingSignal().connect([&menusGone]() { ++menusGone; });
    mouse(UI::MouseRightDown, 20, 10);
    mouse(UI::MouseRightUp, 20, 10);
    ASSERT_TRUE(menu->isVisible());
    const Rect item = menu->getItemRect(0);
    const Point at = menu->getAbsolutePosition() + Point(item.left + 4, item.top + 2);
    mouse(UI::MouseLeftDown, at.x, at.y);
    mouse(UI::MouseLeftUp, at.x, at.y);
    EXPECT_EQ(std::vector<int>{UI::DialogCommand::kRemoveAudio}, asked);
    EXPECT_EQ(7, UI::DialogCommand::kRemoveAudio);
    EXPECT_EQ(handlerDeletesTab ? 1 : 0, menusGone);
    if (tab) { EXPECT_FALSE(menu->isVisible()); }
    delete tab;
    EXPECT_EQ(1, menusGone);
    // The frame holds nothing of the tab or its menu.
    EXPECT_EQ(nullptr, frame->getActiveMenu());
    mouse(UI::MouseLeftDown, 20, 10);
    mouse(UI::MouseLeftUp, 20, 10);
    canvas->getCommandManager()->unregisterCommand(String(UI::kLaunchDialogCommandId));
  }
}

// The context menu is a top-level window of the frame: it goes with its tab,
// also while it is open.
TEST_F(TrackTab, TheContextMenuDiesWithItsTab) {
  for (bool open : {false, true}) {
    SCOPED_TRACE(open);
    auto* tab = new TavroResizableTab(frame, root, "T", String("Mix"), checked_value<unsigned int>());
    tab->setBounds(0, 0, 100, 40);
    int menusGone = 0;
    tab->getContextMenu()->getDestroyingSignal().connect([&menusGone]() { ++menusGone; });
    if (open) mouse(UI::MouseRightDown, 20, 10);
    delete tab;
    EXPECT_EQ(1, menusGone);
    EXPECT_EQ(nullptr, frame->getCaptureWindow());
    mouse(UI::MouseMove, 40, 20);
    mouse(UI::MouseLeftDown, 40, 20);
    mouse(UI::MouseLeftUp, 40, 20);
  }
}

TEST_F(TrackTab, FocusGainedIsSignalled) {
  TavroResizableTab tab(frame, root, "T", String("Mix"), checked_value<unsigned int>());
  tab.setBounds(0, 0, 100, 40);
  int gained = 0;
  tab.focusGained.connect([&gained]() { ++gained; });
  frame->setFocus(&tab);
  frame->setFocus(&tab);
  EXPECT_EQ(1, gained);
}

}  // namespace

namespace {

// The number offsets start at the style sheet's values for the tab's
// classes, the most derived class first, else at 10 and 5.
TEST_F(TrackTab, NumberOffsetsStartAtTheStyleSheetsValues) {
  const std::shared_ptr<Util::StyleSheet>& sheet = canvas->getStyleSheet();
  ASSERT_NE(nullptr, sheet);
  sheet->setProperty(String("Tab"), String("Number X Offset"), Util::PropertyTypeName::Int(), boost::any(int(31)));
  sheet->setProperty(String("Tab"), String("Number Y Offset"), Util::PropertyTypeName::Int(), boost::any(int(8)));
  sheet->setProperty(String("TavroResizableTab"), String("Number X Offset"), Util::PropertyTypeName::Int(),
                     boost::any(int(21)));
  TavroResizableTab tab(frame, root, "T", String("Mix"), checked_value<unsigned int>());
  EXPECT_EQ(21, tab.getProperty<int>("Number X Offset").value_or(-1));
  EXPECT_EQ(8, tab.getProperty<int>("Number Y Offset").value_or(-1));
}

}  // namespace
