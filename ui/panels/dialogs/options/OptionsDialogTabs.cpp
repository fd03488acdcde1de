#include "dsp/chain/AutoDSPSet.h"
#include "dsp/element/ElementDispatcher.h"
#include "ui/panels/dialogs/EQOptionTabs.h"
#include "ui/panels/dialogs/IOOptionTab.h"
#include "ui/panels/dialogs/MultibandOptionTabs.h"
#include "ui/panels/dialogs/SpectrumOptionTab.h"
#include "ui/panels/dialogs/options/OptionsDialog.h"
#include "ui/widgets/Tab.h"

namespace UI {
namespace Dialog {

DSP::ElementDispatcher* Option::element(const char* name) const {
  return dspSet ? dynamic_cast<DSP::ElementDispatcher*>(dspSet->GetElementPointer(String(name))) : nullptr;
}

void Option::appendTab(OptionTab::Base* tab) {
  const size_t before = getTabs().size();
  addTab(tab, static_cast<unsigned int>(before));
  if (getTabs().size() == before) return;
  tab->setDynamicLayout(LayoutCodeMadeNoGeometry);
  if (Tab* header = getTabHeaders().back()) header->setDynamicLayout(LayoutCodeMadeNoGeometry);
}

void Option::createOptionTabs() {
  const OptionsConfig c = tabConfig;
  appendTab(makeGeneralTab(element("Global")));
  OptionTab::Spectrum* spectrum = new OptionTab::Spectrum(m_pFrame, this, element("Spectrum"));
  appendTab(spectrum);
  // The equalizers' spectrum settings ("Musical Units", "Enable EQ
  // Spectrum") live on the set's spectrum state element.
  if (c == 0 || c == 1)
    appendTab(new OptionTab::EQTab(m_pFrame, this, element("Equalizer"), element("Post Equalizer"),
                                   element("SpectrumState")));
  if (c == 0 || c == 2) appendTab(new OptionTab::DynamicsTab(m_pFrame, this, element("Dynamics")));
  if (c == 0 || c == 7)
    appendTab(new OptionTab::ImagerTab(m_pFrame, this, element("Stereo Imager"), element("AudioStreamer")));
  if (c == 0 || c == 8)
    appendTab(new OptionTab::DynamicEQTab(m_pFrame, this, element("Dynamic EQ"), element("SpectrumState")));
  if (c == 0 || c == 9) appendTab(new OptionTab::ExciterTab(m_pFrame, this, element("Exciter")));
  // A Spectrum page without the fill control has nothing to hide; the I/O
  // page and the menu command come all the same.
  if (c == 4 || c == 5 || c == 6)
    if (Window* fill = spectrum->findChild(String("Fill Spectrum"))) fill->hide();
  appendTab(new OptionTab::IOTab(m_pFrame, this, String("I/O"), element("Level Meter Input"),
                                 element("Level Meter Output")));
  registerMenuCommand();
}

}  // namespace Dialog
}  // namespace UI
