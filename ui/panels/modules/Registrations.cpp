// The layout types of the module layouts, installed when the program is
// loaded.
#include "ui/core/WindowFactory.h"

// Referred to by every program that links the library (see its
// CMakeLists.txt), so that the linker keeps this object file.
extern "C" {
extern const int TavroUiModuleRegistrations;
const int TavroUiModuleRegistrations = 1;
}

namespace UI {

namespace {

void registerModuleWindowTypes(WindowFactory& factory) { (void)factory; }

struct Installer {
  Installer() { addSimpleWindowTypeRegistry(&registerModuleWindowTypes); }
};

const Installer g_installer;

}  // namespace

}  // namespace UI
