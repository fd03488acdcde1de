/*
 * Checks the pane that lists the factory's window types and makes a child of the chosen type
 * inside the one selected window. The fixture builds the pane on a host of its own, and tests
 * select windows through the live frame's design object and pick types from the box. Picking a
 * type opens a name field that runs its own event loop and returns once the field has closed, so
 * keys and callbacks are queued on the scripted platform beforehand. Results are then read from
 * the window tree, the selection, the recorded message boxes or a recording draw context.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TsBase/Util/Path.h"
#include "tests/support/RecordingDrawContext.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/InlineEditor.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/core/Canvas.h"
#include "ui/core/KeyCodes.h"
#include "ui/core/LayoutFile.h"
#include "ui/core/SimpleTimer.h"
#include "ui/core/WindowFactory.h"
#include "ui/design/DesignPanelLeftPane.h"
#include "ui/design/DesignPanelStyle.h"
#include "ui/design/WindowTreeView.h"
#include "ui/design/mode/Design.h"
#include "ui/design/tests/DesignToolTestSupport.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/Text.h"

namespace {

using UI::Point;
using UI::Rect;
using UI::Window;
using UI::DesignPanel::LeftPane;
using UI::DesignPanel::Style;
using ScriptedEvent = UI::Native::ScriptedEvent;

// A type the tests register in the canvas's window factory.
struct PlainChild : Window {
  using Window::Window;
};
struct NeverMade : Window {
  using Window::Window;
};
struct UpperChild : Window {
  using Window::Window;
};
struct LowerChild : Window {
  using Window::Window;
};

const char* const kPlainType = "Plain Child";
const char* const kFailingType = "Failing Child";

// A design panel host of its own, as the console command makes it, with the
// left pane as its root window; the pane inspects the fixture's live frame.
class LeftPaneTest : public design_test::ToolFixture {
 protected:
  LeftPaneTest() {
    // The types are registered before the pane exists, because the pane takes its entries when it
    // is made and does not follow the factory afterwards.
    UI::WindowFactory* factory = canvas->getWindowFactory();
    factory->registerType<PlainChild>(kPlainType);
    // 'Z' is 90 and 'a' is 97, so byte order puts this one before "aa lower", while an order that
    // ignores case would put it after.
    factory->registerType<UpperChild>("Zz Upper");
    factory->registerType<LowerChild>("aa lower");
    factory->registerType(
        kFailingType, [](UI::Frame*, Window*, const String&) -> Window* { return nullptr; }, typeid(NeverMade));
    paneHost.reset(UI::Native::createHostWindow(canvas.get(), "DesignPanel HostWindow"));
    // A Rect is given as left, right, top, bottom with both ends included: 600 to 899 is 300
    // pixels and 100 to 349 is 250, the size the pane gets below.
    paneHost->open(nullptr, nullptr, "Design Panel", Rect(600, 899, 100, 349), false, true,
                   UI::Native::HostWindowStyle(), false);
    paneFrame = paneHost->getFrame();
    paneFrame->setDrawEnabled(true);
    paneFrame->setDesignSuppressed(true);
    style = std::make_unique<Style>(canvas.get());
    pane = new LeftPane(paneFrame, nullptr, "DesignPanel Left Pane", frame->getDesign(), style.get());
    pane->setBounds(0, 0, 300, 250);
    parent = window(root, "Panel");
    // An inline editor left open with nothing typed for it fails the test
    // and is cancelled instead of waiting for ever.
    editorGuard = std::make_unique<UI::SimpleTimer>(
        [this] {
          // Does nothing while no field is open or events are still queued, so a test that typed
          // its input first is left alone. Otherwise the queued Escape (27) closes the field and
          // lets the blocked selectByUser return.
          Rect field;
          String shown;
          if (!UI::Native::getInlineEditorState(field, shown) || platform().hasQueuedEvents()) return;
          ADD_FAILURE() << "the name field opened with nothing typed for it";
          queueKey(27);
        },
        250);
  }
  ~LeftPaneTest() override {
    // The guard goes first, since its callback uses this fixture. The pane goes before the host
    // whose frame it was built on and before the style it was given as a plain pointer.
    editorGuard.reset();
    platform().setWindowServer(false);
    platform().clearScript();
    delete pane;
    paneHost.reset();
    style.reset();
  }

  UI::Design& design() { return *frame->getDesign(); }
  UI::DesignPanel::ComboBox* box() { return pane->getComboBox(); }
  // Gives the item count when the type is not listed, so a result is an entry only if it is below
  // that count. Entry 0 is the prompt, so the types start at 1.
  unsigned indexOf(const char* type) {
    const auto& items = box()->getItems();
    return static_cast<unsigned>(std::find(items.begin(), items.end(), String(type)) - items.begin());
  }

  void queueKey(uint16_t character) {
    for (auto kind : {ScriptedEvent::KeyDown, ScriptedEvent::KeyUp}) {
      ScriptedEvent e;
      e.kind = kind;
      e.target = paneHost.get();
      e.key.hasCharacter = true;
      e.key.character = character;
      // Only printable ASCII carries text: 'X' (88) goes out with the text "X", while Return (13)
      // and Escape (27) go out with the character code alone.
      if (character >= 32 && character < 127) {
        const char t[2] = {static_cast<char>(character), 0};
        e.key.text = t;
      }
      platform().queue(std::move(e));
    }
  }
  // Types the name into the field and confirms it with Return.
  void typeName(const char* name) {
    for (const char* p = name; *p; ++p) queueKey(static_cast<uint16_t>(*p));
    queueKey(13);
  }
  // Notes the message box that shows next and dismisses it.
  void dismissNextMessage() {
    // Must be called before the action that raises the message, because the callback has to be
    // waiting when the box comes up. It notes the box and clicks the middle of its first button.
    // If no box is showing it records nothing, which leaves messages empty for the caller to
    // check.
    platform().setWindowServer(true);
    platform().queueRun([this] {
      UI::Native::ShowingMessageBox shown;
      if (!UI::Native::getShowingMessageBox(shown)) return;
      messages.push_back(shown);
      const Rect r = shown.buttonRects.front();
      ScriptedEvent e;
      e.target = shown.host;
      e.mouse.x = (r.left + r.right) / 2;
      e.mouse.y = (r.top + r.bottom) / 2;
      for (auto k : {ScriptedEvent::LeftDown, ScriptedEvent::LeftUp}) {
        e.kind = k;
        platform().deliver(e);
      }
    });
  }
  // The user picks the type from the list, names the window and confirms.
  void create(const char* type, const char* name) {
    // The name is queued before the choice, since selectByUser comes back only after the field has
    // closed. Clearing the script afterwards drops events the field did not take, so they cannot
    // reach a later one.
    typeName(name);
    box()->selectByUser(indexOf(type));
    platform().clearScript();
  }
  std::vector<Window*> childrenOf(Window* w) const { return w->getChildren(); }

  std::unique_ptr<UI::Native::HostWindow> paneHost;
  UI::Frame* paneFrame = nullptr;
  std::unique_ptr<Style> style;
  LeftPane* pane = nullptr;
  Window* parent = nullptr;
  std::unique_ptr<UI::SimpleTimer> editorGuard;
  std::vector<UI::Native::ShowingMessageBox> messages;
};

// ---- Entries, enabling and the tree ------------------------------------------------------------

TEST_F(LeftPaneTest, EntriesAreTheFactoryTypesInByteOrderAfterTheFirst) {
  // Registered after the pane was made, so the factory knows it but the list must not; the loop
  // below leaves it out of the expected types.
  canvas->getWindowFactory()->registerType<NeverMade>("made later");
  const std::vector<String>& items = box()->getItems();
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.front(), String("Select type..."));
  std::vector<String> types;
  for (const auto& entry : canvas->getWindowFactory()->getTypeNames())
    if (entry.first != String("made later")) types.push_back(entry.first);
  EXPECT_EQ(std::vector<String>(items.begin() + 1, items.end()), types) << "fixed when the pane was made";
  EXPECT_TRUE(std::is_sorted(items.begin() + 1, items.end(),
                             [](const String& a, const String& b) { return std::strcmp(a.CStr(), b.CStr()) < 0; }));
  // Upper case sorts before lower case.
  EXPECT_LT(indexOf("Zz Upper"), indexOf("aa lower"));
  // A missing "aa lower" would give the item count and still pass the comparison above, so its
  // presence is checked too.
  EXPECT_LT(indexOf("aa lower"), items.size());
  ASSERT_TRUE(box()->getSelection().valid());
  EXPECT_EQ(box()->getSelection().get(), 0u);
}

TEST_F(LeftPaneTest, TheBoxIsEnabledForExactlyOneSelectedWindowAndTheTreeFollowsTheFirst) {
  Window* other = window(root, "Other");
  EXPECT_FALSE(box()->isEnabled()) << "nothing selected";
  design().selectWindow(parent);
  EXPECT_TRUE(box()->isEnabled());
  EXPECT_EQ(pane->getWindowTreeView()->getTargetWindow(), parent);
  design().setSelection({other, parent});
  EXPECT_FALSE(box()->isEnabled()) << "two selected";
  EXPECT_EQ(pane->getWindowTreeView()->getTargetWindow(), other);
  design().selectWindow(parent);
  design().clearSelection();
  EXPECT_FALSE(box()->isEnabled()) << "cleared";
  EXPECT_EQ(pane->getWindowTreeView()->getTargetWindow(), parent) << "keeps its last target";

  // With two selected, choosing a type asks nothing and makes nothing.
  design().setSelection({other, parent});
  // No name is queued, so a field opened by mistake would be caught by the guard timer.
  box()->selectByUser(indexOf(kPlainType));
  EXPECT_TRUE(childrenOf(parent).empty());
  EXPECT_TRUE(childrenOf(other).empty());
}

TEST_F(LeftPaneTest, LayoutPutsTheLabelAtFiveAndTheTreeBelowTheBox) {
  pane->setBounds(0, 0, 320, 260);
  UI::Text* label = box()->getLabel();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getRect().left, 5);
  EXPECT_EQ(label->getColor(), 0xFF000000u);
  // Three empty pixels separate the label from the box: a label 40 wide covers 5 to 44 and the box
  // starts at 48.
  EXPECT_EQ(box()->getRect().left, label->getWidth() + 3 + 5);
  EXPECT_EQ(box()->getRect().top, 0);
  const int h = box()->getHeight();
  const Rect tree = pane->getWindowTreeView()->getRect();
  // The box height cancels out of the bottom edge: h + 2 + 260 - h - 3 - 1 is 258 whatever h is.
  // The tree thus stops one pixel short of the pane's last column, 319, and last row, 259.
  EXPECT_EQ(tree, Rect(0, 318, h + 2, h + 2 + (260 - h - 3) - 1));
}

// ---- Making a child ----------------------------------------------------------------------------

TEST_F(LeftPaneTest, ANamedChildIsMadeMarkedSelectedAndSavedAsANewChild) {
  design().selectWindow(parent);
  // The name field: empty, as wide as the box, centred on it.
  Rect field;
  String shown("unset");
  // Queued ahead of the typed name, so it reads the open field before the first letter arrives.
  // The captured locals outlive the callback, because create returns only after the field's loop
  // has ended.
  platform().queueRun([&field, &shown] { UI::Native::getInlineEditorState(field, shown); });
  create(kPlainType, "Fresh");
  const Rect boxRect = box()->getFrameRect();
  EXPECT_EQ(shown, String(""));
  // Centred to the pixel (a field of even size has no middle pixel).
  EXPECT_LE(std::abs((field.left + field.right) - (boxRect.left + boxRect.right)), 2);
  EXPECT_LE(std::abs((field.top + field.bottom) - (boxRect.top + boxRect.bottom)), 2);
  EXPECT_EQ(field.width(), box()->getWidth());
  Window* made = parent->findChild("Fresh");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<PlainChild*>(made), nullptr);
  EXPECT_EQ(made->getFrame(), frame) << "it belongs to the inspected frame";
  EXPECT_EQ(made->getDynamicLayout(), Window::LayoutFactoryMade);
  EXPECT_TRUE(made->isCreatedByFactory());
  ASSERT_EQ(design().getSelection(), std::vector<Window*>{made});
  EXPECT_EQ(pane->getWindowTreeView()->getTargetWindow(), made);
  EXPECT_EQ(box()->getSelectedText(), String(kPlainType)) << "the box keeps showing the type";

  // Saved into a layout as a "NewChild" of its type.
  made->setBounds(3, 4, 30, 20);
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tavro-left-pane-layout";
  // Emptied before use as well, because a failed assertion below leaves the test without reaching
  // the removal at its end.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(UI::LayoutFile::saveLayout(Util::FolderPath(folder.string().c_str()), "Saved.layout", frame, root,
                                         false));
  std::ifstream in(folder / "Saved.layout");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("<NewChild Name=\"Fresh\" Type=\"Plain Child\""), std::string::npos) << text.str();
  std::filesystem::remove_all(folder);
}

TEST_F(LeftPaneTest, TheShownTypeAgainMakesAnotherAndTheFirstEntryNothing) {
  design().selectWindow(parent);
  create(kPlainType, "One");
  // The new window is selected now; back to the panel for the second.
  design().selectWindow(parent);
  // The box already shows this type from the first creation, so the choice changes no entry and
  // must still ask for a name.
  create(kPlainType, "Two");
  EXPECT_NE(parent->findChild("One"), nullptr);
  EXPECT_NE(parent->findChild("Two"), nullptr);

  design().selectWindow(parent);
  box()->selectByUser(0);  // the guard fails the test if the name field opens
  EXPECT_EQ(childrenOf(parent).size(), 2u);
}

TEST_F(LeftPaneTest, EscapeInTheNameFieldMakesNothing) {
  design().selectWindow(parent);
  // A letter goes in before Escape, so that the cancel has a typed name to discard.
  queueKey('X');
  queueKey(27);
  box()->selectByUser(indexOf(kPlainType));
  EXPECT_TRUE(childrenOf(parent).empty());
  EXPECT_EQ(design().getSelection(), std::vector<Window*>{parent});
}

// The name field runs its own event loop, in which the inspected frame goes
// on: a parent destroyed meanwhile gets no child and is not touched again.
TEST_F(LeftPaneTest, AParentDestroyedWhileTheNameIsTypedGetsNothing) {
  Window* doomed = window(root, "Doomed");
  design().selectWindow(doomed);
  const unsigned before = root->getChildCount();
  // Queued before the name, so the parent is gone by the time Return confirms it. The count taken
  // above still includes it, hence one less afterwards.
  platform().queueRun([doomed] { delete doomed; });
  create(kPlainType, "Orphan");
  EXPECT_EQ(root->getChildCount(), before - 1);
  EXPECT_EQ(root->findChild("Orphan"), nullptr);
  EXPECT_TRUE(design().getSelection().empty());
}

TEST_F(LeftPaneTest, ATakenNameOrAFailingTypeIsReportedAndMakesNothing) {
  Window* existing = window(parent, "Taken");
  Window* elsewhere = window(root, "Elsewhere");
  // The second case uses a name already taken under another parent, since names have to be unique
  // only among the children of one window.
  struct Case {
    Window* parent;
    const char* type;
    const char* name;
    const char* message;  // null: made
  } cases[] = {
      {parent, kPlainType, "Taken", "Child window Taken already exists, cannot create it."},
      {elsewhere, kPlainType, "Taken", nullptr},
      {parent, kFailingType, "Other", "Could not create a child window of type Failing Child"},
  };
  for (const Case& c : cases) {
    messages.clear();
    const size_t before = c.parent->getChildCount();
    design().selectWindow(c.parent);
    typeName(c.name);
    // Queued after the keys: the field takes the name and Return first, and the callback then
    // finds the message box. In the case without a message there is nothing to dismiss, and
    // clearScript drops the callback if it has not run.
    dismissNextMessage();
    box()->selectByUser(indexOf(c.type));
    platform().setWindowServer(false);
    platform().clearScript();
    if (c.message) {
      ASSERT_EQ(messages.size(), 1u) << c.name;
      EXPECT_EQ(messages[0].title, String("Error"));
      EXPECT_EQ(messages[0].text, String(c.message));
      EXPECT_EQ(c.parent->getChildCount(), before);
      EXPECT_EQ(design().getSelection(), std::vector<Window*>{c.parent});
    } else {
      EXPECT_TRUE(messages.empty()) << messages.front().text.CStr();
      EXPECT_EQ(c.parent->getChildCount(), before + 1);
    }
  }
  EXPECT_EQ(parent->findChild("Taken"), existing);
}

// ---- The list ----------------------------------------------------------------------------------

TEST_F(LeftPaneTest, TheListSizesItselfToTheBoxOrItsWidestEntry) {
  UI::DesignPanel::ComboBoxPopup* list = dynamic_cast<UI::DesignPanel::ComboBoxPopup*>(box()->getPopup());
  ASSERT_NE(list, nullptr);
  UI::Font* font = canvas->getFont(checked_value<unsigned int>(0u));
  int widest = 0;
  for (const String& item : box()->getItems()) widest = std::max(widest, font->getTextWidth(item));
  const int r = box()->getHeight();
  const int n = static_cast<int>(box()->getItemCount());
  // The list is as wide as the box or the widest entry plus 8, whichever is more: with a widest
  // entry of 100, a box of 140 gives 140 and one of 99 gives 108.
  box()->setBounds(box()->getRect().left, 0, widest + 40, r);
  EXPECT_EQ(list->getPreferredSize(), UI::Size(widest + 40, n * r)) << "narrower entries: as wide as the box";
  box()->setBounds(box()->getRect().left, 0, widest - 1, r);
  EXPECT_EQ(list->getPreferredSize(), UI::Size(widest + 8, n * r));
  EXPECT_EQ(list->getPopupOffset(), Point(0, r - 1));

  // An empty index stands for no entry. With r at 17, y 16 is still entry 0, 17 is entry 1, and n
  // * 17 is the first pixel past the last entry.
  struct Row {
    int y;
    checked_value<unsigned int> index;
  } rows[] = {{-1, {}}, {0, 0u}, {r - 1, 0u}, {r, 1u}, {n * r - 1, unsigned(n - 1)}, {n * r, {}}};
  for (const Row& row : rows) EXPECT_EQ(list->getRowAt(Point(3, row.y)), row.index) << row.y;
  // Rows are 17 pixels apart, short of the vertical bar when it shows.
  const checked_value<int> bar = box()->getPopupScrollBarWidth();
  // Row 2 starts at 2 * 17 + 1 = 35 and ends at 51. A bar 15 wide moves the right edge in by 14,
  // from width - 2 to width - 16.
  EXPECT_EQ(list->getRowRect(2), Rect(1, list->getWidth() - 2 - (bar.valid() ? bar.get() - 1 : 0), 35, 51));
}

TEST_F(LeftPaneTest, ThePointerHighlightsAndTheKeysMoveOnFromThere) {
  design().selectWindow(parent);
  box()->showPopup(Point(5, 5), false);
  UI::ComboBoxPopup* list = box()->getPopup();
  ASSERT_TRUE(list->isShown());
  EXPECT_EQ(list->getHoverIndex(), checked_value<unsigned int>(0u)) << "opens on the selection";
  EXPECT_TRUE(list->tracksMouseEnterLeave());
  const int r = box()->getHeight();
  UI::Frame* listFrame = box()->getPopupHost()->getFrame();
  // The move is given in the frame's coordinates, so the list's own position is added; 2 * r + 3
  // lies three pixels into entry 2.
  const Point origin = list->getAbsolutePosition();
  // A button-less move over the list's frame reaches the list.
  listFrame->handleMouseEvent(UI::MouseMove, origin + Point(10, 2 * r + 3), 0, 0);
  EXPECT_EQ(list->getHoverIndex(), checked_value<unsigned int>(2u));
  EXPECT_TRUE(list->onMouseMove(Point(10, 500 * r), 0)) << "handled also below the entries";
  EXPECT_EQ(list->getHoverIndex(), checked_value<unsigned int>(2u));

  // Down to entry 3, then Return picks it: a name is asked and a window made.
  typeName("Keyed");
  list->onKeyDown(UI::KEY_DOWN, 0, false);
  EXPECT_EQ(list->getHoverIndex(), checked_value<unsigned int>(3u));
  list->onKeyDown(UI::KEY_RETURN, 0, false);
  platform().clearScript();
  // Entry 3 must be a type the factory can make. Registering types that sort before it changes
  // which one that is.
  EXPECT_EQ(box()->getSelection(), checked_value<unsigned int>(3u));
  Window* made = parent->findChild("Keyed");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(canvas->getWindowFactory()->getTypeName(made), checked_value<String>(box()->getItems()[3]));
}

// ---- Drawing -----------------------------------------------------------------------------------

TEST_F(LeftPaneTest, DisabledBoxAndListDrawOneHundredLevelsFainter) {
  UI::ComboBoxPopup* list = box()->getPopup();
  list->setBounds(0, 0, 120, 3 * box()->getHeight());
  list->setHoverIndex(checked_value<unsigned int>(1u));
  for (bool enabled : {true, false}) {
    box()->setEnabled(enabled);
    // Read after setEnabled and held at 0 or above: 255 becomes 155 and 80 becomes 0.
    const unsigned expected = enabled ? box()->getEffectiveAlpha() : std::max(0, box()->getEffectiveAlpha() - 100);
    draw_test::RecordingDrawContext boxDc;
    box()->draw(boxDc);
    ASSERT_FALSE(boxDc.fills.empty());
    EXPECT_EQ(boxDc.fills[0].rect, Rect(0, box()->getWidth() - 1, 0, box()->getHeight() - 1));
    EXPECT_EQ(boxDc.fills[0].style, 0);
    EXPECT_EQ(boxDc.fills[0].color, 0xFF666666u);
    EXPECT_EQ(boxDc.fills[0].alpha, expected) << enabled;
    ASSERT_EQ(boxDc.texts.size(), 1u);
    EXPECT_EQ(boxDc.texts[0].text, "Select type...");
    EXPECT_EQ(boxDc.texts[0].at.x, 4);
    EXPECT_EQ(boxDc.texts[0].alpha, expected);

    draw_test::RecordingDrawContext listDc;
    list->draw(listDc);
    ASSERT_GE(listDc.fills.size(), 3u);
    const int r = box()->getHeight(), w = list->getWidth();
    // The third fill highlights entry 1, one pixel inside its row: with r at 17 the row spans 17
    // to 33 and the fill 18 to 32.
    EXPECT_EQ(listDc.fills[2].rect, Rect(1, w - 2, r + 1, 2 * r - 2));
    EXPECT_EQ(listDc.fills[2].color, 0xFF93DDB0u);
    for (const auto& fill : listDc.fills) EXPECT_EQ(fill.alpha, expected) << enabled;
    // With the prompt and the fixture's four types there are at least five entries, and all their
    // texts are drawn although the list is only three rows high.
    EXPECT_EQ(listDc.texts.size(), box()->getItemCount());
  }
}

}  // namespace
