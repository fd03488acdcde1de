#pragma once

// The magnitude response of the vintage equaliser for the channel that its
// processing mode shows (program section times mid-range section), computed
// per pixel column from a model of its own and drawn over the view's
// spectrum, with its frequency and gain labels. Display only.
#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

namespace DSP {
class TavroVintageEQ;
namespace Shared {
namespace PassiveEQ {
class ResponseCurve;
}
}  // namespace Shared
}  // namespace DSP

namespace UI {

class FreqScale;
class GraphLabels;
class MagScale;

class VintageEQCurve : public Window {
 public:
  // The element may be null (nothing is computed until one is given).
  VintageEQCurve(Frame* frame, Window* parent, String name, DSP::TavroVintageEQ* element);
  ~VintageEQCurve() override;

  void draw(DrawContext& dc) override;
  // Rebuilds the per-column frequencies, then the curve.
  void layoutChildren() override;

  // Watches another element (its float and enum parameters), remakes the
  // model at its rate and recomputes. The curve lets go of an element when
  // it is destroyed.
  void setElement(DSP::TavroVintageEQ* element);
  // Remakes the model at the rate (times the engine's oversampling) and
  // recomputes.
  void setSampleRate(float rate);
  // Magnitudes and y positions from the current settings; repaints.
  void updateCurve();

  DSP::TavroVintageEQ* getElement() const { return element; }
  // The rate the model runs at (the element's rate times the oversampling).
  double getModelRate() const { return modelRate; }
  unsigned getUpdateCount() const { return updates; }
  const std::vector<float>& getXs() const { return xs; }
  const std::vector<float>& getFrequencies() const { return frequencies; }
  const std::vector<float>& getMagnitudes() const { return magnitudes; }
  const std::vector<float>& getYs() const { return ys; }
  FreqScale& getFreqScale() { return *freqScale; }
  MagScale& getMagScale() { return *magScale; }
  const GraphLabels& getLabels() const { return *labels; }

 private:
  void watchElement();
  void makeModel(float rate);

  DSP::TavroVintageEQ* element = nullptr;
  std::vector<float> xs;
  std::vector<float> frequencies;
  std::vector<float> ys;
  std::vector<float> magnitudes;
  std::unique_ptr<FreqScale> freqScale;
  std::unique_ptr<MagScale> magScale;
  std::unique_ptr<DSP::Shared::PassiveEQ::ResponseCurve> model;
  std::unique_ptr<GraphLabels> labels;
  Signal<> updateSignal;
  // The element's parameter watches and its destruction.
  std::vector<ScopedConnection> elementConnections;
  double modelRate = 0.0;
  unsigned updates = 0;
};

}  // namespace UI
