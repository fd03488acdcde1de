#include "ui/panels/plugins/AddModulePluginList.h"

#include "ui/widgets/saffron/SaffronMultiListBox.h"

namespace UI {

AddModulePluginList::AddModulePluginList(Frame* frame, Window* parent, const String& name)
    : Window(frame, parent, name) {}

AddModulePluginList::~AddModulePluginList() = default;

void AddModulePluginList::setPlugins(const std::vector<Vodove::PluginInfo>&) {}
void AddModulePluginList::updatePlugin(const Vodove::PluginInfo&) {}
void AddModulePluginList::setChainFull(bool full) { m_bChainFull = full; }

Signal<Vodove::PluginID>& AddModulePluginList::pluginChosen() {
  if (!m_pluginChosen) m_pluginChosen.reset(new Signal<Vodove::PluginID>());
  return *m_pluginChosen;
}

}  // namespace UI
