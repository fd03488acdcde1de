#pragma once

// The layout types that the module layouts name by type rather than making
// in code.
namespace UI {

class WindowFactory;

// Registers the creators of "Spectrum", "Threshold Slider", "Single Value
// Meter", "Dynamics Curve", "Dynamic EQ Transfer Curve", "Processing Mode
// View" and "Band Enable View"; a name the factory already knows keeps its
// earlier creator. A null factory is ignored. Also run for every canvas's
// factory when the program starts.
void registerModuleWindowTypes(WindowFactory* factory);

}  // namespace UI
