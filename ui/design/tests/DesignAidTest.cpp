/*
 * Drives the real DesignAid on the headless platform: clicks go through the dispatch of the aid's
 * own frame, and text enters its fields through a replaced inline editor. The base fixture gives a
 * test its own preferences folder; the derived one starts with the panel shown and design mode
 * held on, so that selections pass from the design to the aid. The aid must be opened before a
 * helper uses it, and shown before its controls are clicked, as showing places them. Menus and
 * folder choosers hold up the click that opens them, so their answers are queued beforehand.
 */
#include "ui/design/DesignAid.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "ui/cocoa/FilePanels.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/Menu.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/RunLoop.h"
#include "ui/core/WindowFactory.h"
#include "ui/design/PixelZoom.h"
#include "ui/design/PropertyEditor.h"
#include "ui/design/WindowMaker.h"
#include "ui/design/WindowTree.h"
#include "ui/design/mode/Design.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/simple/SimpleEdit.h"
#include "ui/widgets/simple/SimplePushButton.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::DesignAid;
using UI::Native::ScriptedEvent;
using UI::Point;
using UI::Rect;
using UI::Window;

// A preferences folder of its own for each case: the canvas's preferences
// live in $XDG_CONFIG_HOME.
class ConfigHome {
 protected:
  // The old value is copied at once, as the pointer from getenv may not survive the setenv below.
  // hadSaved is kept apart from saved because a variable set to an empty text differs from one
  // that was not set.
  ConfigHome() {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved = old, hadSaved = true;
    char pattern[] = "/tmp/tavro-aid-XXXXXX";
    folder = mkdtemp(pattern);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  }
  ~ConfigHome() {
    if (hadSaved)
      setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(folder);
  }
  std::string folder, saved;
  bool hadSaved = false;
};

// The order of the bases matters: ConfigHome is built first, so XDG_CONFIG_HOME already names the
// new folder when HostedFixture makes the canvas, and it is destroyed last, after the canvas has
// gone.
class DesignAidTest : protected ConfigHome, public widget_test::HostedFixture {
 protected:
  DesignAidTest() {
    useTestFonts();
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    // setInlineEditor returns the editor it replaces, which is kept for the destructor. The new
    // one does not wait for input: it enters typed as the field's whole text and accepts it by
    // returning true.
    previousEditor = UI::setInlineEditor([this](UI::InlineEdit& edit) {
      edit.text = String(typed.c_str());
      return true;
    });
  }
  // The inline editor holds this fixture's address and the resource manager is a single instance
  // for the program, so both are put back before the next test.
  ~DesignAidTest() override {
    UI::setInlineEditor(previousEditor);
    Util::ResourceManager::GetInstance().SetOverrideFolder(checked_value<Util::FolderPath>());
  }

  // Ends the program's user interface and starts it again over the same
  // preferences folder.
  void restartCanvas() {
    // aid goes first, as it points into the canvas that is about to be destroyed. Root is deleted
    // while its frame still lives, then the host with its frame, and the canvas last.
    aid = nullptr;
    delete root;
    root = nullptr;
    host.reset();
    canvas.reset();
    // The new canvas reads the same XDG_CONFIG_HOME, so the stored preferences are what is carried
    // over.
    canvas.reset(new UI::Canvas("Widget Test", 1, 1, "", "UI/Layout"));
    canvas->setKeyWindowTracking(false);
    useTestFonts();
    host.reset(UI::Native::createHostWindow(canvas.get(), "Test Host"));
    host->open(nullptr, nullptr, "Test", Rect(100, 499, 200, 499), false, true, UI::Native::HostWindowStyle(),
               false);
    frame = host->getFrame();
    frame->setDrawEnabled(true);
    root = new Window(frame, nullptr, "Root");
    root->setBounds(0, 0, 400, 300);
  }

  DesignAid* openAid() {
    // The cast gives null when the canvas has no aid or one of another type. It can be called
    // again: the canvas keeps one aid and returns it.
    aid = dynamic_cast<DesignAid*>(canvas->openDesignAid());
    return aid;
  }
  // The aid's panel opened at its default size, so that its children are placed.
  DesignAid* openShownAid() {
    openAid();
    aid->showAidWindow();
    return aid;
  }
  UI::Frame* aidFrame() const { return aid->getFrame(); }

  Window* make(const char* name, int x, int y, int w, int h, Window* parent = nullptr) {
    Window* win = new Window(frame, parent ? parent : root, name);
    win->setBounds(x, y, w, h);
    return win;
  }

  // A left click at the centre of a window of the aid's frame, through its dispatch.
  void click(Window* w) {
    // The centre is taken from the rectangle in frame coordinates, whose ends both count: 10 and
    // 49 give 29. The frame is fetched before the press, so the release does not need the window
    // any more.
    const Rect r = w->getFrameRect();
    const Point p((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    UI::Frame* f = w->getFrame();
    f->handleMouseEvent(UI::MouseLeftDown, p, UI::EventFlagButton, 0);
    f->handleMouseEvent(UI::MouseLeftUp, p, 0, 0);
  }
  // Types a text into a field: a click opens its inline editor.
  void type(UI::SimpleEdit* field, const char* text) {
    // Must be set before the click, which opens the inline editor and reads it at once.
    typed = text;
    click(field);
  }

  static String address(const Window* w) {
    char buffer[32];
    // The format of the pointer field: 0x and 16 upper-case hexadecimal digits filled up with
    // zeros, 18 characters and the end mark in a buffer of 32. PRIX64 needs the 64-bit cast.
    std::snprintf(buffer, sizeof buffer, "0x%016" PRIX64, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(w)));
    return String(buffer);
  }
  std::vector<String> fieldTexts() const {
    std::vector<String> texts;
    for (UI::SimpleEdit* f : aid->getGeometryFields()) texts.push_back(f->getText());
    return texts;
  }
  std::vector<bool> fieldsEnabled() const {
    std::vector<bool> enabled;
    for (UI::SimpleEdit* f : aid->getGeometryFields()) enabled.push_back(f->isEnabled());
    return enabled;
  }

  // Design mode on in the test's frame: allowed by the preferences and held
  // on by the aid's force-design check box.
  bool activateDesign() {
    // The preference counts only after reloadPreferences, and the force check box only when the
    // state is evaluated; updateActiveState does that without waiting for an idle.
    canvas->getPreferences()->SetBool("RuntimeDesignEnable", true);
    UI::Design* design = frame->getDesign();
    design->reloadPreferences();
    if (!aid->isForceDesignOn()) aid->toggleForceDesign();
    design->updateActiveState();
    return design->isActive();
  }

  UI::InlineEditor previousEditor;
  // Text for the replaced inline editor. It stays until the next type(), so a plain click on a
  // field would enter it again.
  std::string typed;
  DesignAid* aid = nullptr;
};

TEST_F(DesignAidTest, TheCanvasMakesOneAidAsTheRootOfItsOwnSuppressedFrame) {
  ASSERT_NE(openAid(), nullptr) << "the design tools did not register the design aid's factory";
  // Opening makes the object and its frame only. The native panel waits for showAidWindow, and the
  // tree, the property editor and the maker each wait for their first request.
  EXPECT_EQ(canvas->openDesignAid(), aid);
  EXPECT_EQ(aid->getName(), String("DesignAid"));
  EXPECT_EQ(aidFrame()->getRootWindow(), aid);
  EXPECT_EQ(aidFrame(), canvas->getDesignAidHostWindow()->getFrame());
  EXPECT_TRUE(aidFrame()->isDesignSuppressed());
  EXPECT_EQ(aidFrame()->getBackgroundColor().get(), 0xFFBBBBBBu);
  EXPECT_FALSE(aid->isOpened());
  EXPECT_FALSE(aid->isAidWindowShown());
  // No live design frame yet.
  EXPECT_EQ(aid->getWindowNameText()->getText(), String("No live design frame is active"));
  EXPECT_EQ(fieldsEnabled(), std::vector<bool>(4, false));
  EXPECT_FALSE(aid->getSnapCheckBox()->isEnabled());
  EXPECT_FALSE(aid->getForceDesignCheckBox()->isEnabled());
  EXPECT_FALSE(aid->getHideCheckBox()->isEnabled());
  for (UI::SimplePushButton* b : aid->getButtons()) EXPECT_FALSE(b->isEnabled()) << b->getName().StdString();
  EXPECT_TRUE(aid->isSnapToGuidesOn());
  EXPECT_EQ(aid->getWindowTree(), nullptr);
  EXPECT_EQ(aid->getPropertyEditor(), nullptr);
  EXPECT_EQ(aid->getWindowMaker(), nullptr);
}

TEST_F(DesignAidTest, ReadOutsFollowTheSelection) {
  openAid();
  Window* a = make("Alpha", 10, 20, 40, 30);
  Window* b = make("Beta", 30, 25, 60, 30);
  // The left edge -5 is shown as 4294967291, which is 2^32 - 5: the field prints it as an unsigned
  // 32-bit number.
  Window* neg = make("Left Of Parent", -5, 7, 12, 9);
  Window* fixedW = make("Fixed Width", 0, 0, 20, 10);
  fixedW->setFixedWidth(20);
  Window* fixedH = make("Fixed Height", 0, 0, 20, 10);
  fixedH->setFixedHeight(10);
  // For several windows the first two fields show the smallest left and top, and a size is shown
  // only if all share it: Alpha and Beta give min(10, 30) = 10, min(20, 25) = 20, widths 40 and 60
  // give [...], heights 30 and 30 give 30. One window of fixed width or height switches that field
  // off for the whole selection, and the address needs a single window.
  struct Case {
    std::vector<Window*> selection;
    String name, pointer;
    std::vector<String> fields;
    std::vector<bool> enabled;
  } cases[] = {
      {{a}, "Alpha", address(a), {"10", "20", "40", "30"}, {true, true, true, true}},
      {{a, b}, "2 windows selected", "", {"10", "20", "[...]", "30"}, {true, true, true, true}},
      {{neg}, "Left Of Parent", address(neg), {"4294967291", "7", "12", "9"}, {true, true, true, true}},
      {{a, fixedW}, "2 windows selected", "", {"0", "0", "[...]", "[...]"}, {true, true, false, true}},
      {{fixedH, a}, "2 windows selected", "", {"0", "0", "[...]", "[...]"}, {true, true, true, false}},
  };
  for (const Case& c : cases) {
    aid->setSelection(c.selection);
    SCOPED_TRACE(c.name.StdString());
    EXPECT_EQ(aid->getWindowNameText()->getText(), c.name);
    EXPECT_EQ(aid->getPointerField()->getText(), c.pointer);
    EXPECT_EQ(fieldTexts(), c.fields);
    EXPECT_EQ(fieldsEnabled(), c.enabled);
    EXPECT_TRUE(aid->getHideCheckBox()->isEnabled());
  }
  aid->setSelection({});
  EXPECT_TRUE(aid->getSelection().empty());
  EXPECT_EQ(fieldTexts(), std::vector<String>(4, ""));
}

TEST_F(DesignAidTest, ASelectionFromAnotherFrameFirstMovesTheLiveFrame) {
  openAid();
  Window* a = make("Alpha", 10, 20, 40, 30);
  std::vector<std::string> events;
  // The number is the size of the selection while the signal is being sent, so live:0 before
  // selection:1 means that the live frame changes with an empty selection and the new windows come
  // after it.
  aid->liveFrameChanged.connect([&] { events.push_back("live:" + std::to_string(aid->getSelection().size())); });
  aid->selectionChanged.connect([&] { events.push_back("selection:" + std::to_string(aid->getSelection().size())); });
  aid->setSelection({a});
  EXPECT_EQ(aid->getLiveFrame(), frame);
  EXPECT_EQ(events, (std::vector<std::string>{"live:0", "selection:1"}));
  events.clear();
  aid->setSelection({a});
  aid->setLiveFrame(frame);
  EXPECT_EQ(events, (std::vector<std::string>{"selection:1"})) << "an unchanged live frame emits nothing";
  // Without a live frame there can be no selection; it is emptied before liveFrameChanged, and
  // selectionChanged is not sent for it.
  aid->setLiveFrame(nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"selection:1", "live:0"}));
  EXPECT_TRUE(aid->getSelection().empty());
  EXPECT_EQ(aid->getWindowNameText()->getText(), String("No live design frame is active"));
}

TEST_F(DesignAidTest, ThePointerFieldIsAReadOut) {
  openShownAid();
  Window* a = make("Alpha", 10, 20, 40, 30);
  Window* b = make("Beta", 30, 25, 60, 30);
  aid->setSelection({a});
  // The editor accepts the text, but the field goes back to what it read out: the address for one
  // window, nothing for two.
  type(aid->getPointerField(), "0x1234");
  EXPECT_EQ(aid->getPointerField()->getText(), address(a));
  aid->setSelection({a, b});
  type(aid->getPointerField(), "0x1234");
  EXPECT_EQ(aid->getPointerField()->getText(), String(""));
}

TEST_F(DesignAidTest, TheHideCheckBoxHidesAndMarksTheSelectionOnlyWhenClicked) {
  openShownAid();
  Window* a = make("Alpha", 10, 20, 40, 30);
  Window* b = make("Beta", 30, 25, 60, 30);
  // Hidden before the selection is made, so the box has to combine one visible and one hidden
  // window: it is checked only when all of them are hidden.
  b->setVisible(false);
  aid->setSelection({a, b});
  EXPECT_FALSE(aid->getHideCheckBox()->isChecked()) << "one of them is visible";
  EXPECT_TRUE(a->isVisible()) << "a refresh never shows or hides";
  EXPECT_FALSE(b->isVisible());
  // The click applies the box's new state to both windows and sets their layout mark with it, so
  // the second click shows Beta too, although it was hidden before the first.
  click(aid->getHideCheckBox());
  EXPECT_TRUE(aid->getHideCheckBox()->isChecked());
  EXPECT_FALSE(a->isVisible());
  EXPECT_TRUE(a->isHiddenByLayout());
  EXPECT_TRUE(b->isHiddenByLayout());
  aid->refresh();
  EXPECT_TRUE(aid->getHideCheckBox()->isChecked()) << "every selected window is hidden";
  click(aid->getHideCheckBox());
  EXPECT_TRUE(a->isVisible());
  EXPECT_TRUE(b->isVisible());
  EXPECT_FALSE(a->isHiddenByLayout());
  EXPECT_FALSE(b->isHiddenByLayout());
  aid->setSelection({});
  EXPECT_FALSE(aid->getHideCheckBox()->isEnabled());
  EXPECT_FALSE(aid->getHideCheckBox()->isChecked());
  EXPECT_TRUE(a->isVisible());
}

TEST_F(DesignAidTest, TheResourceFolderSetsTheOverrideTheStoreAndTheSaveButton) {
  openShownAid();
  // The buttons come in a fixed order: property editor, save, visibility, more options.
  UI::SimplePushButton* save = aid->getButtons()[1];
  const String key = canvas->getResourceOverrideKey();
  EXPECT_FALSE(save->isEnabled());
  EXPECT_EQ(save->getToolTipText(), String("Set Resource Override Folder to specify where to save layout files"));
  int changes = 0;
  aid->resourceFolderChanged.connect([&] { ++changes; });

  type(aid->getResourcePathField(), "/tmp/tavro-aid-override");
  EXPECT_TRUE(save->isEnabled());
  EXPECT_EQ(save->getToolTipText(), String("Save all the layout files to Override Folder"));
  EXPECT_EQ(canvas->getPreferences()->GetString(key, ""), String("/tmp/tavro-aid-override"));
  const checked_value<Util::FolderPath> set = Util::ResourceManager::GetInstance().GetOverrideFolder();
  ASSERT_TRUE(set.valid());
  EXPECT_EQ(set.get().GetPathString(), Util::FolderPath(String("/tmp/tavro-aid-override")).GetPathString());
  EXPECT_GE(changes, 1);

  click(aid->getClearButton());
  EXPECT_EQ(aid->getResourcePathField()->getText(), String(""));
  // The fallback "unset" tells a stored empty text from a missing key; clearing stores the empty
  // text.
  EXPECT_EQ(canvas->getPreferences()->GetString(key, "unset"), String(""));
  const checked_value<Util::FolderPath> cleared = Util::ResourceManager::GetInstance().GetOverrideFolder();
  ASSERT_TRUE(cleared.valid()) << "an empty folder is still a present folder path";
  EXPECT_TRUE(cleared.get().IsEmpty());
  EXPECT_FALSE(save->isEnabled());
}

TEST_F(DesignAidTest, TheBrowseButtonTakesTheChosenFolderAndACancelChangesNothing) {
  openShownAid();
  const std::string start = folder + "/resources";
  std::filesystem::create_directories(start + "/Sub");
  type(aid->getResourcePathField(), start.c_str());
  platform().setWindowServer(true);
  // The click on the button does not return while the chooser is open, so the steps that answer it
  // are queued first and run inside it.
  platform().queueRun([] {
    UI::Native::FilePanelControl* panel = UI::Native::getShowingFilePanel();
    ASSERT_NE(panel, nullptr) << "no folder chooser is showing";
    // Sub is selected inside the folder that was typed before, which shows that the chooser opened
    // there.
    panel->select("Sub/", false);
    panel->confirm();
  });
  click(aid->getBrowseButton());
  const String chosen((start + "/Sub/").c_str());
  EXPECT_EQ(aid->getResourcePathField()->getText(), chosen);
  EXPECT_EQ(canvas->getPreferences()->GetString(canvas->getResourceOverrideKey(), ""), chosen);
  const checked_value<Util::FolderPath> set = Util::ResourceManager::GetInstance().GetOverrideFolder();
  ASSERT_TRUE(set.valid());
  EXPECT_EQ(set.get().GetPathString(), Util::FolderPath(chosen).GetPathString());

  platform().queueRun([] {
    UI::Native::FilePanelControl* panel = UI::Native::getShowingFilePanel();
    ASSERT_NE(panel, nullptr);
    panel->cancel();
  });
  click(aid->getBrowseButton());
  platform().setWindowServer(false);
  EXPECT_EQ(aid->getResourcePathField()->getText(), chosen);
  EXPECT_EQ(canvas->getPreferences()->GetString(canvas->getResourceOverrideKey(), ""), chosen);
}

TEST_F(DesignAidTest, AStoredFolderReachesTheResourceManagerWhenTheAidIsMade) {
  canvas->getPreferences()->SetString(canvas->getResourceOverrideKey(), "/tmp/tavro-aid-stored/");
  // Emptied after the preference is stored and before the aid is made, so the override found below
  // can only come from making the aid.
  Util::ResourceManager::GetInstance().SetOverrideFolder(checked_value<Util::FolderPath>());
  openAid();
  EXPECT_EQ(aid->getResourcePathField()->getText(), String("/tmp/tavro-aid-stored/"));
  const checked_value<Util::FolderPath> set = Util::ResourceManager::GetInstance().GetOverrideFolder();
  ASSERT_TRUE(set.valid());
  EXPECT_EQ(set.get().GetPathString(), Util::FolderPath(String("/tmp/tavro-aid-stored/")).GetPathString());
  EXPECT_TRUE(aid->getButtons()[1]->isEnabled());
}

TEST_F(DesignAidTest, ThePanelOpensOnceAndItsCloseButtonOnlyHides) {
  openAid();
  aid->hideAidWindow();
  EXPECT_FALSE(aid->isOpened()) << "hiding a panel never opened does nothing";
  aid->showAidWindow();
  UI::Native::HostWindow* host = aid->getAidHost();
  ASSERT_NE(host, nullptr);
  UI::Native::NativeView* view = host->getNativeView();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(aid->isAidWindowShown());
  EXPECT_EQ(host->getTitle(), String("Design Aid"));
  EXPECT_EQ(host->getMinWidth().get(), 220);
  EXPECT_EQ(aid->getSize(), UI::Size(250, 550));
  aid->toggleForceDesign();
  EXPECT_TRUE(aid->isForceDesignOn());

  // A false answer keeps the native window alive, and the panel is hidden instead. That is why the
  // next show finds the same native view.
  EXPECT_FALSE(host->requestClose()) << "the native close is vetoed";
  EXPECT_FALSE(aid->isAidWindowShown());
  EXPECT_FALSE(aid->isForceDesignOn()) << "hiding unchecks force design";
  aid->showAidWindow();
  EXPECT_TRUE(aid->isAidWindowShown());
  EXPECT_EQ(host->getNativeView(), view) << "showing again reuses the native window";
  aid->hideAllWindows();
  EXPECT_FALSE(aid->isAidWindowShown());
}

TEST_F(DesignAidTest, ShowingThePanelAimsTheZoomAtTheFrameUnderTheMouse) {
  openAid();
  frame->mouseEntered();
  // Both frames have seen the mouse enter, the aid's own one last. Target and pending frame are
  // then cleared, so that only showAidWindow can set one again.
  aidFrame()->mouseEntered();
  aid->setPixelZoomTargetFrame(nullptr);
  aid->clearPixelZoomPendingFrame();
  aid->showAidWindow();
  const UI::Frame* aimed = aid->getPixelZoomTargetFrame() ? aid->getPixelZoomTargetFrame()
                                                          : aid->getPixelZoomPendingFrame();
  EXPECT_EQ(aimed, frame) << "the aid's own frame suppresses design mode and is never the target";
  frame->mouseExited();
  aidFrame()->mouseExited();
}

#if TAVRO_TEST_HAS_PIXEL_ZOOM
// A frame that goes away leaves no pointer in the zoom, whether it was the
// target or only waiting while the zoom is frozen; the zoom keeps painting.
TEST_F(DesignAidTest, ADestroyedFrameLeavesThePixelZoom) {
  openShownAid();
  UI::PixelZoom* zoom = aid->getPixelZoom();
  ASSERT_NE(zoom, nullptr);
  // A second frame on the same canvas with something painted in it, for the zoom to look at. The
  // caller owns it, and resetting the pointer destroys the frame.
  auto openOther = [this] {
    std::unique_ptr<UI::Native::HostWindow> other(UI::Native::createHostWindow(canvas.get(), "Other Host"));
    other->open(nullptr, nullptr, "Other", Rect(600, 799, 200, 399), false, true, UI::Native::HostWindowStyle(),
                false);
    other->getFrame()->setDrawEnabled(true);
    (new Window(other->getFrame(), nullptr, "Other Root"))->setBounds(0, 0, 200, 200);
    other->getFrame()->invalidateRect(Rect(0, 199, 0, 199));
    other->getFrame()->paint(true);
    return other;
  };
  auto paintZoom = [this] {
    // Timers are run as if a second had passed, so no real waiting is needed. Painting after a
    // frame has gone is the actual test: a pointer left in the zoom would be read here.
    UI::RunLoop::current()->runDueTimers(UI::RunLoop::Clock::now() + std::chrono::seconds(1));
    aidFrame()->paint(true);
  };

  std::unique_ptr<UI::Native::HostWindow> other = openOther();
  other->getFrame()->mouseEntered();
  ASSERT_EQ(zoom->getTargetFrame(), other->getFrame());
  paintZoom();
  other.reset();
  EXPECT_EQ(zoom->getTargetFrame(), nullptr);
  paintZoom();

  // frame is the target when the zoom is frozen, so the frame entered next can only become the
  // pending one. When that is destroyed the target stays, and unfreezing finds nothing to switch
  // to.
  frame->mouseEntered();
  zoom->toggleFreeze();
  other = openOther();
  other->getFrame()->mouseEntered();
  EXPECT_EQ(zoom->getPendingFrame(), other->getFrame());
  other.reset();
  EXPECT_EQ(zoom->getPendingFrame(), nullptr);
  EXPECT_EQ(zoom->getTargetFrame(), frame);
  paintZoom();
  zoom->toggleFreeze();
  EXPECT_EQ(zoom->getTargetFrame(), frame);

  // Frozen on a target that goes: nothing is left to take over.
  other = openOther();
  other->getFrame()->mouseEntered();
  zoom->toggleFreeze();
  ASSERT_EQ(zoom->getTargetFrame(), other->getFrame());
  other.reset();
  EXPECT_EQ(zoom->getTargetFrame(), nullptr);
  EXPECT_EQ(zoom->getPendingFrame(), nullptr);
  paintZoom();
  zoom->toggleFreeze();
  EXPECT_EQ(zoom->getTargetFrame(), nullptr);
  frame->mouseExited();
}
#endif

TEST_F(DesignAidTest, OptionFIsTakenOnlyWhileThePanelShows) {
  openAid();
  auto optionF = [&](unsigned type, unsigned modifiers) {
    // The modifier is given through the platform, while the event's own argument stays 0. It is
    // cleared before returning, so that the next call starts without it.
    platform().setModifiers(modifiers);
    const bool taken = frame->handleKeyEvent(type, 70, 'f', 0, false);
    platform().setModifiers(0);
    return taken;
  };
  ASSERT_NE(aid->getPixelZoom(), nullptr);
  EXPECT_FALSE(optionF(UI::KeyDown, 0x40)) << "never opened";
  EXPECT_FALSE(aid->getPixelZoom()->isFrozen());
  aid->showAidWindow();
  EXPECT_TRUE(optionF(UI::KeyDown, 0x40));
  EXPECT_TRUE(aid->getPixelZoom()->isFrozen()) << "Option+F in the designed frame freezes the aid's zoom";
  EXPECT_TRUE(optionF(UI::KeyDown, 0x40));
  EXPECT_FALSE(aid->getPixelZoom()->isFrozen());
  // Two strokes are refused here: F without Option, and the release of the key. They must leave
  // the zoom as it was, or one stroke would toggle it twice.
  EXPECT_FALSE(optionF(UI::KeyDown, 0));
  EXPECT_FALSE(optionF(UI::KeyUp, 0x40));
  EXPECT_FALSE(aid->getPixelZoom()->isFrozen()) << "keys the aid does not take leave the zoom alone";
  aid->hideAidWindow();
  EXPECT_FALSE(optionF(UI::KeyDown, 0x40));
  EXPECT_FALSE(aid->getPixelZoom()->isFrozen());
}

TEST_F(DesignAidTest, LayoutStacksTheControlsAndTabVisitsFieldsOptionsAndButtons) {
  openShownAid();
  aid->setSelection({make("Alpha", 10, 20, 40, 30)});  // a short name: the address has its full width
  const std::vector<UI::SimpleEdit*>& fields = aid->getGeometryFields();
  EXPECT_EQ(aid->getWindowNameText()->getRect().left, 5);
  // A second top-level window of the frame, over the top of the panel.
  ASSERT_NE(aid->getPixelZoom(), nullptr);
  EXPECT_EQ(aid->getPixelZoom()->getParent(), nullptr);
  EXPECT_EQ(aid->getPixelZoom()->getFrame(), aidFrame());
  EXPECT_EQ(aid->getPixelZoom()->getRect().left, 0);
  EXPECT_EQ(aid->getPixelZoom()->getRect().top, 0);
  EXPECT_EQ(aid->getPixelZoom()->getWidth(), 250);
  // Edges belong to their rectangles, so bottom + 4 leaves 3 free rows and bottom + 5 leaves 4.
  // The same holds across: right + 5 leaves 4 free columns between two fields.
  EXPECT_EQ(aid->getWindowNameText()->getRect().top, aid->getPixelZoom()->getRect().bottom + 4);
  EXPECT_EQ(aid->getPointerField()->getWidth(), 120);
  const Window* ampersand = aid->getChildrenByName().at("Window Ptr label");
  EXPECT_EQ(ampersand->getRect().left, aid->getWindowNameText()->getRect().right + 51);
  EXPECT_EQ(aid->getPointerField()->getRect().left, ampersand->getRect().right + 3);
  for (size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i]->getWidth(), 48) << i;
    if (i > 0) {
      EXPECT_EQ(fields[i]->getRect().left, fields[i - 1]->getRect().right + 5) << i;
      EXPECT_EQ(fields[i]->getRect().top, fields[0]->getRect().top) << i;
    }
  }
  EXPECT_EQ(fields[0]->getRect().top, aid->getWindowNameText()->getRect().bottom + 5);
  // The hide check box in a row of its own below the fields, above snap and force.
  EXPECT_EQ(aid->getHideCheckBox()->getRect().left, 5);
  EXPECT_EQ(aid->getHideCheckBox()->getRect().top, fields[0]->getRect().bottom + 5);
  EXPECT_EQ(aid->getSnapCheckBox()->getSize(), UI::Size(14, 14));
  EXPECT_EQ(aid->getSnapCheckBox()->getRect().top, aid->getHideCheckBox()->getRect().bottom + 5);
  EXPECT_EQ(aid->getForceDesignCheckBox()->getRect().top, aid->getSnapCheckBox()->getRect().bottom + 5);
  // The resource field below its label, as wide as its buttons leave room for.
  const Window* label = aid->getChildrenByName().at("Resource Path Label");
  UI::SimpleEdit* resource = aid->getResourcePathField();
  EXPECT_EQ(label->getRect().top, aid->getForceDesignCheckBox()->getRect().bottom + 5);
  EXPECT_EQ(resource->getRect().left, 5);
  EXPECT_EQ(resource->getRect().top, label->getRect().bottom + 5);
  EXPECT_EQ(aid->getBrowseButton()->getRect().left, resource->getRect().right + 4);
  EXPECT_EQ(aid->getClearButton()->getRect().left, aid->getBrowseButton()->getRect().right + 4);
  EXPECT_EQ(aid->getClearButton()->getRect().right, 250 - 1 - 5) << "5 pixels from the panel's right edge";
  // The resource field grows with the panel up to 200, and the size is set back so that the checks
  // below hold for the default width again.
  aid->getAidHost()->setContentSize(UI::Size(400, 550));
  EXPECT_EQ(resource->getWidth(), 200) << "at most 200 wide";
  aid->getAidHost()->setContentSize(UI::Size(250, 550));
  const std::vector<UI::SimplePushButton*>& buttons = aid->getButtons();
  EXPECT_EQ(buttons[0]->getRect().top, resource->getRect().bottom + 5);
  for (size_t i = 0; i < buttons.size(); ++i) {
    EXPECT_EQ(buttons[i]->getWidth(), 190) << i;
    EXPECT_EQ(buttons[i]->getRect().left, 5) << i;
    if (i > 0) {
      EXPECT_EQ(buttons[i]->getRect().top, buttons[i - 1]->getRect().bottom + 3) << i;
    }
  }
  // The gaps down the panel add up to the 41 used below: 3 rows under the zoom, 4 rows in eight
  // places from the name to the status text, and 2 rows between the buttons in three places, 3 +
  // 32 + 6.
  EXPECT_EQ(aid->getStatusText()->getRect().top, buttons[3]->getRect().bottom + 5);
  // The zoom's height keeps back 50 pixels and the rows' heights: 41 of
  // them are the gaps.
  EXPECT_EQ(aid->getStatusText()->getRect().bottom, 550 - 1 - 50 + 41);

  // The order is built from the zoom's own part, the geometry fields, two check boxes and the
  // buttons. The hide check box, the pointer field and the resource row are not part of it.
  std::vector<Window*> expected;
  aid->getPixelZoom()->appendTabOrder(expected);
  ASSERT_FALSE(expected.empty());
  expected.insert(expected.end(), fields.begin(), fields.end());
  expected.push_back(aid->getSnapCheckBox());
  expected.push_back(aid->getForceDesignCheckBox());
  expected.insert(expected.end(), buttons.begin(), buttons.end());
  for (Window*& w : expected)  // the sliders' edits take their focus
    if (Window* proxy = w->getFocusProxy()) w = proxy;
  EXPECT_EQ(aidFrame()->getTabOrder(), expected);
}

TEST_F(DesignAidTest, EveryControlLiesInsideThePanelWithoutOverlapping) {
  openShownAid();
  Window* shortName = make("Alpha", 10, 20, 40, 30);
  Window* longName = make("A Window Whose Name Is Rather Long", 10, 20, 40, 30);
  // The long name competes with the address for the top row, and 220 is the panel's minimum width:
  // the two cases where controls are most likely to collide.
  struct Case {
    const char* what;
    int width;
    std::vector<Window*> selection;
  } cases[] = {
      {"default size, no live design frame", 250, {}},
      {"default size, one window", 250, {shortName}},
      {"default size, a long name", 250, {longName}},
      {"default size, two windows", 250, {shortName, longName}},
      {"minimum width, no live design frame", 220, {}},
      {"minimum width, one window", 220, {shortName}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    aid->getAidHost()->setContentSize(UI::Size(c.width, 550));
    aid->setSelection(c.selection);
    ASSERT_EQ(aid->getSize(), UI::Size(c.width, 550));
    const Rect panel(0, c.width - 1, 0, 549);
    // The aid's windows and the zoom's controls (its labels' texts are the
    // zoom's own business).
    std::vector<const Window*> windows;
    for (const Window* w : aid->getChildren())
      if (w->isVisible()) windows.push_back(w);
    // The zoom is a window beside the aid and not its child, so its controls are collected
    // separately; getFrameRect puts both groups into the same coordinates.
    for (const Window* w : aid->getPixelZoom()->getChildren())
      if (w->isVisible() && !dynamic_cast<const UI::Text*>(w) && !dynamic_cast<const UI::MultiText*>(w))
        windows.push_back(w);
    for (const Window* w : windows) {
      const Rect r = w->getFrameRect();
      EXPECT_TRUE(r.left >= panel.left && r.top >= panel.top && r.right <= panel.right && r.bottom <= panel.bottom)
          << w->getName().StdString() << " at " << r.left << ", " << r.top << " to " << r.right << ", " << r.bottom;
    }
    // The aid's own controls side by side, none over another.
    std::vector<const Window*> controls;
    for (const Window* w : aid->getChildren())
      if (w->isVisible() && w->getWidth() > 0) controls.push_back(w);
    for (size_t i = 0; i < controls.size(); ++i)
      for (size_t j = i + 1; j < controls.size(); ++j) {
        const Rect a = controls[i]->getRect(), b = controls[j]->getRect();
        // Both ends belong to a rectangle, so right < left already means no shared column: 59 and
        // 60 touch without overlapping.
        const bool apart = a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top;
        EXPECT_TRUE(apart) << controls[i]->getName().StdString() << " overlaps " << controls[j]->getName().StdString();
      }
  }
  // Next to a long name the address keeps room for its first digits; it
  // has its full width wherever it fits.
  aid->getAidHost()->setContentSize(UI::Size(250, 550));
  aid->setSelection({longName});
  EXPECT_GE(aid->getPointerField()->getWidth(), 40);
  aid->setSelection({shortName});
  EXPECT_EQ(aid->getPointerField()->getWidth(), 120);
  EXPECT_EQ(aid->getChildrenByName().at("Window Ptr label")->getRect().left,
            aid->getWindowNameText()->getRect().right + 51);
}

TEST_F(DesignAidTest, ToolPanelsAreMadeOnceAndTheirCloseButtonsOnlyHide) {
  openAid();
  // Functions instead of pointers, since the tool and its host do not exist before show is called;
  // each getter has to be asked anew.
  struct Tool {
    const char* hostName;
    std::function<void()> show;
    std::function<Window*()> tool;
    std::function<UI::Native::HostWindow*()> host;
  } tools[] = {
      {"Window Tree Host Window", [&] { aid->showWindowTree(); }, [&] { return (Window*)aid->getWindowTree(); },
       [&] { return aid->getWindowTreeHost(); }},
      {"Ravora Vaver Host Window", [&] { aid->showWindowMaker(); }, [&] { return (Window*)aid->getWindowMaker(); },
       [&] { return aid->getWindowMakerHost(); }},
  };
  for (const Tool& t : tools) {
    SCOPED_TRACE(t.hostName);
    t.show();  // without a live design frame
    Window* tool = t.tool();
    UI::Native::HostWindow* host = t.host();
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->getName(), String(t.hostName));
    EXPECT_EQ(tool->getFrame(), host->getFrame());
    EXPECT_TRUE(host->isVisible());
    EXPECT_FALSE(host->requestClose());
    EXPECT_FALSE(host->isVisible());
    t.show();
    EXPECT_EQ(t.tool(), tool) << "the second request reuses the tool";
    EXPECT_EQ(t.host(), host);
    EXPECT_TRUE(host->isVisible());
  }
  aid->hideAllWindows();
  EXPECT_FALSE(aid->getWindowTreeHost()->isVisible());
  EXPECT_FALSE(aid->getWindowMakerHost()->isVisible());
}

TEST_F(DesignAidTest, ThePropertyEditorsVisibilityOutlivesTheProgram) {
  openAid();
  aid->togglePropertyEditor();  // no live design frame: only the wish is kept
  ASSERT_TRUE(aid->isPropertyEditorVisiblePref());
  // On by default, so this stores off; the second restart shows that the value is kept without
  // being set again.
  aid->toggleSnapToGuides();
  // Canvas, host and aid are all made anew, so what holds afterwards has been read from the
  // preferences folder.
  restartCanvas();
  openAid();
  EXPECT_TRUE(aid->isPropertyEditorVisiblePref());
  EXPECT_FALSE(aid->isSnapToGuidesOn());
  ASSERT_TRUE(activateDesign()) << "design mode does not switch on";
  EXPECT_NE(aid->getPropertyEditor(), nullptr) << "switching design mode on brings the editor back";
  aid->togglePropertyEditor();
  restartCanvas();
  openAid();
  EXPECT_FALSE(aid->isPropertyEditorVisiblePref());
  EXPECT_FALSE(aid->isSnapToGuidesOn());
}

TEST_F(DesignAidTest, ThePropertyEditorNeedsAnActiveDesignAndRemembersItsVisibility) {
  openShownAid();
  // Without a live design this makes no editor and leaves the wish alone: the toggle that follows
  // turns the wish on, so it was still off.
  aid->showPropertyEditor();
  EXPECT_EQ(aid->getPropertyEditor(), nullptr) << "no live design frame";
  aid->togglePropertyEditor();
  EXPECT_EQ(aid->getPropertyEditor(), nullptr);
  EXPECT_TRUE(aid->isPropertyEditorVisiblePref()) << "the wish stays for the next time design mode is on";
  aid->togglePropertyEditor();
  EXPECT_FALSE(aid->isPropertyEditorVisiblePref());

  ASSERT_TRUE(activateDesign()) << "design mode does not switch on yet";
  aid->setLiveFrame(frame);
  // Counted from here, so only signals from making the editor are seen. It is still 1 at the end:
  // showing the editor again does not repeat the signal.
  int folderSignals = 0;
  aid->resourceFolderChanged.connect([&] { ++folderSignals; });
  click(aid->getButtons()[0]);
  ASSERT_NE(aid->getPropertyEditor(), nullptr);
  UI::Native::HostWindow* host = aid->getPropertyEditorHost();
  EXPECT_EQ(host->getName(), String("Property Editor Host Window"));
  EXPECT_TRUE(host->isVisible());
  EXPECT_TRUE(aid->isPropertyEditorVisiblePref());
  EXPECT_EQ(folderSignals, 1) << "the new editor is told the resource folder";

  // Two ways of hiding with different results: hideAllWindows keeps the wish, so
  // restorePropertyEditor can bring the editor back, while closing the editor's own window drops
  // it.
  aid->hideAllWindows();
  EXPECT_FALSE(host->isVisible());
  EXPECT_TRUE(aid->isPropertyEditorVisiblePref()) << "hiding everything keeps the preference";
  aid->restorePropertyEditor();
  EXPECT_TRUE(host->isVisible());

  EXPECT_FALSE(host->requestClose());
  EXPECT_FALSE(host->isVisible());
  EXPECT_FALSE(aid->isPropertyEditorVisiblePref());
  EXPECT_EQ(folderSignals, 1);
}

// ---- With design mode on in the test's frame -------------------------------------------

class ActiveDesignAidTest : public DesignAidTest {
 protected:
  // SetUp and not the constructor, because ASSERT cannot be used in a constructor; a fatal failure
  // here also keeps the test body from running.
  void SetUp() override {
    openShownAid();
    ASSERT_TRUE(activateDesign()) << "design mode does not switch on";
    design = frame->getDesign();
    ASSERT_EQ(aid->getLiveFrame(), frame);
  }
  // The design selection, handed to the aid as design mode does.
  void select(const std::vector<Window*>& windows) { design->setSelection(windows); }
  // The menu's entries without separators, by text.
  const UI::Native::PopupMenu::ItemInfo& entry(const UI::Native::PopupMenu& menu, const char* text) {
    // Returns a reference into the menu, so the menu must outlive its use. A call on a menu just
    // built works while the result is read in the same expression, since the temporary lives until
    // that ends.
    for (const auto& item : menu.getItems())
      if (!item.separator && item.text == String(text)) return item;
    ADD_FAILURE() << "no entry " << text;
    static UI::Native::PopupMenu::ItemInfo none;
    return none;
  }
  // Opens the menu with the button and chooses an entry by a click, as the developer does.
  void chooseFromMenu(const char* text) {
    // Queued before the click because the click does not return while the menu is open. The steps
    // find the entry by its text, take the centre of its rectangle and send press and release to
    // the menu's own host window, not to the aid's.
    platform().queueRun([text] {
      UI::Native::PopupMenu* menu = UI::Native::getShowingMenu();
      UI::Frame* f = UI::Native::getShowingMenuFrame();
      ASSERT_NE(menu, nullptr) << "no menu is showing";
      unsigned index = 0;
      const auto& items = menu->getItems();
      while (index < items.size() && items[index].text != String(text)) ++index;
      ASSERT_LT(index, items.size()) << text;
      const Rect r = UI::Native::getShowingMenuItemRect(index);
      ScriptedEvent e;
      e.target = f->getHostWindow();
      e.mouse.x = (r.left + r.right) / 2;
      e.mouse.y = (r.top + r.bottom) / 2;
      for (ScriptedEvent::Kind k : {ScriptedEvent::LeftDown, ScriptedEvent::LeftUp}) {
        e.kind = k;
        UI::Native::getHeadlessPlatform().deliver(e);
      }
    });
    click(aid->getButtons()[3]);
    EXPECT_EQ(UI::Native::getShowingMenu(), nullptr);
  }
  UI::Design* design = nullptr;
};

TEST_F(ActiveDesignAidTest, TypedGeometryMovesTheGroupAndSizesEveryWindowWithOneUndoStep) {
  Window* a = make("Alpha", 10, 20, 40, 30);
  Window* b = make("Beta", 30, 25, 60, 30);
  select({a, b});
  EXPECT_EQ(fieldTexts(), (std::vector<String>{"10", "20", "[...]", "30"}));
  const size_t undo = design->getUndoDepth();
  // The smallest left edge goes to the typed value and all move by the same amount: 10 to 100 is
  // +90, so Beta goes from 30 to 120. Both moves make one undo step.
  type(aid->getGeometryFields()[0], "100");
  EXPECT_EQ(a->getRect().left, 100);
  EXPECT_EQ(b->getRect().left, 120) << "the group keeps its arrangement";
  EXPECT_EQ(a->getRect().top, 20);
  EXPECT_EQ(b->getRect().top, 25);
  EXPECT_EQ(design->getUndoDepth(), undo + 1);
  // A size is given to each window as typed and is not spread over the group: 40 and 60 both
  // become 50.
  type(aid->getGeometryFields()[2], "50");
  EXPECT_EQ(a->getWidth(), 50);
  EXPECT_EQ(b->getWidth(), 50);
  EXPECT_EQ(a->getRect().left, 100) << "the [...] of no field is applied";
  EXPECT_EQ(fieldTexts(), (std::vector<String>{"100", "20", "50", "30"}));
  type(aid->getGeometryFields()[1], "not a number");
  EXPECT_EQ(a->getRect().top, 20);
  EXPECT_EQ(b->getRect().top, 25);
}

TEST_F(ActiveDesignAidTest, SelectedGuidesAreShownAndMovedThroughTheFields) {
  aid->setSelection({});
  EXPECT_EQ(aid->getWindowNameText()->getText(), String("No selection"));
  EXPECT_TRUE(aid->getSnapCheckBox()->isEnabled());
  // Guides double-clicked in as the developer does: Shift keeps the guides
  // selected before, Option makes a horizontal guide.
  auto addGuide = [&](int x, int y, unsigned flags) {
    platform().setModifiers(flags);
    frame->handleMouseEvent(UI::MouseLeftDoubleClick, Point(x, y), UI::EventFlagButton | flags, 0);
    frame->handleMouseEvent(UI::MouseLeftUp, Point(x, y), flags, 0);
    platform().setModifiers(0);
  };
  addGuide(120, 150, 0);
  EXPECT_EQ(aid->getWindowNameText()->getText(), String("One vertical guide selected"));
  EXPECT_EQ(fieldsEnabled(), (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(fieldTexts(), (std::vector<String>{"120", "", "", ""}));
  addGuide(60, 150, UI::EventFlagShift);
  // Shift keeps the two vertical guides selected and Option takes the y of 90. The fields then
  // show the lowest vertical guide, 60, and the horizontal one.
  addGuide(200, 90, UI::EventFlagShift | 0x40);
  EXPECT_EQ(aid->getWindowNameText()->getText(), String("3 guides selected"));
  EXPECT_EQ(fieldTexts(), (std::vector<String>{"60", "90", "", ""}));
  // 60 to 100 is +40, which takes the other guide from 120 to 160. The list keeps the order in
  // which the guides were made, and the horizontal guide is not touched by an x.
  type(aid->getGeometryFields()[0], "100");
  EXPECT_EQ(design->getVerticalGuides(), (std::vector<int>{160, 100})) << "the lowest lands on the typed x";
  EXPECT_EQ(design->getHorizontalGuides(), std::vector<int>{90});
}

TEST_F(ActiveDesignAidTest, MenuEntriesAreEnabledByTheStateWhenItOpens) {
  Window* parent = make("Parent", 10, 10, 200, 200);
  Window* only = make("Only Child", 5, 5, 20, 20, parent);
  Window* other = make("Other", 250, 10, 40, 40);
  // Reparenting is offered only if every selected window came from the factory: Only Child and
  // Other qualify, Parent was made by code and makes a selection with it fail.
  only->setCreatedByFactory(true);
  other->setCreatedByFactory(true);
  // A row lists the entries that matter to it, not the whole menu. Only Child has no sibling, so
  // next and previous are off, and aligning or spacing needs more than one window.
  struct Case {
    const char* what;
    std::vector<Window*> selection;
    std::vector<std::pair<const char*, bool>> enabled;
  } cases[] = {
      {"nothing selected",
       {},
       {{"Deselect (\u2318D)", false},
        {"Delete selected windows and guides (delete)", false},
        {"Select parent (P)", false},
        {"Toggle no-select state for selected windows (1)", false},
        {"Reparent selected windows (R)", false},
        {"Make new window (M)", true},
        {"Undo most recent geometry change (\u2318Z)", false}}},
      {"a single child",
       {only},
       {{"Deselect (\u2318D)", true},
        {"Select parent (P)", true},
        {"Select next sibling (N, tab)", false},
        {"Select previous sibling (shift+N, shift+tab)", false},
        {"Select child (C)", false},
        {"Reparent selected windows (R)", true},
        {"Align objects to min X or Y (A)", false},
        {"Space objects evenly (S)", false}}},
      {"a parent with its child",
       {parent},
       {{"Select child (C)", true}, {"Reparent selected windows (R)", false}}},
      {"two made by the factory",
       {only, other},
       {{"Align objects to min X or Y (A)", true},
        {"Align objects to max X or Y (shift+A)", true},
        {"Space objects evenly (S)", true},
        {"Reparent selected windows (R)", true}}},
      {"one made by code among them",
       {only, parent},
       {{"Reparent selected windows (R)", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    select(c.selection);
    ASSERT_EQ(aid->getSelection(), c.selection);
    // Built anew for each row, because the entries take their state when the menu is built.
    std::unique_ptr<UI::Native::PopupMenu> menu = aid->buildMoreOptionsMenu();
    ASSERT_NE(menu, nullptr);
    for (const auto& e : c.enabled) EXPECT_EQ(entry(*menu, e.first).enabled, e.second) << e.first;
  }
  select({});
  aid->setSelection({});
}

TEST_F(ActiveDesignAidTest, CheckMarksFollowTheSwitchesAndEntriesRunTheirCommands) {
  const char* centre = "Show guides at the centers of selected windows ([)";
  EXPECT_FALSE(entry(*aid->buildMoreOptionsMenu(), centre).checked);
  chooseFromMenu(centre);
  EXPECT_TRUE(design->isShowingCentreLines());
  EXPECT_TRUE(entry(*aid->buildMoreOptionsMenu(), centre).checked);
  chooseFromMenu(centre);
  EXPECT_FALSE(design->isShowingCentreLines()) << "chosen twice, the switch is as it was";
  EXPECT_EQ(entry(*aid->buildMoreOptionsMenu(), "Show selection frames (\\)").checked,
            design->isShowingSelectionFrames());

  chooseFromMenu("Show children of selected windows in Window Tree (+)");
  EXPECT_EQ(aid->getWindowTree(), nullptr) << "the window tree entries wait for the tree";
  chooseFromMenu("Show window tree tool (T)");
  EXPECT_NE(aid->getWindowTree(), nullptr);
  chooseFromMenu("Make new window (M)");
  EXPECT_NE(aid->getWindowMaker(), nullptr);

  Window* a = make("Alpha", 10, 20, 40, 30);
  select({a});
  // Typing makes the undo step that the entry needs to be enabled; undoing it takes the left edge
  // from 70 back to 10.
  type(aid->getGeometryFields()[0], "70");
  EXPECT_TRUE(entry(*aid->buildMoreOptionsMenu(), "Undo most recent geometry change (\u2318Z)").enabled);
  chooseFromMenu("Undo most recent geometry change (\u2318Z)");
  EXPECT_EQ(a->getRect().left, 10);
}

TEST_F(ActiveDesignAidTest, AWindowDestroyedWhileSelectedLeavesTheAid) {
  Window* a = make("Alpha", 10, 20, 40, 30);
  Window* b = make("Beta", 30, 25, 60, 30);
  select({a, b});
  ASSERT_EQ(aid->getSelection().size(), 2u);
  // No call to refresh follows: the destroyed window leaves the design's selection, and the aid
  // has to learn of it and show the remaining one by itself.
  delete b;
  EXPECT_EQ(aid->getSelection(), std::vector<Window*>{a});
  EXPECT_EQ(aid->getWindowNameText()->getText(), String("Alpha"));
  type(aid->getGeometryFields()[0], "15");
  EXPECT_EQ(a->getRect().left, 15);
}

TEST_F(ActiveDesignAidTest, TheVisibilityButtonTogglesTheLiveDesignsAid) {
  ASSERT_TRUE(aid->isAidWindowShown());
  click(aid->getButtons()[2]);
  EXPECT_FALSE(aid->isAidWindowShown());
  // The panel is hidden at this point, but the click goes straight to the frame's dispatch and
  // does not need a visible window.
  click(aid->getButtons()[2]);
  EXPECT_TRUE(aid->isAidWindowShown());
}

}  // namespace

namespace {

// Windows destroyed by code, by the delete command and by a layout reload while
// the property editor, the window tree and the window maker are open: nothing
// of them may be left in design mode or in a tool (the sanitizer sees the rest).
TEST_F(ActiveDesignAidTest, WindowsDestroyedWhileTheToolsAreOpenLeaveNothingBehind) {
  aid->showPropertyEditor();
  aid->showWindowTree();
  aid->showWindowMaker();
  ASSERT_NE(aid->getPropertyEditor(), nullptr);
  ASSERT_NE(aid->getWindowTree(), nullptr);
  ASSERT_NE(aid->getWindowMaker(), nullptr);
  UI::WindowFactory& factory = *canvas->getWindowFactory();
  if (!factory.isRegistered("Window")) factory.registerType<Window>("Window");
  // Goes through the window factory, since the delete command and the layout reload below are
  // tried on factory-made windows; make() creates them by code.
  auto factoryMade = [this](const char* name, int x, int y, int w, int h, Window* parent) {
    Window* win = canvas->getWindowFactory()->create("Window", frame, parent, name);
    win->setBounds(x, y, w, h);
    return win;
  };
  // Everything that reads the references: paints of every frame, the tools,
  // the history, the A/B stores.
  auto useEverything = [this] {
    for (UI::Frame* f : canvas->getFrames()) {
      f->invalidateRect(Rect(0, 4000, 0, 4000));
      f->paint(true);
      f->onIdle();
    }
    aid->refresh();
    aid->showChildrenInWindowTree(true);
    aid->selectNextInWindowTree(true);
    design->toggleSelectedGeometry();
    design->toggleAllGeometry();
    design->undo();
    design->redo();
    design->updateStatusText();
  };
  // Looks the pointer up as a key without following it, so it can be asked about a deleted window.
  auto knows = [this](Window* w) { return design->getKnownWindows().count(w) != 0; };

  Window* a = make("Alpha", 10, 20, 40, 30);

  // By code, while selected, on the no-select list, in the history, the A/B stores and the reparent list.
  Window* b = make("Beta", 100, 20, 60, 40);
  Window* bInner = make("Beta Inner", 2, 2, 10, 10, b);
  select({a, b, bInner});
  // The calls from here to the deletion put Beta or its child in one store after another: the
  // history, the A/B stores, the no-select list, the selection and the reparent list. Deleting
  // Beta has to clear them for the child as well.
  design->pushUndoSnapshot();
  design->toggleSelectedGeometry();
  design->toggleAllGeometry();
  design->setSelection({bInner});
  design->toggleNoSelect();
  design->setSelection({a, b});
  design->beginReparent({b, bInner});
  delete b;
  EXPECT_EQ(design->getSelection(), std::vector<Window*>{a});
  EXPECT_EQ(aid->getSelection(), std::vector<Window*>{a});
  EXPECT_FALSE(knows(b) || knows(bInner));
  EXPECT_TRUE(design->getNoSelectList().empty());
  useEverything();

  // By the delete command.
  Window* gone = factoryMade("Gone", 200, 20, 50, 50, root);
  factoryMade("Gone Inner", 5, 5, 10, 10, gone);
  select({a, gone});
  design->pushUndoSnapshot();
  // Alpha was made by code and stays, still selected; Gone was made by the factory and goes with
  // its child.
  design->deleteSelectedWindows();
  EXPECT_EQ(design->getSelection(), std::vector<Window*>{a});
  EXPECT_EQ(root->findChild("Gone"), nullptr);
  EXPECT_FALSE(knows(gone));
  useEverything();

  // By a layout reload, which destroys and remakes the factory-made windows.
  const std::string folder = testing::TempDir() + "design-aid-destroyed-layouts";
  std::filesystem::create_directories(folder + "/" + canvas->getLayoutFolder().StdString());
  Util::ResourceManager::GetInstance().SetOverrideFolder(
      checked_value<Util::FolderPath>(Util::FolderPath(String(folder))));
  root->setLayoutName("DesignAidDestroyedTest");
  Window* made = factoryMade("Made", 20, 100, 30, 30, root);
  Window* madeInner = factoryMade("Made Inner", 3, 3, 8, 8, made);
  // The layout is saved first, so that the reload finds Made and Made Inner and can build them
  // again.
  design->saveLayout();
  select({a, made, madeInner});
  design->pushUndoSnapshot();
  design->toggleSelectedGeometry();
  design->reloadLayout();
  Window* remade = root->findChild("Made");
  EXPECT_NE(remade, nullptr);
  // The selection may hold Alpha, the new window or something inside it, but no pointer to a
  // factory-made window from before the reload.
  for (Window* w : design->getSelection()) EXPECT_TRUE(w == a || w == remade || (remade && remade->isAncestorOf(w)));
  useEverything();
  Util::ResourceManager::GetInstance().SetOverrideFolder(checked_value<Util::FolderPath>());
  (void)madeInner;
}

}  // namespace
