#pragma once

// A spectrum view that draws, over the live spectrum, up to two visible
// stored snapshots (as curves or filled) and two guide polylines, with a
// second spectrum curve of the same meter as its child. Which of them show
// follows bool parameters of an element, one capture flag per snapshot and
// an optional gate.
#include <cstdint>
#include <memory>
#include <vector>

#include "controller/Param.h"
#include "controller/ParamMemory.h"
#include "ui/views/analysis/SpectrumUI.h"

namespace DSP {
class ElementDispatcher;
}

namespace UI {

class SnapshotSpectrum : public SpectrumUI {
 public:
  static constexpr unsigned kSnapshotSlots = 8;
  static constexpr unsigned kGuideSlots = 2;
  // Snapshot slots with enable parameters and capture flags.
  static constexpr unsigned kShownSnapshotSlots = 2;

  typedef std::vector<std::shared_ptr<Controller::BoolParamMemory>> CaptureFlags;

  // captureFlags must hold two flags (for snapshot slots 0 and 1); fewer,
  // or a null one, throws std::invalid_argument before anything is made.
  // The element is not owned; the view forgets it when it goes first.
  SnapshotSpectrum(Frame* frame, Window* parent, const String& name, Meter* meter, DSP::ElementDispatcher* element,
                   FreqScale* freqScale, MagScale* magScale, CaptureFlags captureFlags);
  ~SnapshotSpectrum() override;

  // ---- Window ------------------------------------------------------------
  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  void onPaletteChanged() override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;

  // ---- SpectrumUI ----------------------------------------------------------
  void clearSpectrum() override;

  // ---- Operations ----------------------------------------------------------
  // Slots above 7 are refused. The slot's "Snapshot %1 Color" property, when
  // it holds a colour, wins over the colour given.
  void setSnapshot(unsigned slot, const std::vector<float>& freqs, const std::vector<float>& mags, uint32_t color);
  // Slots above 1 are refused. No repaint.
  void setGuide(unsigned slot, const std::vector<float>& freqs, const std::vector<float>& mags);
  void setDisplayGate(std::shared_ptr<Controller::BoolParam> gate);
  SpectrumUI* getSecondarySpectrum() const { return secondarySpectrum; }
  void setFillSnapshots(bool fill) { fillSnapshots = fill; }
  Signal<Point, unsigned>& getPointerMovedSignal();

  void updateSnapshotVisibility();
  void updateGuideVisibility();
  void relayoutCurves();
  // The curve points of (freqs, mags) within the visible range: boundary
  // points at the range's ends, then one point per column at its highest.
  void buildCurvePoints(std::vector<Point>& points, const std::vector<float>& freqs,
                        const std::vector<float>& mags) const;
  void drawSnapshots(DrawContext& dc);

  // ---- Fields ----------------------------------------------------------------
  std::unique_ptr<Signal<Point, unsigned>> pointerMovedSignal;
  DSP::ElementDispatcher* snapshotElement = nullptr;
  SpectrumUI* secondarySpectrum = nullptr;
  FreqScale* curveFreqScale = nullptr;
  std::shared_ptr<Controller::BoolParam> displayGate;
  CaptureFlags captureFlags;
  bool fillSnapshots = false;
  std::vector<bool> snapshotVisible;
  std::vector<bool> guideVisible;
  std::vector<uint32_t> guideColors;
  std::vector<uint32_t> snapshotColors;
  std::vector<uint8_t> snapshotAlphas;
  std::vector<uint8_t> guideAlphas;
  std::vector<std::vector<float>> snapshotFreqs;
  std::vector<std::vector<float>> guideFreqs;
  std::vector<std::vector<float>> snapshotMags;
  std::vector<std::vector<float>> guideMags;
  std::vector<std::vector<Point>> snapshotPoints;
  std::vector<std::vector<Point>> guidePoints;

 private:
  bool elementBool(const String& name) const;
  bool gateOpen() const;
  void applyPaletteColors();
  void rebuildAllCurvePoints();
};

}  // namespace UI
