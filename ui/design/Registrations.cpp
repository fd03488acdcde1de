// What the design tools' library installs in the canvas when the program is
// loaded: the factories behind the canvas's design aid and palette editor.
#include <memory>

#include "TsBase/Util/ConfigFile.h"
#include "ui/core/Canvas.h"
#include "ui/design/PaletteEditor.h"

// Referred to by every program that links the library (see its
// CMakeLists.txt), so that the linker keeps this object file.
extern "C" void TavroUiDesignRegistrations() {}

namespace {

struct DesignRegistrar {
  DesignRegistrar() {
    UI::Canvas::setPaletteEditorFactory(
        [](UI::Frame* frame, const std::shared_ptr<Util::ConfigFile>& preferences) -> UI::Window* {
          return new UI::PaletteEditor(frame, nullptr, preferences.get());
        });
  }
};

const DesignRegistrar registrar;

}  // namespace
