#include <gtest/gtest.h>

#include <memory>

#include "Vodove/Hosting/ElementHostImpl.h"
#include "Vodove/Hosting/PluginHost.h"
#include "Vodove/Hosting/tests/FakePlugin.h"
#include "Vodove/PluginWindow/HostedPluginWindowController.h"
#include "tests/support/HeadlessHost.h"
#include "ui/panels/dialogs/WindowState.h"

std::atomic<int> hosting_test::FakePlugin::alive{0};

namespace {

using UI::HostedPluginWindowController;

// A plug-in whose editor is a fixed size and records where it was opened.
class EditorPlugin : public hosting_test::FakePlugin {
 public:
  String getName() override { return "Echo Room"; }
  checked_value<bool> hasEditor() override { return editor; }
  void getEditorSize(int& w, int& h) override {
    w = 400;
    h = 300;
  }
  bool isEditorOpen() override { return open; }
  bool openEditor(void* view, int x, int y) override {
    ++opens;
    open = true;
    parent = view;
    at = UI::Point(x, y);
    return true;
  }
  void closeEditor() override {
    ++closes;
    open = false;
  }
  bool editor = true;
  bool open = false;
  int opens = 0, closes = 0;
  void* parent = nullptr;
  UI::Point at{-1, -1};
};

struct Instantiator : Vodove::PluginInstantiator {
  void requestInstantiation(Vodove::PluginInstantiatorHandler* h) override { h->instantiate(this); }
  void requestRelease(Vodove::PluginInstantiatorHandler* h) override { h->releasePlugin(); }
};

const char* const kName = "Ravora Vaver Host Window - Echo Room";

// One 1440 x 900 display; a main window on the canvas; a plug-in host
// element whose plug-in has an editor (or not).
class PluginWindowFixture : public ::testing::Test, protected headless_test::HostedCanvas {
 protected:
  PluginWindowFixture() : HostedCanvas(UI::DisplayInfo{1, 0, 0, 1440, 900}) {
    canvas.reset(new UI::Canvas("Plugin Window Test", 1, 1, "", "UI/Layout"));
    canvas->setKeyWindowTracking(false);
    openHost("Main", "Main", "Root", 300, 200, 1.0);
    Vodove::PluginHost::setTestableDSPPluginFactory(
        [this](const Vodove::TestableDSPPluginID&, float, DSP::ChannelConfig, DSP::ElementHost&, UI::Canvas*) {
          auto p = std::make_unique<EditorPlugin>();
          p->editor = withEditor;
          plugin = p.get();
          return std::unique_ptr<Vodove::Plugin>(std::move(p));
        });
    element = std::make_unique<Vodove::PluginHost>(&elementHost, 2, nullptr, &instantiator, "Vendor", 48000.0f,
                                                   "Product");
  }
  ~PluginWindowFixture() override {
    controller.reset();
    element.reset();
    Vodove::PluginHost::setTestableDSPPluginFactory(nullptr);
  }
  void load() {
    element->setPluginID(Vodove::PluginID::makeTDSP("/t/Echo.bundle", 1), true);
    ASSERT_NE(nullptr, plugin);
  }
  void make(Tavro::UIState* state) {
    controller = std::make_unique<HostedPluginWindowController>(element.get(), canvas.get(), state);
  }
  UI::Native::HostWindow* window() { return controller->getHostWindow(); }
  // The user drags the window: the platform moves it and reports the move.
  void dragWindowTo(int x, int y) {
    const UI::Rect frame = window()->getFrameRect();
    window()->setFrameRect(x, y, frame.width(), frame.height());
    dynamic_cast<UI::Native::PlatformHostWindow&>(*window()).windowDidMove();
  }
  // The window's close box.
  void clickCloseBox() {
    auto& native = dynamic_cast<UI::Native::PlatformHostWindow&>(*window());
    if (native.windowShouldClose()) native.windowWillClose();
  }

  Vodove::ElementHostImpl elementHost;
  Instantiator instantiator;
  std::unique_ptr<Vodove::PluginHost> element;
  EditorPlugin* plugin = nullptr;
  bool withEditor = true;
  Tavro::UIState uiState;
  std::unique_ptr<HostedPluginWindowController> controller;
};

// First opening: centred below the menu bar, at the editor's size, with a
// record of that position; the editor is opened in the window's view.
TEST_F(PluginWindowFixture, FirstOpeningIsCentredAndRecorded) {
  load();
  make(&uiState);
  ASSERT_TRUE(controller->isOpen());
  EXPECT_EQ(String(kName), controller->getWindowName());
  EXPECT_EQ(String(kName), window()->getName());
  const UI::Rect content = window()->getContentRect();
  EXPECT_EQ(UI::Rect(520, 919, 311, 610), content);
  EXPECT_EQ(String("Echo Room"), window()->getTitle());
  EXPECT_TRUE(window()->getStyle().utility);
  EXPECT_FALSE(window()->getStyle().resizable);
  EXPECT_EQ(canvas->getParentNativeView(), window()->getKeyForwardTarget());
  EXPECT_EQ(1, plugin->opens);
  EXPECT_EQ(static_cast<void*>(window()->getNativeView()), plugin->parent);
  EXPECT_EQ(UI::Point(0, 0), plugin->at);

  const Tavro::UIState::WindowState* record = uiState.findWindowState(String(kName));
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(checked_value<int>(520), record->x);
  EXPECT_EQ(checked_value<int>(311), record->y);
  EXPECT_TRUE(record->visible);
  EXPECT_EQ(checked_value<UI::Point>(UI::Point(520, 311)), controller->savedPosition());

  // Showing an open window only brings it forward.
  controller->show();
  EXPECT_EQ(1, plugin->opens);
}

// Closing with the close box marks the record hidden and closes the editor;
// a moved window reopens where it was moved to; a reloaded state that says
// hidden keeps it closed.
TEST_F(PluginWindowFixture, CloseMoveAndReopen) {
  load();
  make(&uiState);
  dragWindowTo(100, 150);
  const Tavro::UIState::WindowState* record = uiState.findWindowState(String(kName));
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(checked_value<int>(window()->getPosition().x), record->x);
  EXPECT_EQ(checked_value<int>(window()->getPosition().y), record->y);
  EXPECT_EQ(checked_value<int>(100), record->x);
  EXPECT_EQ(checked_value<int>(150), record->y);

  clickCloseBox();
  EXPECT_FALSE(controller->isOpen());
  EXPECT_FALSE(uiState.findWindowState(String(kName))->visible);
  EXPECT_EQ(1, plugin->closes);
  EXPECT_FALSE(plugin->open);

  uiState.loaded();
  EXPECT_FALSE(controller->isOpen());

  controller->show();
  ASSERT_TRUE(controller->isOpen());
  EXPECT_EQ(2, plugin->opens);
  EXPECT_EQ(100, window()->getContentRect().left);
  EXPECT_EQ(150, window()->getContentRect().top);
  EXPECT_TRUE(uiState.findWindowState(String(kName))->visible);
}

// A state loaded while the window is open moves it to the saved position,
// keeping its size.
TEST_F(PluginWindowFixture, LoadedStateMovesAnOpenWindow) {
  load();
  make(&uiState);
  const UI::Rect before = window()->getFrameRect();
  Tavro::UIState::WindowState* record = uiState.findWindowState(String(kName));
  record->x = 40;
  record->y = 60;
  uiState.loaded();
  ASSERT_TRUE(controller->isOpen());
  const UI::Rect after = window()->getFrameRect();
  EXPECT_EQ(40, after.left);
  EXPECT_EQ(60, after.top);
  EXPECT_EQ(before.width(), after.width());
  EXPECT_EQ(before.height(), after.height());
  EXPECT_EQ(1, plugin->opens);
}

// A stored record that says hidden keeps the window closed at construction.
TEST_F(PluginWindowFixture, RestoredHiddenStaysClosed) {
  load();
  Tavro::UIState::WindowState hidden;
  hidden.name = String(kName);
  hidden.x = 10;
  hidden.y = 60;
  hidden.visible = false;
  uiState.addWindowState(hidden);
  make(&uiState);
  EXPECT_FALSE(controller->isOpen());
  EXPECT_EQ(0, plugin->opens);
  controller->show();
  ASSERT_TRUE(controller->isOpen());
  EXPECT_EQ(10, window()->getContentRect().left);
  EXPECT_EQ(60, window()->getContentRect().top);
}

// A stored place that would put any of the window off the display (above
// it, under its menu bar, beyond its right or bottom edge) is moved just
// enough to bring the whole window, title bar included, onto it.
TEST_F(PluginWindowFixture, AStoredPlaceOffTheDisplayIsBroughtOntoIt) {
  load();
  UI::DisplayInfo display;
  ASSERT_TRUE(UI::getDisplaySource().getMainDisplay(display));
  const int right = static_cast<int>(display.x + display.width) - 1;
  const int bottom = static_cast<int>(display.y + display.height) - 1;
  struct Case {
    int x, y;
  } cases[] = {{-300, -200}, {10, 0}, {right - 50, 100}, {100, bottom - 30}, {2147483000, 2147483000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    controller.reset();
    uiState.removeWindowState(String(kName));
    Tavro::UIState::WindowState stored;
    stored.name = String(kName);
    stored.x = c.x;
    stored.y = c.y;
    stored.visible = true;
    uiState.addWindowState(stored);
    make(&uiState);
    ASSERT_TRUE(controller->isOpen());
    const UI::Rect frame = window()->getFrameRect();
    EXPECT_GE(frame.left, static_cast<int>(display.x));
    EXPECT_GE(frame.top, static_cast<int>(display.y) + UI::kMenuBarHeight);
    EXPECT_LE(frame.right, right);
    EXPECT_LE(frame.bottom, bottom);
    EXPECT_EQ(window()->getContentRect().width(), 400);
    EXPECT_EQ(window()->getContentRect().height(), 300);
  }
}

TEST_F(PluginWindowFixture, NothingOpensWithoutAnEditableLoadedPlugin) {
  make(nullptr);  // no plug-in loaded
  EXPECT_FALSE(controller->isOpen());
  controller->show();
  EXPECT_FALSE(controller->isOpen());
  controller.reset();

  withEditor = false;
  load();
  make(nullptr);
  EXPECT_FALSE(controller->isOpen());
  EXPECT_EQ(0, plugin->opens);
  controller.reset();

  // An editor open elsewhere is left alone.
  element.reset();
  withEditor = true;
  element = std::make_unique<Vodove::PluginHost>(&elementHost, 2, nullptr, &instantiator, "V", 48000.0f, "P");
  load();
  plugin->open = true;
  make(nullptr);
  EXPECT_FALSE(controller->isOpen());
  EXPECT_EQ(0, plugin->opens);
}

// Without a UI state the window opens centred each time and nothing is
// recorded.
TEST_F(PluginWindowFixture, WithoutUIStateNothingIsSaved) {
  load();
  make(nullptr);
  ASSERT_TRUE(controller->isOpen());
  dragWindowTo(10, 10);
  controller->close();
  EXPECT_FALSE(controller->isOpen());
  EXPECT_EQ(1, plugin->closes);
  controller->show();
  EXPECT_EQ(520, window()->getContentRect().left);
  EXPECT_FALSE(controller->savedPosition().valid());
  EXPECT_TRUE(uiState.getWindowStates().empty());
}

TEST_F(PluginWindowFixture, DestroyingTheControllerRemovesItsRecord) {
  load();
  Tavro::UIState::WindowState other;
  other.name = String("Other");
  uiState.addWindowState(other);
  make(&uiState);
  ASSERT_NE(nullptr, uiState.findWindowState(String(kName)));
  controller.reset();
  EXPECT_EQ(nullptr, uiState.findWindowState(String(kName)));
  EXPECT_NE(nullptr, uiState.findWindowState(String("Other")));
  EXPECT_FALSE(plugin->open);
}

// Deleting the plug-in host element closes the window; the controller
// forgets the element.
TEST_F(PluginWindowFixture, DeletingTheElementClosesTheWindow) {
  load();
  make(&uiState);
  ASSERT_TRUE(controller->isOpen());
  element.reset();
  EXPECT_FALSE(controller->isOpen());
  EXPECT_EQ(nullptr, controller->getPluginHost());
  controller->show();
  EXPECT_FALSE(controller->isOpen());
}

}  // namespace

namespace {

// A loaded state that holds no record of the window (another track's) had no
// editor open: an open editor closes and a shut one stays shut; a record
// without a place (one made closed before the window ever opened) opens the
// window centred when the user asks.
TEST_F(PluginWindowFixture, AStateWithoutTheWindowsRecordKeepsTheEditorShut) {
  for (const bool openBefore : {true, false}) {
    SCOPED_TRACE(openBefore ? "open before" : "shut before");
    controller.reset();
    uiState.clear();
    load();
    make(&uiState);
    if (!openBefore) clickCloseBox();
    ASSERT_EQ(openBefore, controller->isOpen());
    const int opens = plugin->opens;
    uiState.clear();
    uiState.loaded();
    EXPECT_FALSE(controller->isOpen());
    EXPECT_EQ(opens, plugin->opens);
    EXPECT_FALSE(plugin->open);
  }

  controller.reset();
  uiState.clear();
  Tavro::UIState::WindowState closed;
  closed.name = String(kName);
  closed.visible = false;
  uiState.addWindowState(closed);
  make(&uiState);
  EXPECT_FALSE(controller->isOpen());
  controller->show();
  ASSERT_TRUE(controller->isOpen());
  EXPECT_EQ(UI::Rect(520, 919, 311, 610), window()->getContentRect());
  const Tavro::UIState::WindowState* record = uiState.findWindowState(String(kName));
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(checked_value<int>(520), record->x);
  EXPECT_TRUE(record->visible);
}

}  // namespace
