#pragma once

// The application's options window: the product options dialog with the
// plug-in page and the application's page after the product's pages, and
// Help routed to the "File.Help" command.
#include "ui/panels/dialogs/options/OptionsDialog.h"

namespace UI {
namespace Dialog {

class AppOption : public Option {
 public:
  // The pages added after the product's by configuration: 0 the plug-in
  // page, then the application's; 10 the plug-in page; 11 the application's;
  // any other none.
  static constexpr OptionsConfig kPluginAndAppTabs = 0;
  static constexpr OptionsConfig kPluginTabOnly = 10;
  static constexpr OptionsConfig kAppTabOnly = 11;

  AppOption(Frame* frame, Window* parent, DSP::AutoDSPSet* dspSet, Util::ConfigFile* preferences, String versionText,
            Vodove::PluginManager* pluginManager, OptionsConfig tabConfig);
  ~AppOption() override;

  void createOptionTabs() override;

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
