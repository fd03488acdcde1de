#pragma once

#include <utility>
#include <vector>

#include "TsBase/Util/String.h"

namespace UI {

class FreqScale;
class MagScale;
class DelayScale;
class PhaseScale;

// What an EQ curve is built from besides its controllers.
struct EQCurveOptions {
  // Borrowed axes: frequency and magnitude for the bands, delay (ms) for the
  // phase-delay and group-delay curves, phase (degrees) for the phase curve.
  struct CurveScales {
    FreqScale* freqScale = nullptr;
    MagScale* magScale = nullptr;
    DelayScale* delayScale = nullptr;
    PhaseScale* phaseScale = nullptr;
  };

  struct DrawOptions {
    // Palette colour names, one per band colour, used round robin.
    std::vector<String> bandColorNames;
    // Every band's own curve (with fills), or only the selected band's.
    bool drawAllBandCurves = false;

    DrawOptions& setDrawAllBandCurves() {
      drawAllBandCurves = true;
      return *this;
    }
    DrawOptions& setDrawSelectedBandCurveOnly() {
      drawAllBandCurves = false;
      return *this;
    }
    DrawOptions& setBandColorNames(std::vector<String> names) {
      bandColorNames = std::move(names);
      return *this;
    }
  };

  // Resource name patterns, "%1" the band number from 1.
  struct AssetOptions {
    String nodeImage;
    String selectedNodeImage;
    String compressNodeImage;
    String compressSelectedNodeImage;
    String expandNodeImage;
    String expandSelectedNodeImage;
    // Palette name of a band's colour, which tints its Q handles.
    String bandColorName;
  };
};

}  // namespace UI
