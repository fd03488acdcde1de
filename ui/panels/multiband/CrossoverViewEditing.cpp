// Editing in the crossover view: dragging and nudging a divider, typing a
// frequency into its readout, and the context menu.
#include <cmath>

#include "ui/core/Cursor.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/panels/multiband/CrossoverDivider.h"
#include "ui/panels/multiband/CrossoverView.h"
#include "ui/panels/multiband/MultibandElementViewController.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/saffron/SaffronProperMenu.h"

namespace UI {

// Only the x coordinate is compared, so a divider can be grabbed anywhere along its height.
// grabMargin trims both sides of its rectangle: with left 100, right 120 and a margin of 4, x from
// 104 to 115 hits. Hidden dividers are passed over, and where two overlap the lower index wins.
// The result is empty when nothing is hit.
checked_value<unsigned int> CrossoverView::findDividerAt(const Point& pt) const {
  for (unsigned int i = 0; i < dividers.size(); ++i) {
    const CrossoverDivider* divider = dividers[i].get();
    if (!divider->isVisible()) continue;
    const Rect& r = divider->getRect();
    if (pt.x >= r.left + grabMargin && pt.x <= r.right - grabMargin - 1) return i;
  }
  return {};
}

// The text of the step comes from the frequency the divider holds at this moment, so the new value
// must have reached the divider first. The index is not checked here; callers pass one below
// dividers.size().
void CrossoverView::addDividerUndoStep(unsigned int index) {
  const CrossoverDivider* divider = dividers[index].get();
  addUndoStep(undoPrefix + divider->getProperty<String>("UndoPrefix").value_or(String("")),
              String("%1").Arg(divider->getFrequency(), 1),
              divider->getProperty<String>("UndoUnits").value_or(String("")));
}

// ---- Mouse -------------------------------------------------------------------------------------

bool CrossoverView::onMouseLeftPress(const Point& pt, unsigned) {
  // While learning runs the dividers cannot be grabbed, and a press over one falls through to
  // selecting the band beneath it.
  if (!controller) return false;
  if (!controller->IsLearningEnabled()) {
    for (unsigned int i = 0; i < dividers.size(); ++i) {
      // Active dividers form a leading run, so the first inactive one ends the search.
      if (!isActiveDivider(static_cast<int>(i))) break;
      CrossoverDivider* divider = dividers[i].get();
      const Rect& r = divider->getRect();
      if (pt.x < r.left + grabMargin || pt.x > r.right - grabMargin - 1) continue;
      if (isAltKeyDown()) controller->ResetCutoff(i);
      if (Frame* frame = getFrame()) {
        // Focus goes to the divider, which is how onKeyDown later finds it, but the capture goes
        // to this view, because onMouseMove and onMouseLeftRelease here carry out the drag.
        frame->setFocus(divider);
        frame->setMouseCapture(this);
      }
      draggedDivider = static_cast<int>(i);
      dragging = true;
      // The release compares against this value, so a click that moves nothing adds no undo step.
      divider->setDragStartFrequency(divider->getFrequency());
      return true;
    }
  }
  // A single band is selected too, but the press is reported as unhandled.
  if (numBands() == 1) {
    controller->SelectBand(0);
    return false;
  }
  const checked_value<unsigned int> band = bandAt(pt.x);
  if (!band.valid()) return false;
  controller->SelectBand(band.get());
  invalidate();
  return true;
}

bool CrossoverView::onMouseMove(const Point& pt, unsigned) {
  if (!dragging) {
    if (findDividerAt(pt).valid())
      setCursor(Cursor(Cursor::GrabOpen));
    else
      setCursor(Cursor());
    return false;
  }
  setCursor(Cursor(Cursor::GrabClosed));
  const int d = draggedDivider;
  if (!controller || !isActiveDivider(d)) {
    // The band count fell below the dragged divider (undo, a preset): its
    // crossover is out of use, so the drag ends without writing it.
    dragging = false;
    draggedDivider = 0;
    return true;
  }
  // The divider stays at least dividerSpacing pixels from the edges on either side; the first one
  // has pixel 0 as its lower edge. With edges at 100 and 300 and a spacing of 20, a pointer at 290
  // gives 280 and one at 110 gives 120. The upper limit is tested first, so it wins when the gap
  // is too narrow for both.
  const int s = dividerSpacing;
  const int a = d < 1 ? 0 : getBandEdge(d - 1);
  const int b = getBandEdge(d + 1);
  int target = pt.x;
  if (pt.x >= b - s)
    target = b - s;
  else if (pt.x <= a + s)
    target = a + s;
  CrossoverDivider* divider = dividers[d].get();
  centreOn(divider, target);
  // The mask stays behind its readout while the divider moves.
  centreOn(frequencyMasks[d].get(), target);
  // The frequency comes from the clamped pixel, not from the pointer, so that the divider, its
  // readout and the cutoff agree.
  const float hz = freqAtPixel(static_cast<float>(target));
  divider->setFrequency(hz);
  controller->SetCutoff(static_cast<unsigned int>(d), hz);
  invalidate();
  return true;
}

bool CrossoverView::onMouseLeftRelease(const Point&, unsigned) {
  if (Frame* frame = getFrame()) frame->clearMouseCapture();
  // One undo step covers the whole drag, however many moves it took. The index is checked again
  // before use, and the drag state is cleared below on every path.
  if (dragging && draggedDivider >= 0 && static_cast<unsigned int>(draggedDivider) < dividers.size()) {
    const CrossoverDivider* divider = dividers[draggedDivider].get();
    // A NaN on either side counts as a change.
    if (!(divider->getFrequency() == divider->getDragStartFrequency()))
      addDividerUndoStep(static_cast<unsigned int>(draggedDivider));
  }
  draggedDivider = 0;
  dragging = false;
  return true;
}

// A divider takes precedence over the band under it: its cutoff returns to the default. Elsewhere
// the band is only announced through bandDoubleClicked, and as with a press, a single band leaves
// the click unhandled.
bool CrossoverView::onMouseLeftDoubleClick(const Point& pt, unsigned) {
  if (!controller) return false;
  const checked_value<unsigned int> d = findDividerAt(pt);
  if (d.valid()) {
    controller->ResetCutoff(d.get());
    invalidate();
    addDividerUndoStep(d.get());
    return true;
  }
  if (numBands() == 1) {
    bandDoubleClicked(0u);
    return false;
  }
  const checked_value<unsigned int> band = bandAt(pt.x);
  if (!band.valid()) return false;
  bandDoubleClicked(band.get());
  invalidate();
  return true;
}

// ---- Keyboard ----------------------------------------------------------------------------------

bool CrossoverView::onKeyDown(unsigned key, unsigned modifiers, bool) {
  if (!controller) return false;
  // The divider that has focus, or contains the focused window, receives the key. Without one, the
  // first divider does.
  unsigned int c = 0;
  if (const Frame* frame = getFrame()) {
    const Window* focus = frame->getFocusWindow();
    for (unsigned int i = 0; focus && i < dividers.size(); ++i)
      if (dividers[i]->isAncestorOf(focus, true)) c = i;
  }
  // Steps are in pixels, so the change in hertz depends on the place on the scale. Shift with Page
  // Up moves 100 pixels, Command with Left moves a tenth of a pixel back, and Shift wins when both
  // are held.
  float step;
  switch (key) {
    case KEY_PAGEUP: step = 10.0f; break;
    case KEY_PAGEDOWN: step = -10.0f; break;
    case KEY_LEFT: step = -1.0f; break;
    case KEY_RIGHT: step = 1.0f; break;
    default: return false;
  }
  if (modifiers & EventFlagShift)
    step *= 10.0f;
  else if (modifiers & EventFlagCommand)
    step *= 0.1f;
  if (!isActiveDivider(static_cast<int>(c))) return false;
  const std::vector<float> cutoffs = controller->GetCutoffs();
  if (c >= cutoffs.size()) return false;
  // The fractional pixel is needed here: with a whole one, a step of 0.1 would be lost to
  // rounding.
  const checked_value<double> exact = freqScale->getExactPixelForFreq(0, cutoffs[c]);
  if (!exact.valid()) return false;
  const double x = exact.get() + step;
  const int lower = getBandEdge(static_cast<int>(c) - 1) + dividerSpacing;
  const int upper = getBandEdge(static_cast<int>(c) + 1) - dividerSpacing;
  double position = x;
  if (x < lower)
    position = lower;
  else if (x > upper)
    position = upper;
  controller->SetCutoff(c, freqAtPixel(static_cast<float>(position)));
  addDividerUndoStep(c);
  return true;
}

// ---- Typed frequencies -----------------------------------------------------------------------------

float CrossoverView::parseFrequency(const String& text) {
  // The longest unit is tested first; otherwise "1.5khz" would match "k" and leave "1.5hz", which
  // is no plain number. As it stands it gives 1.5 times 1000, or 1500.
  const String t = text.ToLower().Simplified();
  float scale = 1.0f;
  String number = t;
  if (t.Find("khz").valid()) {
    number = t.Replace(String("khz"), String(""));
    scale = 1000.0f;
  } else if (t.Find("k").valid()) {
    number = t.Replace(String("k"), String(""));
    scale = 1000.0f;
  } else if (t.Find("hz").valid()) {
    number = t.Replace(String("hz"), String(""));
  }
  const checked_value<double> read = number.ToDouble();
  if (!read.valid()) return 0.0f;
  const float hz = static_cast<float>(read.get()) * scale;
  // Scaling can overflow a float, as for "1e36k", and then yields 0 like unreadable text.
  // Fractions of a hertz are cut off: 440.7 becomes 440. A negative number is returned as it is,
  // and onFrequencyTyped deals with it.
  if (!std::isfinite(hz)) return 0.0f;
  return std::trunc(hz);
}

void CrossoverView::setupDividerFrequencyFunction(CrossoverDivider* divider) {
  // The index is looked up once and captured by value, so the order of the dividers must not
  // change afterwards. For a divider that is not in the list it ends at the current size.
  unsigned int index = 0;
  while (index < dividers.size() && dividers[index].get() != divider) ++index;
  divider->frequencyTextEntered.connect(this, [this, index](const String& text) { onFrequencyTyped(index, text); });
}

void CrossoverView::onFrequencyTyped(unsigned int index, const String& text) {
  if (!controller || index >= dividers.size()) return;
  CrossoverDivider* divider = dividers[index].get();
  float hz = parseFrequency(text);
  const int lower = getBandEdge(static_cast<int>(index) - 1) + dividerSpacing;
  const int upper = getBandEdge(static_cast<int>(index) + 1) - dividerSpacing;
  // The pixel serves only for the range check. An entry within the limits keeps its typed value,
  // while one outside them takes the frequency of the nearest permitted pixel. Negative entries
  // never reach the scale.
  const checked_value<int> p =
      hz < 0.0f ? checked_value<int>() : freqScale->getPixelForFreq(0, false, static_cast<double>(hz));
  if (!p.valid()) {
    // Not a frequency of the scale: the crossover stays at its place.
    hz = freqAtPixel(static_cast<float>(divider->getRect().left + divider->getWidth() / 2));
    divider->setFrequency(hz);
  } else if (p.get() < lower) {
    hz = freqAtPixel(static_cast<float>(lower));
    divider->setFrequency(hz);
  } else if (p.get() > upper) {
    hz = freqAtPixel(static_cast<float>(upper));
    divider->setFrequency(hz);
  }
  controller->SetCutoff(index, hz);
  // A cutoff that keeps its value sends no change: the readout is written
  // here too, so that it never keeps the text as typed.
  const std::vector<float> cutoffs = controller->GetCutoffs();
  if (index < cutoffs.size()) divider->setFrequency(cutoffs[index]);
  addDividerUndoStep(index);
  invalidate();
}

// ---- Context menu ----------------------------------------------------------------------------------

bool CrossoverView::onMouseRightPress(const Point& pt, unsigned) {
  // Running the left press first selects the band under the pointer, which the items below then
  // act on.
  onMouseLeftPress(pt, 0);
  contextMenu->clear();
  if (controller && controller->CanAddBand())
    contextMenu->addTextItem(String("Insert Band"), nullptr).connect(this, [this]() { onInsertBandChosen(); });
  if (controller && controller->CanRemoveBand())
    contextMenu->addTextItem(String("Remove Band"), nullptr).connect(this, [this]() { onRemoveBandChosen(); });
  contextMenu->addTextItem(String("Copy"), nullptr).connect(this, [this]() {
    // The source band is remembered when Copy is chosen, so Paste can name it even after another
    // band has been selected.
    copiedBand = controller ? controller->selectedBand : 0u;
    bandCopyRequested(copiedBand);
  });
  contextMenu->addTextItem(String("Paste"), nullptr).connect(this, [this]() {
    bandPasteRequested(copiedBand, controller ? controller->selectedBand : 0u);
  });
  contextMenu->addTextItem(String("Spectrum Options"), nullptr).connect(this, [this]() { optionsRequested(1u); });
  contextMenu->addTextItem(String("Crossover Options"), nullptr).connect(this, [this]() {
    crossoverOptionsRequested();
  });
  contextMenu->popupAt(this, checked_value<Point>(pt));
  menuClickX = pt.x;
  return true;
}

void CrossoverView::onInsertBandChosen() {
  contextMenu->close();
  if (!controller) return;
  const unsigned int b = controller->selectedBand;
  const int L = getBandEdge(static_cast<int>(b) - 1);
  const int R = getBandEdge(static_cast<int>(b));
  const int s = dividerSpacing;
  int x = menuClickX;
  // This double test must precede the single ones. With edges at 100 and 130 and a spacing of 20,
  // a click at 115 is too close to both: the upper cutoff moves to pixel 140 and the new one goes
  // to 120. The widening must come before InsertBand, which rejects a frequency that does not lie
  // between the neighbouring cutoffs.
  if (x >= R - s && x <= L + s) {
    // Too narrow to split: widen it first.
    controller->SetCutoff(b, freqAtPixel(static_cast<float>(L + 2 * s)));
    x = L + s;
  } else if (x >= R - s) {
    x = R - s;
  } else if (x <= L + s) {
    x = L + s;
  }
  menuClickX = x;
  controller->InsertBand(b, freqAtPixel(static_cast<float>(x)));
}

void CrossoverView::onRemoveBandChosen() {
  contextMenu->close();
  if (controller) controller->RemoveBand(controller->selectedBand);
}

}  // namespace UI
