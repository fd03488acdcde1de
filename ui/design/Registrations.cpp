// What the design tools' library installs in the UI core when the program is
// loaded: the makers of the design aid and the palette editor that the canvas
// calls on first need.
#include <memory>

#include "ui/core/Canvas.h"
#include "ui/design/DesignAid.h"

// Referred to by every program that links the library (see its
// CMakeLists.txt), so that the linker keeps this object file.
extern "C" void TavroUiDesignRegistrations() {}

namespace UI {

namespace {

std::shared_ptr<DesignAidBase> makeDesignAid(Frame* pAidFrame) {
  return std::shared_ptr<DesignAidBase>(new DesignAid(pAidFrame));
}

struct Registrar {
  Registrar() { Canvas::setDesignAidFactory(&makeDesignAid); }
};

const Registrar registrar;

}  // namespace

}  // namespace UI
