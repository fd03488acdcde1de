/*
 * Shows, hides and dresses the options dialog inside its native tool window. The launch command
 * toggles between showToolWindow and close, and OK and Cancel run the base's handling before
 * ending in the same close. These paths share the host window pointer that setHostWindow stores,
 * and test it before use, so the dialog can be built and dismissed without one. The hooks called
 * while the tabs are built load the images and colours that draw and the child windows then use.
 */
#include "ui/panels/dialogs/options/OptionsDialog.h"

#include "PluginCore/Plugin.h"
#include "app-frame/CommandManager.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/panels/dialogs/TavroOptionsTab.h"
#include "ui/panels/plugins/PluginCommands.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/WindowStack.h"
#include "ui/widgets/product/TavroPushButton.h"

namespace UI {
namespace Dialog {

namespace {
const char* const kLightBackground = "UI/png/Dialog/options_menu_light_background.png";
const char* const kSelectedBackground = "UI/png/Dialog/options_dark_background_selected.png";
const Point kSelectedBackgroundAt(5, 38);

// Rect edges are inclusive, hence the minus one: an image 690 wide is read from 0 to 689. A null
// or empty image draws nothing, so draw may run before onTabsCreated has loaded the backgrounds.
void drawImage(DrawContext& dc, const std::shared_ptr<DIBits>& image, const Point& at, unsigned char alpha) {
  if (!image || image->isEmpty()) return;
  dc.drawDIBits(image.get(), Rect(0, image->getWidth() - 1, 0, image->getHeight() - 1), at, alpha);
}

void setColor(Window* window, unsigned int color) {
  if (window) window->setProperty<unsigned int>("Color", color);
}
}  // namespace

Option::Option(Frame* frame, Window* parent, DSP::AutoDSPSet* dspSet, Util::ConfigFile* config, String versionText,
               Plugin* plugin, Vodove::PluginManager* pluginManager, OptionsConfig tabConfig)
    : OptionBase(frame, parent, config, Immediate),
      dspSet(dspSet),
      plugin(plugin),
      pluginManager(pluginManager),
      versionString(std::move(versionText)),
      tabConfig(tabConfig) {
  // Headers side by side, each starting where the last ends.
  tabHeaderGap = 0;
  // Only the launch command is registered here; the menu command follows at the end of
  // createOptionTabs. With no canvas or command manager nothing is registered, and showToolWindow
  // has to be called directly.
  if (Canvas* canvas = getCanvas())
    if (Command::CommandManager* commands = canvas->getCommandManager())
      Command::CommandManager::connectCommandImpl(
          commands->registerCommand(String(kLaunchCommand), Command::CommandManager::CommandDescription{}), this,
          [this](const Command::CommandInvocation& invocation) { return onLaunchCommand(invocation); });
}

Option::~Option() {
  if (Canvas* canvas = getCanvas())
    if (Command::CommandManager* commands = canvas->getCommandManager()) {
      // The handlers capture this, so both names must leave the command manager before the object
      // is gone.
      commands->unregisterCommand(String(kLaunchCommand));
      commands->unregisterCommand(String(kMenuCommand));
    }
  lightBackground.reset();
  selectedBackground.reset();
}

void Option::setHostWindow(Native::HostWindow* host, Native::NativeView* view) {
  hostWindow = host;
  keyForwardView = view;
  // The close button keeps the edits; the dialog is dismissed with the
  // window so that the next open takes new snapshots.
  if (host)
    host->closing.connect(this, [this](Native::HostWindow*) {
      // The same dismissal as in close, minus closeLater, since the window is already closing.
      hideStarting();
      Base::accept();
      getVisibilityChangedSignal()(false);
    });
}

// A plug-in's title starts with its display name; in the application %1 takes the 7, giving "Tavro
// 7 Options".
String Option::windowTitle() const {
  if (plugin) return plugin->GetPluginDefinition().GetDisplayName() + String(" Options");
  return String("Tavro %1 Options").Arg(7);
}

void Option::showToolWindow(unsigned int tab) {
  if (hostWindow) {
    Native::HostWindowStyle style;
    style.utility = true;
    style.resizable = false;
    style.maximizable = false;
    style.minimizable = true;
    style.closable = true;
    const Rect content(0, kContentWidth - 1, 0, kContentHeight - 1);
    const Rect frameRect = Native::frameRectForContentRect(content, false, style, String("Options Tool Window"));
    Canvas* canvas = getCanvas();
    // A stored place off the screen comes back on it.
    hostWindow->openWithSavedGeometry(canvas ? canvas->getParentNativeView() : nullptr, nullptr, windowTitle(),
                                      frameRect, false, true, style, true, true);
    if (m_pFrame) m_pFrame->setDrawEnabled(true);
    hostWindow->setKeyForwardTarget(keyForwardView);
    hostWindow->bringToFront(true, true);
  }
  // Tab choice and visibility signal come after the window step and run without a host window too.
  showTab(checked_value<unsigned int>(tab));
  getVisibilityChangedSignal()(true);
}

void Option::close() {
  hideStarting();
  // Base::accept is named outright because this class's accept and cancel both end in close; a
  // virtual call here would recurse.
  Base::accept();
  getVisibilityChangedSignal()(false);
  // Tab 0 is the General page because createOptionTabs appends it first. If another page took that
  // place, the cast in closeGeneralHostDialogs would fail and the host dialogs would stay open.
  if (OptionTab::Base* first = getTab(0)) closeGeneralHostDialogs(first);
  if (hostWindow) hostWindow->closeLater();
}

void Option::OnLayoutLoaded() {
  OptionBase::OnLayoutLoaded();
  layoutChildren();
}

void Option::draw(DrawContext& dc) {
  const unsigned char alpha = getEffectiveAlpha();
  drawImage(dc, lightBackground, Point(0, 0), alpha);
  drawImage(dc, selectedBackground, kSelectedBackgroundAt, alpha);
  Window::draw(dc);
}

// Header heights are fixed before fitTabHeaders, and the pages take the stack's size before the
// base lays out the rest. Headers keep their left edge and width here, and cover rows 2 to 26.
void Option::layoutChildren() {
  for (Tab* header : getTabHeaders()) {
    if (!header) continue;
    header->setFixedHeight(kHeaderHeight);
    header->setBounds(header->getRect().left, 2, header->getWidth(), kHeaderHeight);
  }
  fitTabHeaders();
  if (getTabStack())
    for (OptionTab::Base* tab : getTabs()) tab->setFixedSize(getTabStack()->getWidth(), getTabStack()->getHeight());
  Base::layoutChildren();
}

void Option::onPaletteChanged() {
  Base::onPaletteChanged();
  const unsigned int foreground = getPaletteColor(String("DialogForegroundColor")).value_or(0u);
  const unsigned int background = getPaletteColor(String("DialogBackgroundColor")).value_or(0u);
  for (Window* w : {getBorderBox(), getTopBox(), getCaptionText(), getCaptionLine()}) setColor(w, foreground);
  if (Window* interior = getInteriorBox()) {
    // The OR fills the top byte whatever the palette holds: 0x00202020 becomes 0xFF202020. The
    // window's own alpha of 0 then keeps the interior from covering the backgrounds that draw
    // paints.
    setColor(interior, background | 0xFF000000u);
    interior->setAlpha(0);
  }
  if (Text* version = getVersionTextWindow()) setColor(version, getPaletteColor(String("LabelTextColor")).value_or(0u));
}

void Option::accept() {
  OptionBase::accept();
  close();
}

void Option::cancel() {
  OptionBase::cancel();
  close();
}

void Option::onInitialized() {}

void Option::onTabsCreated() {
  lightBackground = loadEmbeddedImage(String(kLightBackground));
  selectedBackground = loadEmbeddedImage(String(kSelectedBackground));
  onPaletteChanged();
  if (Window* line = getCaptionLine()) line->hide();
}

// The exact caption picks the icon, and any other caption gets none. Only "?" has its text
// changed, to "Help"; the name is passed on untouched, so lookups by name are unaffected.
PushButton* Option::createButton(Frame* frame, Window* parent, const String& name, const String& caption) {
  ButtonOption option = ButtonOptionNone;
  String text = caption;
  if (caption == String("OK")) {
    option = ButtonOptionCheck;
  } else if (caption == String("Cancel")) {
    option = ButtonOptionCross;
  } else if (caption == String("?")) {
    option = ButtonOptionHelp;
    text = String("Help");
  } else if (caption == String("Reset")) {
    option = ButtonOptionReset;
  }
  return new TavroPushButton(frame, parent, name, text, option);
}

Tab* Option::createTabHeader(Frame* frame, Window* parent, const String& name, const String& caption) {
  return new TavroOptionsTab(frame, parent, name, caption);
}

String Option::getVersionText(bool) { return versionString; }

// The tab index counts only when opening: with the window visible, a launch for tab 2 closes it
// instead of switching pages. False is returned for another kind of command or without a host
// window.
bool Option::onLaunchCommand(const Command::CommandInvocation& invocation) {
  const auto* launch = dynamic_cast<const Command::LaunchOptionsCommand*>(&invocation);
  if (!launch || !hostWindow) return false;
  if (hostWindow->isVisible())
    close();
  else
    showToolWindow(launch->tabIndex);
  return true;
}

// Going through the launch command makes the menu item a toggle as well, opening on tab 0.
bool Option::onMenuCommand() {
  executeCommand(Command::LaunchOptionsCommand(this, 0));
  return true;
}

void Option::registerMenuCommand() {
  if (Canvas* canvas = getCanvas())
    if (Command::CommandManager* commands = canvas->getCommandManager())
      commands->connectCommand(String(kMenuCommand), String("Options"), this, [this]() { return onMenuCommand(); });
}

}  // namespace Dialog
}  // namespace UI
