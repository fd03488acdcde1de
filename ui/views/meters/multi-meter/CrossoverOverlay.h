#pragma once

#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/core/Window.h"

namespace Controller {
class FloatParam;
}

namespace UI {

class EditableReadout;
class FreqScale;
class GrabArea;

// One or two crossover frequencies over a spectrum display: a white marker
// with a grip per frequency, a light shading outside the band between them,
// an invisible grab area over each marker and an editable readout per
// frequency. The readouts live in the overlay's grandparent, below the
// overlay's bottom edge, and follow its visibility.
class CrossoverOverlay : public Window {
 public:
  // The right parameter may be null (one frequency). Without a scale, a left
  // parameter or a grandparent the overlay is refused: it makes no children,
  // draws nothing and every setter does nothing.
  CrossoverOverlay(Frame* frame, Window* parent, String name, FreqScale* scale, Controller::FloatParam* left,
                   Controller::FloatParam* right);
  ~CrossoverOverlay() override;

  // Every completed drag or typed change of either frequency.
  Signal<const String&> undoDescription;

  bool isRefused() const { return m_pLeft == nullptr; }

  void setLeftUnits(const String& units);
  void setRightUnits(const String& units);
  void setLeftUndoPrefix(const String& prefix);
  void setRightUndoPrefix(const String& prefix);
  void setLeftToolTip(const String& text);
  void setRightToolTip(const String& text);

  GrabArea* getLeftGrabArea() const { return m_pLeftGrab; }
  GrabArea* getRightGrabArea() const { return m_pRightGrab; }
  EditableReadout* getLeftReadout() const { return m_pLeftReadout; }
  EditableReadout* getRightReadout() const { return m_pRightReadout; }

  void draw(DrawContext& dc) override;
  void layoutChildren() override;

 private:
  void makeSide(Controller::FloatParam* param, const char* grabFormat, const char* readoutFormat, GrabArea*& grab,
                EditableReadout*& readout);
  void onDrag(const Point& current, Controller::FloatParam* param);
  // The frequency's exact column in the overlay; unset while the scale maps nothing.
  checked_value<double> pixelOf(const Controller::FloatParam* param) const;
  void placeSide(const Controller::FloatParam* param, GrabArea* grab, EditableReadout* readout);
  void drawMarker(DrawContext& dc, bool left, unsigned color);
  static void setUnits(GrabArea* grab, EditableReadout* readout, const String& units);
  static void setUndoPrefix(GrabArea* grab, EditableReadout* readout, const String& prefix);

  FreqScale* m_pScale = nullptr;
  Controller::FloatParam* m_pLeft = nullptr;
  Controller::FloatParam* m_pRight = nullptr;
  GrabArea* m_pLeftGrab = nullptr;
  GrabArea* m_pRightGrab = nullptr;
  EditableReadout* m_pLeftReadout = nullptr;
  EditableReadout* m_pRightReadout = nullptr;
  // Forget a child destroyed before the overlay; end before the base
  // deletes the children.
  std::vector<ScopedConnection> m_watches;
};

}  // namespace UI
