/*
 * Adds pages to those the base dialog builds and answers its help signal, which is connected once
 * in the constructor. The tab configuration is read when the pages are created, while the canvas
 * and its command manager are looked up anew at each help request.
 */
#include "app/dialogs/AppOption.h"

#include <utility>

#include "app-frame/CommandManager.h"
#include "app/dialogs/AppOptionTab.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/panels/plugins/PluginOptionTab.h"
#include "ui/widgets/Tab.h"

namespace UI {
namespace Dialog {

AppOption::AppOption(Frame* frame, Window* parent, DSP::AutoDSPSet* dspSet, Util::ConfigFile* preferences,
                     String versionText, Vodove::PluginManager* pluginManager, OptionsConfig tabConfig)
    : Option(frame, parent, dspSet, preferences, std::move(versionText), nullptr, pluginManager, tabConfig),
      m_pPreferences(preferences) {
  helpRequested.connect(this, [this](unsigned int) { onHelp(); });
}

AppOption::~AppOption() = default;

void AppOption::createOptionTabs() {
  // The base call stays first because appendTab is then used for the extra pages, which have to
  // follow the product's.
  Option::createOptionTabs();
  const OptionsConfig c = getConfig();
  if (c == kPluginAndAppTabs || c == kPluginTabOnly)
    appendTab(new OptionTab::PluginTab(m_pFrame, this, pluginManager, m_pPreferences));
  if (c == kPluginAndAppTabs || c == kAppTabOnly) appendTab(new OptionTab::AppTab(m_pFrame, this, m_pPreferences));
}

void AppOption::onHelp() {
  // Counts the request before the canvas is looked up, so the number rises even when no command
  // manager is there to run anything.
  ++m_nHelp;
  Canvas* canvas = getFrame() ? getFrame()->getCanvas() : nullptr;
  if (canvas && canvas->getCommandManager()) canvas->getCommandManager()->invokeCommand(String("File.Help"), nullptr);
}

}  // namespace Dialog
}  // namespace UI
