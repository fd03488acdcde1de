#include "ui/panels/dialogs/options/OptionsDialog.h"

#include "ui/widgets/Tab.h"

namespace UI {
namespace Dialog {

Option::Option(Frame* frame, Window* parent, DSP::AutoDSPSet* dspSet, Util::ConfigFile* config, String versionText,
               Plugin* plugin, Vodove::PluginManager* pluginManager, OptionsConfig tabConfig)
    : OptionBase(frame, parent, config, Immediate),
      dspSet(dspSet),
      plugin(plugin),
      pluginManager(pluginManager),
      versionString(std::move(versionText)),
      tabConfig(tabConfig) {}
Option::~Option() = default;

void Option::setHostWindow(Native::HostWindow* host, Native::NativeView* view) {
  hostWindow = host;
  keyForwardView = view;
}
void Option::showToolWindow(unsigned int) {}
void Option::close() {}
String Option::windowTitle() const { return String(); }
void Option::draw(DrawContext& dc) { OptionBase::draw(dc); }
void Option::layoutChildren() { OptionBase::layoutChildren(); }
void Option::onPaletteChanged() { OptionBase::onPaletteChanged(); }
void Option::accept() { OptionBase::accept(); }
void Option::cancel() { OptionBase::cancel(); }
void Option::onInitialized() {}
void Option::onTabsCreated() {}
void Option::createOptionTabs() {}
PushButton* Option::createButton(Frame*, Window*, const String&, const String&) { return nullptr; }
Tab* Option::createTabHeader(Frame* frame, Window* parent, const String& name, const String& caption) {
  return new Tab(frame, parent, name, caption, checked_value<unsigned int>());
}
String Option::getVersionText(bool) { return versionString; }
bool Option::onLaunchCommand(const Command::CommandInvocation&) { return false; }
bool Option::onMenuCommand() { return false; }

}  // namespace Dialog
}  // namespace UI
