#pragma once

// The vintage tape's response to a quiet signal at the module's current
// settings (record and playback equalisation with the speed's head bump and
// roll-off, the high-frequency emphasis, bias, drive and harmonics), per
// pixel column, drawn over the view's spectrum with its frequency and gain
// labels. Display only.
#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

namespace DSP {
class TavroVintageTape;
}

namespace UI {

class FreqScale;
class GraphLabels;
class MagScale;

class VintageTapeCurve : public Window {
 public:
  static constexpr float kRangeDb = 12.0f;

  // The element may be null (nothing is computed until one is given).
  VintageTapeCurve(Frame* frame, Window* parent, String name, DSP::TavroVintageTape* element);
  ~VintageTapeCurve() override;

  void draw(DrawContext& dc) override;
  // Rebuilds the per-column frequencies and the labels, then the curve.
  void layoutChildren() override;
  // Magnitudes and y positions from the element's current settings; repaints.
  void updateCurve();

  DSP::TavroVintageTape* getElement() const { return element; }
  unsigned getUpdateCount() const { return updates; }
  const std::vector<float>& getFrequencies() const { return frequencies; }
  const std::vector<float>& getMagnitudes() const { return magnitudes; }
  const std::vector<float>& getYs() const { return ys; }
  FreqScale& getFreqScale() { return *freqScale; }
  MagScale& getMagScale() { return *magScale; }
  const GraphLabels& getLabels() const { return *labels; }

 private:
  DSP::TavroVintageTape* element = nullptr;
  std::vector<float> xs, frequencies, ys, magnitudes;
  std::unique_ptr<FreqScale> freqScale;
  std::unique_ptr<MagScale> magScale;
  std::unique_ptr<GraphLabels> labels;
  std::vector<ScopedConnection> elementConnections;
  unsigned updates = 0;
};

}  // namespace UI
