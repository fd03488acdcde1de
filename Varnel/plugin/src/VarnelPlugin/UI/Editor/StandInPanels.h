#pragma once

// Least forms of three of the overview's meter panels: each is the framed
// panel with its title and minimum size and no meter inside, plus the few
// operations the overview calls. The meter views replace them.
#include "TsBase/Util/Signal.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Panel.h"

class Plugin;
namespace Util {
class ConfigFile;
}
namespace DSP {
class ElementDispatcher;
namespace HudState {
class HudState;
}
namespace Varnel {
class Varnel;
}
}  // namespace DSP

namespace UI {

class SpectrogramPanel : public Panel {
 public:
  SpectrogramPanel(Frame* frame, Window* parent, String name, DSP::Varnel::Varnel* global,
                   DSP::ElementDispatcher* spectrogram, DSP::HudState::HudState* state, Util::ConfigFile* preferences);
  // True releases the spectrogram's view, false makes it again; an equal
  // state does nothing.
  void setSuspended(bool suspended);
  bool isSuspended() const { return m_bSuspended; }
  // How often the view was released and made again.
  unsigned getSuspendCount() const { return m_uSuspends; }
  unsigned getResumeCount() const { return m_uResumes; }

 private:
  bool m_bSuspended = false;
  unsigned m_uSuspends = 0;
  unsigned m_uResumes = 0;
};

class SpectrumPanel : public Panel {
 public:
  SpectrumPanel(Frame* frame, Window* parent, String name, Plugin* plugin, DSP::HudState::HudState* state);
};

}  // namespace UI
