#include "app/dialogs/AppOption.h"

#include <utility>

#include "app-frame/CommandManager.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"

namespace UI {
namespace Dialog {

AppOption::AppOption(Frame* frame, Window* parent, DSP::AutoDSPSet* dspSet, Util::ConfigFile* preferences,
                     String versionText, Vodove::PluginManager* pluginManager, OptionsConfig tabConfig)
    : Option(frame, parent, dspSet, preferences, std::move(versionText), nullptr, pluginManager, tabConfig),
      m_pPreferences(preferences) {
  helpRequested.connect(this, [this](unsigned int) { onHelp(); });
}

AppOption::~AppOption() = default;

void AppOption::onHelp() {
  ++m_nHelp;
  Canvas* canvas = getFrame() ? getFrame()->getCanvas() : nullptr;
  if (canvas && canvas->getCommandManager()) canvas->getCommandManager()->invokeCommand(String("File.Help"), nullptr);
}

}  // namespace Dialog
}  // namespace UI
