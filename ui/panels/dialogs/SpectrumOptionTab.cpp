/*
 * Looks up eight display settings on the dispatcher it was given and hands them to the base class,
 * which saves, restores and resets them. The pointer is kept but not deleted here.
 */
#include "ui/panels/dialogs/SpectrumOptionTab.h"

namespace UI {
namespace Dialog {
namespace OptionTab {

Spectrum::Spectrum(Frame* frame, Window* dialog, DSP::ElementDispatcher* spectrum)
    : Base(frame, dialog, String("Spectrum"), 0, 0, 0, 0, 0, 0), spectrum(spectrum) {
  loadTabLayout(this, "Layout_SpectrumOptionTab");
}

Spectrum::~Spectrum() = default;

std::vector<Base::ParamRef> Spectrum::getParams() {
  // A snapshot holds values without names, so two entries of one kind swapped between saving and
  // restoring would exchange their values unnoticed.
  return collectSettings({{spectrum, "Spectrum Fill", SettingKind::Bool},
                          {spectrum, "Spectrum Show Peak Hold", SettingKind::Bool},
                          {spectrum, "Spectrum Type", SettingKind::Enum},
                          {spectrum, "Spectrum Average Window Size", SettingKind::Enum},
                          {spectrum, "Spectrum Window Size", SettingKind::Enum},
                          {spectrum, "Spectrum Overlap", SettingKind::Enum},
                          {spectrum, "Spectrum Window Type", SettingKind::Enum},
                          {spectrum, "Spectrum Peak Hold Time", SettingKind::Enum}});
}

void Spectrum::appendFocusChain(std::vector<Window*>&) {}

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
