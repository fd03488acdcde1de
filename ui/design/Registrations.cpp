// What the design tools' library installs in the UI core when the program is
// loaded: the makers of the design aid and the palette editor that the canvas
// calls on first need.
#include <memory>

#include "ui/core/Canvas.h"
#include "ui/design/DesignAid.h"
#include "ui/design/PaletteEditor.h"

// Referred to by every program that links the library (see its
// CMakeLists.txt), so that the linker keeps this object file.
extern "C" void TavroUiDesignRegistrations() {}

namespace UI {

namespace {

std::shared_ptr<DesignAidBase> makeDesignAid(Frame* pAidFrame) {
  return std::shared_ptr<DesignAidBase>(new DesignAid(pAidFrame));
}

Window* makePaletteEditor(Frame* pEditorFrame, const std::shared_ptr<Util::ConfigFile>& preferences) {
  return new PaletteEditor(pEditorFrame, nullptr, preferences.get());
}

struct Registrar {
  Registrar() {
    Canvas::setDesignAidFactory(&makeDesignAid);
    Canvas::setPaletteEditorFactory(&makePaletteEditor);
  }
};

const Registrar registrar;

}  // namespace

}  // namespace UI
