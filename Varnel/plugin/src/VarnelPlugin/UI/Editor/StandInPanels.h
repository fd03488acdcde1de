#pragma once

// Least forms of the overview's meter panels: each is the framed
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

class SpectrumPanel : public Panel {
 public:
  SpectrumPanel(Frame* frame, Window* parent, String name, Plugin* plugin, DSP::HudState::HudState* state);
};

}  // namespace UI
