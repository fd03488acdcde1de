#pragma once

// The application's options window: the product options dialog with the
// application's help routed to the "File.Help" command. It keeps the
// preferences store it was built with for the application's own tabs.
#include "ui/panels/dialogs/options/OptionsDialog.h"

namespace UI {
namespace Dialog {

class AppOption : public Option {
 public:
  AppOption(Frame* frame, Window* parent, DSP::AutoDSPSet* dspSet, Util::ConfigFile* preferences, String versionText,
            Vodove::PluginManager* pluginManager, OptionsConfig tabConfig);
  ~AppOption() override;

  Util::ConfigFile* getPreferences() const { return m_pPreferences; }
  // How often Help ran "File.Help".
  unsigned getHelpCount() const { return m_nHelp; }

 private:
  void onHelp();

  Util::ConfigFile* m_pPreferences;
  unsigned m_nHelp = 0;
};

}  // namespace Dialog
}  // namespace UI
