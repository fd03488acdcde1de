/*
 * Declares a curve view that shows a characteristic but lets nobody edit it: the hooks for
 * dragging and resetting do nothing, and the mouse handlers end here without passing on to the
 * base. Joint count, knee and axis limits are answered inline from constants or public fields, so
 * whoever fills those fields decides what the next calculation sees. The parameter pointers start
 * out null, and connections_ keeps one subscription slot for each kind of binding.
 */
#pragma once

#include <utility>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/views/curves/TavroDynamicsCurveBase.h"

namespace Controller {
class BoolParam;
class FloatParam;
template <typename T>
class SingleParam;
}  // namespace Controller

namespace UI {

// The static characteristic of the dynamic equalizer's current band, with
// one joint at the threshold and the live input level as the level marker.
// A display: it takes no pointer input and writes no parameter. The band
// index picks the fill colour and the joint images from six sets of band
// properties; the key paths decide which band's parameters it shows.
class DynamicEQTransferCurve : public TavroDynamicsCurveBase {
 public:
  typedef Controller::SingleParam<checked_value<unsigned int>> BandIndexParam;

  DynamicEQTransferCurve(Frame* frame, Window* parent, const String& name);
  ~DynamicEQTransferCurve() override;

  void applyCurrentBand();

  void OnLayoutLoaded() override;
  void draw(DrawContext& dc) override;
  // Answering true without calling the base keeps its press handling, and with it any start of a
  // drag, from running.
  bool onMouseLeftPress(const Point&, unsigned) override { return true; }
  bool onMouseLeftRelease(const Point&, unsigned) override { return true; }
  bool onMouseLeftDoubleClick(const Point&, unsigned) override { return false; }
  bool onMouseRightPress(const Point&, unsigned) override { return true; }
  bool onMouseRightRelease(const Point&, unsigned) override { return true; }
  bool onMouseRightDoubleClick(const Point&, unsigned) override { return false; }
  bool onMouseMove(const Point&, unsigned) override { return true; }
  void onMouseEnter() override {}
  void onMouseLeave() override {}
  bool onMouseWheel(const Point&, int, unsigned) override { return true; }
  void setZoomLevel(unsigned level) override;
  void createChildren() override;
  // The single joint has index 0, the one hasKnee accepts.
  unsigned getJointCount() override { return 1; }
  void finishInit() override { createChildren(); }
  // The zoom level is ignored: each level gets the same axis. With the default -128 to 0 spread
  // over 257 pixels, one pixel stands for 0.5 dB.
  float getInputMin(unsigned) override { return inputMin; }
  float getInputMax(unsigned) override { return inputMax; }
  float getOutputMin(unsigned) override { return outputMin; }
  float getOutputMax(unsigned) override { return outputMax; }
  float getBandValue(unsigned) override { return 0.0f; }
  void getJointLevels(std::vector<float>& inputDb, std::vector<float>& outputDb) override;
  void computeCurve(const std::vector<float>& inputDb, std::vector<float>& outputDb) override;
  void dragJoint(unsigned, const Point&) override {}
  unsigned getJointCursor(unsigned) override;
  void endDrag() override {}
  // May be null while no knee is bound; a caller has to check.
  Controller::FloatParam* getKneeParam(unsigned) override { return kneeParam; }
  String getKneeParamName(unsigned) override { return String("Knee"); }
  Window* getJointWindow(unsigned joint) override;
  bool hasKnee(unsigned joint) override { return joint == 0; }
  String getSelectedJointImage(unsigned joint) override;
  String getAvailableJointImage(unsigned joint) override;
  // False says that nothing was reset, for the joint here and for the whole curve below.
  bool resetJoint(unsigned) override { return false; }
  bool resetCurve() override { return false; }

  Controller::FloatParam* thresholdParam = nullptr;
  Controller::FloatParam* gainParam = nullptr;
  Controller::FloatParam* staticGainParam = nullptr;
  Controller::FloatParam* kneeParam = nullptr;
  Controller::BoolParam* expansionModeParam = nullptr;
  BandIndexParam* currentBandParam = nullptr;
  // The getters read these at each call; assigning one redraws nothing by itself.
  float inputMin = -128.0f, inputMax = 0.0f, outputMin = -128.0f, outputMax = 0.0f;
  std::vector<std::pair<String, String>> bandImageLinks;

 private:
  // kBindings must stay last: it counts the entries before it and sizes connections_.
  enum Binding { kThreshold, kGain, kStaticGain, kKnee, kExpansion, kBand, kBindings };
  void bind(Binding which, const String& property);
  void onAxisProperty(unsigned axis);
  bool curveControllersBound() const;
  float bandGain(float level) const;
  String bandImage(const char* pattern, const char* fallback);

  ScopedConnection connections_[kBindings];
};

}  // namespace UI
