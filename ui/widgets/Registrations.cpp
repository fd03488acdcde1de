// What the widget library installs in the framework when the program is
// loaded.

// Referred to by every program that links the library (see its
// CMakeLists.txt), so that the linker keeps this object file.
extern "C" {
extern const int TavroUiWidgetsRegistrations;
const int TavroUiWidgetsRegistrations = 1;
}
