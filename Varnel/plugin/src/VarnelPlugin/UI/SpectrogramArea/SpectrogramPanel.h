#pragma once

// The "Spectrogram" panel of the metering overview: the spectrogram area as
// its content and, while maximised, the header controls above it and a
// "Sondrels" toggle, and the tapped-source list as its side. Header
// controls and the list exist exactly while the area has a
// spectrogram: a suspend releases them before the spectrogram goes, a resume
// makes new ones.

#include <memory>

#include "Varnel/plugin/src/VarnelPlugin/UI/Panel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/SpectrogramArea/SpectrogramArea.h"

namespace UI {

class SaffronDialogOnOffButton;

inline namespace Varnel {

class SpectrogramHeaderControls;
class SondrelList;

class SpectrogramPanel : public Panel {
 public:
  static constexpr int kMinimumWidth = 200;
  static constexpr int kMinimumHeight = 150;

  SpectrogramPanel(Frame* frame, Window* parent, String name, ::DSP::Varnel::Varnel* global,
                   ScrollingSpectrogram::Meter* meter, ::DSP::HudState::HudState* state,
                   SpectrogramArea::Factory factory = SpectrogramArea::Factory());
  ~SpectrogramPanel() override;

  void layoutChildren() override;
  void onIdle() override;
  bool showsFooterWhenMaximized() override;
  void updateMaximizeState() override;
  void onShownInPartition() override;
  void onHiddenInPartition() override;

  // The overview's switch: true while another panel is maximised.
  void setSpectrogramSuspended(bool suspended);
  bool isSuspended() const { return m_pArea->isSuspended(); }
  // How often the spectrogram was destroyed and made again.
  unsigned getSuspendCount() const { return m_uSuspends; }
  unsigned getResumeCount() const { return m_uResumes; }

  void createHeaderAndList();
  void releaseHeaderAndList();

  SpectrogramArea* getArea() const { return m_pArea; }
  SpectrogramHeaderControls* getHeaderControls() const { return m_spHeader.get(); }
  SaffronDialogOnOffButton* getSondrelsButton() const { return m_spSondrels.get(); }
  SondrelList* getSondrelList() const { return m_spList.get(); }

 private:
  void onSpectrogramSuspendedChanged(bool suspended);
  void onSpectrogramCreated();
  void onShowingSondrelsChanged();
  bool showingSondrels() const;
  bool anotherPanelMaximized() const;

  ::DSP::Varnel::Varnel* m_pGlobal;
  ::DSP::HudState::HudState* m_pState;
  SpectrogramArea* m_pArea = nullptr;
  std::shared_ptr<SpectrogramHeaderControls> m_spHeader;
  std::shared_ptr<SaffronDialogOnOffButton> m_spSondrels;
  std::shared_ptr<SondrelList> m_spList;
  unsigned m_uSuspends = 0;
  unsigned m_uResumes = 0;
};

}  // namespace Varnel
}  // namespace UI
