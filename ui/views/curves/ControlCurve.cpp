/*
 * Edits a set of control points on a plot: a point has a node position plus horizontal and
 * vertical handle offsets, and a movable level line and four text readouts sit beside the points.
 * Mouse, wheel and arrow-key input is hit-tested against the primary point first, then changes
 * positions or offsets within their limits and reports through the on... hooks. A press stores the
 * drag kind, grab offset and reference pixel, moves read them, and the release commits and clears
 * them. One index, selection, names the primary point, while the selected flag on a point marks
 * group members that follow it.
 */
#include "ui/views/curves/ControlCurve.h"

#include <algorithm>
#include <cmath>

#include "TsBase/Util/PropertyTypes.h"
#include "controller/Param.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/KeyboardMessageHandler.h"
#include "ui/core/Dialog.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

constexpr unsigned kShift = 0x10;
constexpr unsigned kCommand = 0x20;
// The arrow keys handled by onKeyDown; other key codes are returned to the caller as not handled.
constexpr int kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;
constexpr unsigned kDefaultReadoutColor = 0xFFBFDFFFu;
// Stands in for a handle image that is absent or empty, so the handle keeps a 14 by 14 area to
// grab although nothing is drawn there.
constexpr int kMissingImageSize = 14;

bool hasPixels(const ControlCurve::ImagePtr& image) { return image && !image->isEmpty(); }

Size imageSize(const ControlCurve::ImagePtr& image) {
  return hasPixels(image) ? image->getSize() : Size(kMissingImageSize, kMissingImageSize);
}

// Both edges are inclusive: with left 0 and right 199, x = 250 becomes 199 and x = -5 becomes 0.
// The upper limit is applied last, so a rectangle with left greater than right yields right.
Point clampInto(const Point& p, const Rect& r) {
  return Point(std::min(std::max(p.x, r.left), r.right), std::min(std::max(p.y, r.top), r.bottom));
}

int clampY(int y, const Rect& r) { return std::min(std::max(y, r.top), r.bottom); }

// An invalid range means no limit, so the value passes through unchanged.
int clampToRange(int value, const ControlPoint::Range& range) {
  return range.isValid() ? std::min(std::max(value, range.min), range.max) : value;
}

// Adds the scaled step to the old offset before truncating, so rounding goes toward zero for the
// sum and not for the step. Scale 0.5, step 3 and offset 4 give 5.5 and thus 5; with offset -4 the
// sum -2.5 becomes -2.
int truncScaled(float scale, int step, int offset) {
  return static_cast<int>(std::trunc(scale * static_cast<float>(step) + static_cast<float>(offset)));
}

// Multiplies two alphas on a 0 to 255 scale and rounds to nearest. 128 with 128 gives 64.25, so
// 64; an effective alpha of 255 leaves the first one unchanged.
unsigned char scaledAlpha(unsigned char alpha, unsigned char effective) {
  return static_cast<unsigned char>(std::lround(alpha * effective / 255.0));
}

// The source rectangle has inclusive edges, hence the width and height minus one. Null or empty
// images are skipped here, so callers need this check only when they read the image size
// themselves.
void drawImage(DrawContext& dc, const ControlCurve::ImagePtr& image, const Point& at, unsigned char alpha) {
  if (!hasPixels(image)) return;
  dc.drawDIBits(image.get(), Rect(0, image->getWidth() - 1, 0, image->getHeight() - 1), at, alpha);
}

struct ReadoutSpec {
  const char* name;
  const char* sample;
};
// The row number is also the index into readouts, readoutActive and readoutEnabled, so reordering
// the rows needs the same change in those and in the readout constants.
constexpr ReadoutSpec kReadouts[4] = {{"X-Axis Readout", "20000 HzXX"},
                                      {"Y-Axis Readout", "-30.00 dBXX"},
                                      {"X-Handle Readout", "Q: 0.24XXXX"},
                                      {"Y-Handle Readout", "Phase: -1.00XX"}};

}  // namespace

float ControlPoint::getScale() const { return 1.0f; }

ControlPoint::~ControlPoint() = default;

// Registers the styled properties with their change handlers, then creates the four readouts as
// child windows, empty and hidden. They appear once a primary point exists and layoutReadout or
// setReadoutText finds them active and enabled.
ControlCurve::ControlCurve(Frame* frame, Window* parent, String name, bool preRenderedReadouts,
                           Controller::BoolParam* markerParam_)
    : Window(frame, parent, std::move(name)), markerParam(markerParam_) {
  // The two axis readouts start active; the handle readouts are switched on by grabbing, wheeling
  // or keying a handle and off again by a node drag.
  readoutActive = {true, true, false, false};
  readoutEnabled = {true, true, true, true};
  levelLineCursor = Cursor(Cursor::ResizeUpDown);
  setTracksMouseEnterLeave(true);
  addStyleClass("ControlCurve");

  // Registers an int property and mirrors it into a member whenever its change signal fires, so
  // hit tests read a plain field instead of looking up a property. A property without a valid
  // value stores 0.
  const auto intProperty = [this](const char* name, int builtIn, int32_t ControlCurve::*field) {
    addStyledProperty<int>(name, Util::PropertyTypeName::Int(), builtIn);
    // The handler outlives this call, so it captures its own String copy of the name and the
    // member pointer by value.
    const String key(name);
    getPropertyChangedSignal(key).connect(this, [this, key, field]() {
      const checked_value<int> v = getProperty<int>(key);
      this->*field = v.valid() ? v.get() : 0;
    });
  };
  intProperty("Click Margin", 12, &ControlCurve::clickMargin);
  intProperty("Target Click Margin", 12, &ControlCurve::targetClickMargin);
  intProperty("Top Margin", 10, &ControlCurve::topMargin);
  intProperty("Bottom Margin", 10, &ControlCurve::bottomMargin);
  intProperty("Left Margin", 0, &ControlCurve::leftMargin);
  intProperty("Right Margin", 0, &ControlCurve::rightMargin);

  addStyledProperty<bool>("Enable Rubber Band Drag", Util::PropertyTypeName::Bool(), true);
  const auto readRubberBand = [this]() {
    const checked_value<bool> v = getProperty<bool>("Enable Rubber Band Drag");
    rubberBandEnabled = v.valid() && v.get();
  };
  getPropertyChangedSignal("Enable Rubber Band Drag").connect(this, readRubberBand);
  // Reads the flag once directly, so it agrees with the property before a first change signal
  // arrives.
  readRubberBand();

  // The property type is itself a checked value: an invalid one means that no colour of its own is
  // set, and the readout code then picks a fallback.
  addStyledProperty<checked_value<unsigned int>>("Readout Color", Util::PropertyTypeName::CheckedColor(),
                                                 checked_value<unsigned int>());
  getPropertyChangedSignal("Readout Color").connect(this, [this]() { updateReadoutColor(); });
  addStyledProperty<bool>("Auto-size Readouts", Util::PropertyTypeName::Bool(), false);
  getPropertyChangedSignal("Auto-size Readouts").connect(this, [this]() { updateAutoSizeReadouts(); });

  readouts.resize(4, nullptr);
  for (unsigned i = 0; i < 4; ++i) {
    Text* text = new Text(frame, this, String(kReadouts[i].name), String(kReadouts[i].sample),
                          checked_value<unsigned int>(), LayoutCodeMadeNoGeometry, checked_value<Point>(),
                          checked_value<unsigned int>(), checked_value<String>(), true);
    text->setPreRendered(preRenderedReadouts);
    text->setAutoSize(false);
    // Starts without text; setReadoutText fills it in and decides on visibility.
    text->setText(String());
    text->hide();
    readouts[i] = text;
  }
}

ControlCurve::~ControlCurve() = default;

// ---- Margins and plot rectangle ----------------------------------------------

int ControlCurve::getTopMargin() { return topMargin; }
int ControlCurve::getBottomMargin() { return bottomMargin; }
int ControlCurve::getLeftMargin() { return leftMargin; }
int ControlCurve::getRightMargin() { return rightMargin; }

// The area that node positions and the level line are clamped to, in local coordinates with
// inclusive edges. A window 200 wide and 100 high with side margins 0 and top and bottom margins
// 10 gives x 0 to 199 and y 10 to 89.
Rect ControlCurve::getPlotRect() {
  return Rect(getLeftMargin(), getWidth() - 1 - getRightMargin(), getTopMargin(), getHeight() - 1 - getBottomMargin());
}

int ControlCurve::getPlotWidth() { return getPlotRect().width(); }
int ControlCurve::getPlotHeight() { return getPlotRect().height(); }

// ---- Simple setters and queries ------------------------------------------------

checked_value<int> ControlCurve::getLevelLine() { return levelLine; }

// An invalid value removes the line. The value is stored as given, without the clamping to the
// plot that dragging, wheel and keys apply. The cursor is refreshed because the line may have
// appeared or vanished under the pointer.
void ControlCurve::setLevelLine(checked_value<int> y) {
  levelLine = y;
  updateCursor();
  invalidate();
}

void ControlCurve::getReadoutActiveFlags(std::vector<bool>& flags) { flags = readoutActive; }

// Forces the length to four, filling with false or dropping extra entries, because the readout
// code indexes the flags without a bounds check. The readouts themselves are not shown or hidden
// until their next layout.
void ControlCurve::setReadoutActiveFlags(const std::vector<bool>& flags) {
  readoutActive = flags;
  readoutActive.resize(4, false);
}

// The first value wins: once one is stored, later calls are ignored.
void ControlCurve::setUserValue(int value) {
  if (userValue.valid()) return;
  userValue = value;
}

void ControlCurve::setUserValues(const std::vector<int32_t>& values) { userValues = values; }

// Clamps to the point's own range and repaints, but does not call onPointChanged; the input
// handlers do that after it. An index past the end is ignored.
void ControlCurve::setXHandleOffset(unsigned index, int offset) {
  if (index >= points.size()) return;
  ControlPoint& p = *points[index];
  p.xHandleOffset = clampToRange(offset, p.xHandleRange);
  invalidate();
}

void ControlCurve::setYHandleOffset(unsigned index, int offset) {
  if (index >= points.size()) return;
  ControlPoint& p = *points[index];
  p.yHandleOffset = clampToRange(offset, p.yHandleRange);
  invalidate();
}

// Factor applied to a handle step for a given point and axis; the flag is true for the vertical
// axis. At 1.0 group members follow the primary's step one to one.
float ControlCurve::getHandleStepScale(unsigned, bool) { return 1.0f; }

bool ControlCurve::isPointAlternate(unsigned index) { return index < points.size() && points[index]->alternate; }

// Joins two points by index with a line. The marker position is dropped, so setConnectionPosition
// has to come after this call for the marker to show. Invalid or out-of-range indices are accepted
// and simply draw nothing.
void ControlCurve::setConnection(checked_value<unsigned> from, checked_value<unsigned> to) {
  connectionFrom = from;
  connectionTo = to;
  connectionPosition = checked_value<float>();
  invalidate();
}

void ControlCurve::setConnectionPosition(float position) {
  connectionPosition = position;
  invalidate();
}

void ControlCurve::setNodeImage(const ImagePtr&) {}
void ControlCurve::setLeftHandleImage(const ImagePtr&) {}
void ControlCurve::setRightHandleImage(const ImagePtr&) {}

void ControlCurve::setTargetLineThickness(int thickness) { targetLineThickness = thickness; }

bool ControlCurve::isRubberBandActive() { return rubberBandActive; }

// An invalid result makes a group member move from its own position; a valid one places it
// relative to the primary instead, see moveSelectedPoints.
checked_value<Point> ControlCurve::getGroupOffset(unsigned) { return checked_value<Point>(); }

int ControlCurve::getCurveStyle() { return 0; }

// ---- Hooks -------------------------------------------------------------------

void ControlCurve::onPointChanged(unsigned, bool, bool, bool) {}
void ControlCurve::onNodeDoubleClicked() {}
void ControlCurve::onHandleDoubleClicked(bool) {}
void ControlCurve::onSelectionChanged() {}
void ControlCurve::onDragBegin(int) {}
void ControlCurve::onDragEnd(int) {}
void ControlCurve::onLevelLineMoved(int) {}
void ControlCurve::onLevelLineDoubleClicked() {}
// With false, node images are drawn at alpha 255 and the nodeImageAlphas values have no effect.
bool ControlCurve::useImageAlphas() { return false; }
void ControlCurve::prepareDrawPoint(unsigned) {}
bool ControlCurve::drawPointCustom(DrawContext&, const ImagePtr&, const ImagePtr&, const ImagePtr&) { return false; }
bool ControlCurve::showNumberOverlays() { return true; }

// ---- Point list and selection ------------------------------------------------

ControlCurve::PointPtr ControlCurve::getPoint(unsigned index) const {
  return index < points.size() ? points[index] : PointPtr();
}

// Inserts before index at, or at the end when at is invalid or too large. The selection is an
// index, so it moves up when the new point lands at or before it: with point 2 selected, inserting
// at 1 makes the selection 3, still the same point.
void ControlCurve::insertPoint(const PointPtr& point, checked_value<unsigned> at) {
  const unsigned count = getPointCount();
  const unsigned index = at.valid() ? std::min(at.get(), count) : count;
  points.insert(points.begin() + index, point);
  // After the insertion, so that the selection test sees the old primary.
  if (selection.valid() && selection.get() >= index) setSelectedPoint(selection.get() + 1, true);
  invalidate();
}

// Keeps the selection on the same point: with 3 selected, removing 1 leaves 2. An index past the
// end does nothing.
void ControlCurve::removePoint(unsigned index) {
  if (index >= points.size()) return;
  // Deselects before the erase, while the index still names the point being removed; afterwards it
  // would name its successor or lie past the end.
  if (selection.valid() && selection.get() == index) setSelectedPoint(checked_value<unsigned>(), true);
  points.erase(points.begin() + index);
  // Runs after the erase, so the lowered index already refers to the same point when
  // setSelectedPoint looks at its selected flag.
  if (selection.valid() && index < selection.get()) setSelectedPoint(selection.get() - 1, true);
  invalidate();
}

// The selection is cleared first, so the selection hook and readout layout do not run with an
// index into an emptied list.
void ControlCurve::removeAllPoints(bool clearHandleReadouts) {
  setSelectedPoint(checked_value<unsigned>(), clearHandleReadouts);
  points.clear();
  invalidate();
}

// Changes the primary point; an invalid value means none. It does not raise selectionSignal, which
// the mouse and key handlers send themselves, so changes made by code such as insertPoint stay
// silent there. It also leaves the new primary's selected flag as it was.
void ControlCurve::setSelectedPoint(checked_value<unsigned> s, bool clearHandleReadouts) {
  // Equal means both invalid, or both valid with the same index. Nothing happens then: no hook, no
  // readout change.
  if (s.valid() == selection.valid() && (!s.valid() || s.get() == selection.get())) return;
  // The group survives when the new primary already belongs to it or Shift is down, which lets a
  // click on a member drag the whole group. Otherwise all flags are cleared. Shift is read from
  // the keyboard because calls from code carry no modifiers.
  const bool keepsGroup = isPointIndexValid(s) && points[s.get()]->selected;
  if (!keepsGroup && !isShiftKeyDown())
    for (const PointPtr& p : points) p->selected = false;
  // Stored before the hook, the readout layout and the signal, since they read the new primary
  // through it.
  selection = s;
  onSelectionChanged();
  if (clearHandleReadouts) {
    readoutActive[XHandleReadout] = false;
    readoutActive[YHandleReadout] = false;
  }
  layoutReadouts();
  const ControlPoint* p = primary();
  // Reports the node's x shifted by this window's left edge, or an invalid value when nothing is
  // selected.
  selectedNodeX(p ? checked_value<int>(p->position.x + getRect().left) : checked_value<int>());
  invalidate();
}

// ---- Rectangles and hit test --------------------------------------------------

Rect ControlCurve::getPointRect(unsigned index) {
  if (index >= points.size()) return Rect(0, -1, 0, -1);
  const Point& c = points[index]->position;
  return Rect(c.x - clickMargin, c.x + clickMargin, c.y - clickMargin, c.y + clickMargin);
}

// Like getPointRect, but with the separate margin for the primary point, so the selected node can
// be made easier or harder to grab.
Rect ControlCurve::getSelectedPointRect() {
  const ControlPoint* p = primary();
  if (!p) return Rect(0, -1, 0, -1);
  const Point& c = p->position;
  return Rect(c.x - targetClickMargin, c.x + targetClickMargin, c.y - targetClickMargin, c.y + targetClickMargin);
}

// Grab area of one handle of the primary point: the pixels where drawHandles puts the image, plus
// 2 on each side. With node y 100, offset 20 and an image 14 high, the upper image covers 66 to 79
// and the area 64 to 81. Change this together with drawHandles.
Rect ControlCurve::getHandleRect(int handle) {
  const ControlPoint* p = primary();
  if (!p) return Rect(0, -1, 0, -1);
  const int x = p->position.x, y = p->position.y, yo = p->yHandleOffset, xo = p->xHandleOffset;
  // The upper image's size also serves the lower handle, and the left one's the right handle, so
  // both images of a pair are taken to be equally large.
  const Size a = imageSize(upperHandleImage), b = imageSize(leftHandleImage);
  const int ax0 = x - a.width / 2 - 2, ax1 = x - a.width / 2 + a.width + 1;
  const int by0 = y - b.height / 2 - 2, by1 = y - b.height / 2 + b.height + 1;
  switch (handle) {
    case UpperHandle:
      return Rect(ax0, ax1, y - a.height - yo - 2, y - yo + 1);
    case LowerHandle:
      return Rect(ax0, ax1, y + yo - 1, y + yo + a.height + 2);
    case LeftHandle:
      return Rect(x - b.width - xo - 2, x - xo + 1, by0, by1);
    case RightHandle:
      return Rect(x + xo - 1, x + xo + b.width + 2, by0, by1);
    default:
      return Rect(0, -1, 0, -1);
  }
}

// Area a point can cover, taking the handles at their largest offset rather than the current one,
// so the result does not change while a handle is dragged. When another point is selected, this
// one shows no handles and just its click square counts.
Rect ControlCurve::getPointExtent(unsigned index) {
  Rect r = getPointRect(index);
  if (index >= points.size() || (selection.valid() && selection.get() != index)) return r;
  const ControlPoint& p = *points[index];
  const int x = p.position.x, y = p.position.y;
  const Size a = imageSize(upperHandleImage), b = imageSize(leftHandleImage);
  if (!p.xHandleFixed) {
    const int maxX = p.xHandleRange.max;
    // With x 100, image width 14 and maximum 40, this spans 44 to 155, enough for both images at
    // full reach.
    r = Rect::unite(r, Rect(x - b.width - maxX - 2, x + b.width + maxX + 1, y - b.height / 2 - 2,
                            y - b.height / 2 + b.height + 1));
  }
  if (p.yHandleRange.isValid()) {
    const int maxY = p.yHandleRange.max;
    r = Rect::unite(r, Rect(x - a.width / 2 - 2, x - a.width / 2 + a.width + 1, y - a.height - maxY - 2,
                            y + a.height + maxY + 1));
  }
  return r;
}

// A handle's grab is measured from the pixel at its offset from the node, so that a move
// which keeps the pointer keeps the offset.
int ControlCurve::hitTestSelected(const Point& p, Point& grab) {
  // Cleared first, so a miss returns DragNone with a zero grab.
  grab = Point(0, 0);
  const ControlPoint* pt = primary();
  if (!pt) return DragNone;
  // Handles are tested before the node, since at small offsets their areas overlap the node's
  // square and could not be grabbed otherwise. Where vertical and horizontal handles overlap, the
  // vertical ones win.
  if (pt->yHandleRange.isValid()) {
    const Rect upper = getHandleRect(UpperHandle);
    if (upper.contains(p)) {
      // upper.bottom is y - offset + 1, so the y part equals p.y - (y - offset). With y 100 and
      // offset 20, a press at 75 gives 75 - 81 + 1 = -5; the move computes 75 + 5 = 80 and gets
      // back 100 - 80 = 20.
      grab = Point(p.x - upper.left, p.y - upper.bottom + 1);
      return DragUpperHandle;
    }
    const Rect lower = getHandleRect(LowerHandle);
    if (lower.contains(p)) {
      grab = Point(p.x - lower.left, p.y - lower.top - 1);
      return DragLowerHandle;
    }
  }
  if (pt->xHandleRange.isValid()) {
    const Rect left = getHandleRect(LeftHandle);
    if (left.contains(p)) {
      grab = Point(p.x - left.right + 1, p.y - left.top);
      return DragLeftHandle;
    }
    const Rect right = getHandleRect(RightHandle);
    if (right.contains(p)) {
      grab = Point(p.x - right.left - 1, p.y - right.top);
      return DragRightHandle;
    }
  }
  if (getSelectedPointRect().contains(p)) {
    grab = p - pt->position;
    return DragNode;
  }
  return DragNone;
}

// ---- Mouse ---------------------------------------------------------------------

void ControlCurve::setHandleReadoutActive(unsigned index, bool active) {
  // Activating goes through layoutReadout, which positions the text and shows it if it is enabled
  // too; deactivating hides it at once.
  readoutActive[index] = active;
  if (active)
    layoutReadout(index);
  else
    readouts[index]->hide();
}

// Targets are tried in order: handles and node of the primary point, the other points, the level
// line, then the background, which starts a rubber band. The first hit decides, and the drag state
// stored here is what onMouseMove and onMouseLeftRelease work from.
bool ControlCurve::onMouseLeftPress(const Point& p, unsigned modifiers) {
  bool dragging = false;
  if (ControlPoint* pt = primary()) {
    Point grab;
    const int t = hitTestSelected(p, grab);
    dragType = t;
    if (t != DragNone) {
      if (t == DragLeftHandle || t == DragRightHandle) {
        setHandleReadoutActive(XHandleReadout, true);
        setHandleReadoutActive(YHandleReadout, false);
      } else if (t == DragUpperHandle || t == DragLowerHandle) {
        setHandleReadoutActive(YHandleReadout, true);
        setHandleReadoutActive(XHandleReadout, false);
        yHandleDragStarted(pt->position, selection.get());
      }
      getFrame()->setMouseCapture(this);
      grabOffset = grab;
      referencePoint = p;
      // The pixel the handle sits on at the press. onMouseMove widens its limits to include it.
      if (t != DragNode) handleGrabPixel = p - grab;
      onDragBegin(t);
      dragging = true;
    }
  }
  if (!dragging) {
    checked_value<unsigned> hit;
    // Searches from the last point down because drawPoints paints in ascending order, so the
    // topmost of several overlapping points is hit. The primary was already tested above, with its
    // own margin.
    for (unsigned i = getPointCount(); i-- > 0;) {
      if (selection.valid() && selection.get() == i) continue;
      if (!points[i]->visible) continue;
      if (getPointRect(i).contains(p)) {
        hit = i;
        break;
      }
    }
    if (hit.valid()) {
      ControlPoint& h = *points[hit.get()];
      // With a primary present, a modifier click edits the group and starts no drag. Command
      // toggles the point and takes precedence over Shift, which only adds. Without a primary the
      // click is treated as a plain one.
      if (selection.valid() && (modifiers & (kCommand | kShift)) != 0) {
        if (modifiers & kCommand)
          h.selected = !h.selected;
        else
          h.selected = true;
        // The primary joins the group it leads, so picking another member as primary later keeps
        // it in.
        if (ControlPoint* pt = primary()) pt->selected = true;
        updateCursor();
        invalidate();
        return true;
      }
      // Runs before the drag starts, so the first move already finds this point as primary.
      setSelectedPoint(hit, true);
      selectionSignal(hit);
      getFrame()->setMouseCapture(this);
      dragType = DragNode;
      grabOffset = p - h.position;
      referencePoint = p;
      onDragBegin(DragNode);
    } else if (levelLine.valid() && std::abs(p.y - levelLine.get()) <= levelLineGrabDistance) {
      getFrame()->setMouseCapture(this);
      dragType = DragLevelLine;
      // Keeps the distance between pointer and line, so the line does not jump: pressed at 53 with
      // the line at 50, a move to 60 puts it at 57.
      grabOffset = Point(p.x, p.y - levelLine.get());
      referencePoint = p;
    } else {
      // A background press drops the primary, and the selection is signalled just when there was
      // one.
      if (selection.valid()) {
        setSelectedPoint(checked_value<unsigned>(), true);
        selectionSignal(checked_value<unsigned>());
      }
      backgroundPressed();
      if (rubberBandEnabled) {
        getFrame()->setMouseCapture(this);
        rubberBandOrigin = p;
        rubberBandActive = true;
        // Without Shift a new band starts from an empty group; with Shift it adds to the current
        // one.
        if (!(modifiers & kShift))
          for (const PointPtr& pt : points) pt->selected = false;
      }
    }
  }
  updateCursor();
  invalidate();
  return true;
}

// Shifts the flagged points by (dx, dy), leaving out the primary, which the callers position
// themselves. A member is clamped on its own: at x 5 with left edge 0 and dx -10 it stops at 0,
// and moving back by 10 puts it at 10, so spacing lost at an edge is not restored.
void ControlCurve::moveSelectedPoints(int dx, int dy) {
  const ControlPoint* pri = primary();
  const Rect plot = getPlotRect();
  for (unsigned i = 0; i < getPointCount(); ++i) {
    ControlPoint& p = *points[i];
    if (!p.selected || &p == pri) continue;
    const checked_value<Point> group = getGroupOffset(i);
    // A group offset replaces the member's own position by a place relative to the primary's
    // current one; dx and dy are added on top.
    Point to = group.valid() && pri ? pri->position + group.get() : p.position;
    to = Point(to.x + dx, to.y + dy);
    // A locked axis takes back its old coordinate after the shift, but the clamp that follows
    // still applies to it.
    if (p.xLocked) to.x = p.position.x;
    if (p.yLocked) to.y = p.position.y;
    p.position = clampInto(to, plot);
    onPointChanged(i, true, false, false);
  }
}

// Continues what the press started. The rubber band and level line come first because they need no
// primary point; without a running drag the move merely refreshes the cursor.
bool ControlCurve::onMouseMove(const Point& pIn, unsigned modifiers) {
  const Rect plot = getPlotRect();
  if (rubberBandActive) {
    // Built from both corners sorted, so dragging in any direction works, and cut to the plot.
    const Rect band = Rect::intersect(
        Rect(std::min(rubberBandOrigin.x, pIn.x), std::max(rubberBandOrigin.x, pIn.x),
             std::min(rubberBandOrigin.y, pIn.y), std::max(rubberBandOrigin.y, pIn.y)),
        plot);
    // Membership is recomputed on each move, so a point the band no longer touches is released
    // again. With Shift nothing is released, which protects the earlier group but also keeps
    // points the band has already left.
    for (unsigned i = 0; i < getPointCount(); ++i) {
      const bool meets = !band.isEmpty() && !Rect::intersect(getPointRect(i), band).isEmpty();
      if (meets)
        points[i]->selected = true;
      else if (!(modifiers & kShift))
        points[i]->selected = false;
    }
    invalidate();
    return true;
  }
  if (dragType == DragLevelLine) {
    const int y = clampY(pIn.y - grabOffset.get().y, plot);
    // The hook receives the old position after levelLine holds the new one, so it can work out the
    // distance moved.
    const int previous = levelLine.valid() ? levelLine.get() : y;
    levelLine = y;
    onLevelLineMoved(previous);
    invalidate();
    return true;
  }
  if (getFrame()->getCaptureWindow() != this || dragType == DragNone) {
    updateCursor();
    return true;
  }
  ControlPoint* pri = primary();
  if (!pri) return true;
  Point p = pIn;
  const Point ref = referencePoint.valid() ? referencePoint.get() : p;
  // Shift restricts the drag to one axis. The axis is chosen once the pointer is 2 pixels away
  // from the reference, so jitter does not decide it: from (50, 50) to (51, 53) dy is larger and x
  // stays at 50. Equal distances lock to horizontal movement.
  if (modifiers & kShift) {
    if (!axisLockDecided) {
      const int dx = std::abs(p.x - ref.x), dy = std::abs(p.y - ref.y);
      if (std::max(dx, dy) >= 2) {
        axisLockDecided = true;
        axisLockVertical = dx < dy;
      }
    }
    if (axisLockDecided) {
      if (axisLockVertical)
        p.x = ref.x;
      else
        p.y = ref.y;
    }
  }
  const Point grab = grabOffset.valid() ? grabOffset.get() : Point(0, 0);
  Point target;
  // Command slows the drag to a tenth, measured from the reference point, with integer division
  // toward zero: 27 pixels move the target by 2, and fewer than 10 do nothing.
  if (modifiers & kCommand) {
    const Point effective(ref.x + (p.x - ref.x) / 10, ref.y + (p.y - ref.y) / 10);
    target = effective - grab;
  } else {
    target = p - grab;
    // A free move renews the reference and forgets the axis. While Shift or Command is held the
    // reference stays put, so both measure from the last free position and the target does not
    // jump when the key goes down.
    if (!(modifiers & kShift)) {
      referencePoint = p;
      axisLockDecided = false;
      axisLockVertical = false;
    }
  }
  // A handle may already lie outside the plot: with top 10, node y 20 and offset 30 the upper
  // handle is at -10. Limits of the plot alone would shrink its offset to 10 on the first move, so
  // they are stretched to the pixel it was grabbed at.
  Rect bounds = plot;
  if (dragType != DragNode && handleGrabPixel.valid()) {
    const Point g = handleGrabPixel.get();
    bounds = Rect(std::min(bounds.left, g.x), std::max(bounds.right, g.x), std::min(bounds.top, g.y),
                  std::max(bounds.bottom, g.y));
  }
  target = clampInto(target, bounds);
  // Valid here, because a primary point was found above.
  const unsigned index = selection.get();
  switch (dragType) {
    case DragNode: {
      // Lets the release tell a drag from a mere click on a node, which must not commit an edit.
      dragMoved = true;
      setHandleReadoutActive(XHandleReadout, false);
      setHandleReadoutActive(YHandleReadout, false);
      Point to = target;
      if (pri->xLocked) to.x = pri->position.x;
      if (pri->yLocked) to.y = pri->position.y;
      const Point delta = to - pri->position;
      // The primary still has its old position here, which a group offset builds on: old position
      // plus offset plus delta is the new position plus offset.
      moveSelectedPoints(delta.x, delta.y);
      pri->position = to;
      onPointChanged(index, true, false, false);
      break;
    }
    case DragUpperHandle:
    case DragLowerHandle: {
      // d is the primary's new offset, measured from the node outward; o is its old one, and d - o
      // is the step for the group. With node y 100 and target 70, d is 30; from o = 20 a member at
      // 5 with scale 0.5 goes to 10.
      const int d = dragType == DragUpperHandle ? pri->position.y - target.y : target.y - pri->position.y;
      const int o = pri->yHandleOffset;
      for (unsigned i = 0; i < getPointCount(); ++i) {
        if (i == index || !points[i]->selected) continue;
        setYHandleOffset(i, truncScaled(getHandleStepScale(i, true), d - o, points[i]->yHandleOffset));
        onPointChanged(i, false, false, true);
      }
      // d may be past the range, or negative when the pointer crosses the node; the setter clamps
      // it.
      setYHandleOffset(index, d);
      onPointChanged(index, false, false, true);
      break;
    }
    case DragLeftHandle:
    case DragRightHandle: {
      // A fixed handle can still be pressed and show its readout, but dragging it changes nothing.
      if (pri->xHandleFixed) break;
      const int d = dragType == DragLeftHandle ? pri->position.x - target.x : target.x - pri->position.x;
      const int o = pri->xHandleOffset;
      for (unsigned i = 0; i < getPointCount(); ++i) {
        if (i == index || !points[i]->selected || points[i]->xHandleFixed) continue;
        setXHandleOffset(i, truncScaled(getHandleStepScale(i, false), d - o, points[i]->xHandleOffset));
        onPointChanged(i, false, true, false);
      }
      setXHandleOffset(index, d);
      onPointChanged(index, false, true, false);
      break;
    }
    default:
      break;
  }
  invalidate();
  return true;
}

// Ends whichever interaction is active: commits, releases the capture, calls the hook and then
// resets the whole drag state, so nothing of it leaks into the next press.
bool ControlCurve::onMouseLeftRelease(const Point&, unsigned) {
  const int kind = dragType;
  // A node counts as edited only after a move, while a handle or level line commits on release
  // even if it did not move.
  if (kind != DragNone && (dragMoved || kind != DragNode)) {
    commitEdit();
    if ((kind == DragUpperHandle || kind == DragLowerHandle) && primary()) yHandleDragEnded(primary()->position);
  }
  dragMoved = false;
  if (getFrame()->getCaptureWindow() == this) getFrame()->clearMouseCapture();
  // The range test relies on the node and the four handles having consecutive values. A level line
  // drag is left out, matching the press, which calls no onDragBegin for it. The hook runs while
  // dragType is still set.
  if (kind >= DragNode && kind <= DragRightHandle) onDragEnd(kind);
  dragType = DragNone;
  grabOffset = checked_value<Point>();
  referencePoint = checked_value<Point>();
  handleGrabPixel = checked_value<Point>();
  axisLockDecided = false;
  axisLockVertical = false;
  if (rubberBandActive) {
    // If the band caught exactly one point, that point becomes the primary. Its selected flag is
    // set, so setSelectedPoint keeps it. With several points the group stays without choosing a
    // leader.
    checked_value<unsigned> only;
    unsigned count = 0;
    for (unsigned i = 0; i < getPointCount(); ++i)
      if (points[i]->selected) {
        ++count;
        only = i;
      }
    if (count == 1 && !(selection.valid() && selection.get() == only.get())) {
      setSelectedPoint(only, true);
      selectionSignal(only);
    }
    rubberBandOrigin = Point(0, 0);
    rubberBandActive = false;
    invalidate();
  }
  updateCursor();
  return false;
}

// Uses the same hit test as a press, so handles take precedence over the node here too. The flag
// passed on for a handle is true for the vertical pair.
bool ControlCurve::onMouseLeftDoubleClick(const Point& p, unsigned) {
  if (primary()) {
    Point grab;
    switch (hitTestSelected(p, grab)) {
      case DragNode:
        onNodeDoubleClicked();
        return true;
      case DragUpperHandle:
      case DragLowerHandle:
        onHandleDoubleClicked(true);
        return true;
      case DragLeftHandle:
      case DragRightHandle:
        onHandleDoubleClicked(false);
        return true;
      default:
        break;
    }
  }
  // Detects the line by the cursor that updateCursor chose for the pointer, which already accounts
  // for points lying over the line.
  if (levelLine.valid() && levelLineCursor.valid() && getCursor() == levelLineCursor.get())
    onLevelLineDoubleClicked();
  return true;
}

bool ControlCurve::onMouseRightPress(const Point&, unsigned) {
  rightButtonPressed();
  return true;
}

// A second quick right press is treated like the first, so fast clicks are not lost.
bool ControlCurve::onMouseRightDoubleClick(const Point& p, unsigned modifiers) {
  return onMouseRightPress(p, modifiers);
}

// Turns the wheel into level line movement when no point is selected, otherwise into a change of
// handle offsets. It returns false when there is nothing to adjust, leaving the event to the
// caller.
bool ControlCurve::onMouseWheel(const Point&, int delta, unsigned modifiers) {
  // 120 units of delta count as one step. Command halves it and Shift triples it, so both together
  // give 1.5.
  float factor = 1.0f;
  if (modifiers & kCommand) factor *= 0.5f;
  if (modifiers & kShift) factor *= 3.0f;
  const Rect plot = getPlotRect();
  ControlPoint* pri = primary();
  if (!pri) {
    if (!levelLine.valid()) return false;
    // The sign is reversed because y grows downward: a positive delta moves the line up. Key 0
    // belongs to the line and index + 1 to a point, so their wheel amounts are kept apart.
    const int n = getFrame()->accumulateWheel(Frame::wheelAccumulatorKey(this, 0),
                                              -static_cast<float>(delta) / 120.0f * factor);
    const int previous = levelLine.get();
    levelLine = clampY(previous + n, plot);
    onLevelLineMoved(previous);
    commitEdit();
    invalidate();
    return true;
  }
  const bool xAdjustable = pri->xHandleRange.isValid() && !pri->xHandleFixed;
  const bool yValid = pri->yHandleRange.isValid();
  const bool cmd = (modifiers & kCommand) != 0;
  bool onX = false;
  // The horizontal offset is preferred. Command switches to the vertical one if the point has it,
  // and a point with just one adjustable axis uses that axis with or without Command.
  if (xAdjustable && (!cmd || !yValid))
    onX = true;
  else if (!(yValid && (cmd || !xAdjustable)))
    return false;
  const unsigned index = selection.get();
  const int n = getFrame()->accumulateWheel(Frame::wheelAccumulatorKey(this, index + 1),
                                            static_cast<float>(delta) / 120.0f * factor);
  for (unsigned i = 0; i < getPointCount(); ++i) {
    ControlPoint& p = *points[i];
    if (i == index || !p.selected || (onX && p.xHandleFixed)) continue;
    if (onX)
      setXHandleOffset(i, truncScaled(getHandleStepScale(i, false), n, p.xHandleOffset));
    else
      setYHandleOffset(i, truncScaled(getHandleStepScale(i, true), n, p.yHandleOffset));
    onPointChanged(i, false, onX, !onX);
  }
  // Unlike in a drag, the primary's step also passes through getHandleStepScale, as there is no
  // pointer position it has to match.
  if (onX)
    setXHandleOffset(index, truncScaled(getHandleStepScale(index, false), n, pri->xHandleOffset));
  else
    setYHandleOffset(index, truncScaled(getHandleStepScale(index, true), n, pri->yHandleOffset));
  // Shows the readout of the axis being changed and hides the other one.
  setHandleReadoutActive(onX ? XHandleReadout : YHandleReadout, true);
  setHandleReadoutActive(onX ? YHandleReadout : XHandleReadout, false);
  onPointChanged(index, false, onX, !onX);
  commitEdit();
  invalidate();
  return true;
}

// ---- Keys ----------------------------------------------------------------------

bool ControlCurve::onKeyDown(unsigned key, unsigned modifiers, bool) {
  return onKeyDown(static_cast<int>(key), modifiers);
}

// Plain arrows move nodes, Command changes handle offsets, Option with left or right walks through
// the points, and Option with up or down moves the level line. Edits are not committed here but
// marked as pending for commitKeyEdit.
bool ControlCurve::onKeyDown(int key, unsigned modifiers) {
  if (key != kKeyLeft && key != kKeyUp && key != kKeyRight && key != kKeyDown) return false;
  // A key handler of the host window that takes the key leaves it alone here.
  Native::HostWindow* host = getFrame() ? getFrame()->getHostWindow() : nullptr;
  if (KeyboardMessageHandler* handler = host ? host->getKeyHandlerBefore() : nullptr) {
    bool swallow = false;
    if (handler->handleKeyMessage(0, KeyDown, static_cast<unsigned>(key), 0, modifiers, false, swallow)) return false;
  }
  // Option is read from the keyboard, while Shift and Command come from the modifier bits.
  const bool shift = (modifiers & kShift) != 0, cmd = (modifiers & kCommand) != 0, option = isAltKeyDown();
  const bool vertical = key == kKeyUp || key == kKeyDown;
  const Rect plot = getPlotRect();
  // Tested before the primary point, so the line can be moved whether or not a point is selected.
  // Up lowers y.
  if (vertical && option && levelLine.valid()) {
    const int step = shift ? 5 : 1;
    const int previous = levelLine.get();
    levelLine = clampY(previous + (key == kKeyUp ? -step : step), plot);
    onLevelLineMoved(previous);
    // Any number of key steps collects under this one flag, and a single commitEdit follows when
    // commitKeyEdit is called.
    keyEditPending = true;
    invalidate();
    return true;
  }
  // With nothing selected the first arrow key just picks point 0 and moves nothing. The key counts
  // as handled even for an empty list.
  if (!primary()) {
    if (!points.empty()) {
      setSelectedPoint(0u, true);
      selectionSignal(checked_value<unsigned>(0u));
    }
    return true;
  }
  const unsigned count = getPointCount();
  const unsigned index = selection.get();
  if (!vertical && option) {
    if (count >= 2) {
      // Wraps at both ends. Adding count before subtracting 1 keeps the unsigned value from going
      // below zero: index 0 of 4 gives 3 % 4 = 3.
      const unsigned next = key == kKeyLeft ? (index + count - 1) % count : (index + 1) % count;
      setSelectedPoint(next, true);
      selectionSignal(checked_value<unsigned>(next));
    }
    return true;
  }
  ControlPoint* pri = primary();
  if (!cmd) {
    const int step = shift ? 10 : 1;
    const int dx = key == kKeyLeft ? -step : key == kKeyRight ? step : 0;
    const int dy = key == kKeyUp ? -step : key == kKeyDown ? step : 0;
    Point to = clampInto(Point(pri->position.x + dx, pri->position.y + dy), plot);
    // Locks are applied after the clamp, so a locked coordinate stays exactly as it was.
    if (pri->xLocked) to.x = pri->position.x;
    if (pri->yLocked) to.y = pri->position.y;
    pri->position = to;
    moveSelectedPoints(dx, dy);
    onPointChanged(index, true, false, false);
    keyEditPending = true;
    invalidate();
    return true;
  }
  // Right and up increase the offset, left and down decrease it, by 3 with Shift.
  const int step = (shift ? 3 : 1) * (key == kKeyRight || key == kKeyUp ? 1 : -1);
  const bool onX = !vertical;
  // An axis that cannot be adjusted still consumes the key, so the arrow does not go on to do
  // something else.
  if (onX ? (!pri->xHandleRange.isValid() || pri->xHandleFixed) : !pri->yHandleRange.isValid()) return true;
  setHandleReadoutActive(onX ? XHandleReadout : YHandleReadout, true);
  for (unsigned i = 0; i < count; ++i) {
    ControlPoint& p = *points[i];
    if (i == index || !p.selected || (onX && p.xHandleFixed)) continue;
    if (onX)
      setXHandleOffset(i, truncScaled(getHandleStepScale(i, false), step, p.xHandleOffset));
    else
      setYHandleOffset(i, truncScaled(getHandleStepScale(i, true), step, p.yHandleOffset));
    onPointChanged(i, false, onX, !onX);
  }
  // The primary takes the step unscaled and its setter clamps it; getHandleStepScale affects just
  // the other group members here.
  if (onX)
    setXHandleOffset(index, pri->xHandleOffset + step);
  else
    setYHandleOffset(index, pri->yHandleOffset + step);
  onPointChanged(index, false, onX, !onX);
  keyEditPending = true;
  invalidate();
  return true;
}

// Returns true if there was an edit to commit. The flag is cleared first, so a nested call from
// commitEdit finds nothing left to do.
bool ControlCurve::commitKeyEdit() {
  if (!keyEditPending) return false;
  keyEditPending = false;
  commitEdit();
  return true;
}

// ---- Cursor --------------------------------------------------------------------

void ControlCurve::updateCursor() {
  // Picks the cursor from the strongest claim down: disabled or blocked by a modal dialog, running
  // drag, hovered point, primary's handles, level line. Optional cursors that are not set fall
  // back to the default one, or to the arrow.
  const Cursor fallback = defaultCursor.valid() ? defaultCursor.get() : Cursor(Cursor::Arrow);
  const auto apply = [this](const Cursor& c) { setCursor(c); };
  Frame* frame = getFrame();
  const Dialog::Base* modal = frame ? frame->getModalDialog() : nullptr;
  if (!isEnabled() || (modal && modal->isMouseExclusive())) return apply(fallback);
  // A running drag decides before any hit test, so the cursor does not flicker when the pointer
  // leaves the dragged item.
  if (dragType == DragLevelLine) return apply(levelLineCursor.valid() ? levelLineCursor.get() : fallback);
  if (dragType != DragNone) return apply(grabCursor.valid() ? grabCursor.get() : fallback);
  const Point p = frame ? frameToLocal(frame->getMousePosition()) : Point(0, 0);
  if (pointHoverCursor.valid())
    for (unsigned i = 0; i < getPointCount(); ++i)
      if (getPointRect(i).contains(p)) return apply(pointHoverCursor.get());
  Point grab;
  if (primary() && hitTestSelected(p, grab) != DragNone) return apply(grabCursor.valid() ? grabCursor.get() : fallback);
  // Without a hover cursor a point still gets the fallback, which stops the level line cursor from
  // showing where a press would hit the point.
  for (unsigned i = 0; i < getPointCount(); ++i)
    if (getPointRect(i).contains(p)) return apply(fallback);
  if (levelLine.valid() && std::abs(p.y - levelLine.get()) <= levelLineGrabDistance)
    return apply(levelLineCursor.valid() ? levelLineCursor.get() : fallback);
  apply(fallback);
}

// ---- Readouts ------------------------------------------------------------------

void ControlCurve::updateReadoutColor() {
  // Two levels of validity: the outer one says whether the property could be read, the inner one
  // whether a colour is set in it.
  const checked_value<checked_value<unsigned int>> own = getProperty<checked_value<unsigned int>>("Readout Color");
  if (own.valid() && own.get().valid())
    readoutColor = own.get().get();
  else
    readoutColor = getColor();
  for (Text* r : readouts) r->setProperty<unsigned int>("Color", readoutColor);
  invalidate();
}

void ControlCurve::updateAutoSizeReadouts() {
  const checked_value<bool> v = getProperty<bool>("Auto-size Readouts");
  for (Text* r : readouts) r->setAutoSize(v.valid() && v.get());
}

// Empty text hides the readout. Other text is shown if the readout is active and enabled, yet
// layoutReadout then hides it again when no point is selected. The text is set before the layout,
// which reads the readout's width.
void ControlCurve::setReadoutText(unsigned index, const String& text) {
  if (index >= readouts.size()) return;
  Text* r = readouts[index];
  r->setText(text);
  const checked_value<checked_value<unsigned int>> own = getProperty<checked_value<unsigned int>>("Readout Color");
  r->setProperty<unsigned int>("Color", own.valid() && own.get().valid() ? own.get().get() : kDefaultReadoutColor);
  if (text.IsEmpty()) {
    r->hide();
  } else {
    if (readoutActive[index] && readoutEnabled[index])
      r->show();
    else
      r->hide();
    layoutReadout(index);
  }
  invalidate();
}

String ControlCurve::getReadoutText(unsigned index) const {
  return index < readouts.size() ? readouts[index]->getText() : String();
}

// Invalid for a hidden readout, so a caller does not reserve room for text that is not on screen.
checked_value<int> ControlCurve::getReadoutRight(unsigned index) const {
  if (index >= readouts.size() || !readouts[index]->isVisible()) return checked_value<int>();
  return readouts[index]->getRect().right;
}

void ControlCurve::layoutReadouts() {
  for (unsigned i = 0; i < 4; ++i) layoutReadout(i);
}

// Sits on the bottom edge, 10 pixels right of the node, and stops at the right edge: with width
// 300, a readout 80 wide and x 250, the left side is min(260, 220) = 220.
Point ControlCurve::getXAxisReadoutPosition(const Point& position, unsigned readout) {
  const Text* r = readouts[readout];
  return Point(std::min(position.x + 10, getWidth() - r->getWidth()), getHeight() - r->getHeight());
}

// Sits on the right edge, 10 pixels below the node, but no higher than its own height plus 10 and
// no lower than two heights from the bottom. With height 200 and a readout 16 high, y 5 gives 26
// and y 180 gives 168. In a very low window the upper limit wins, as it is tested first.
Point ControlCurve::getYAxisReadoutPosition(const Point& position, unsigned readout) {
  const Text* r = readouts[readout];
  const int rh = r->getHeight(), t = position.y + 10;
  return Point(getWidth() - r->getWidth(), t < rh + 10 ? rh + 10 : std::min(t, getHeight() - 2 * rh));
}

// Prefers the place above and to the left of the node and flips a side that would leave the
// window: a readout 80 wide at x 50 would start at -40, so it starts at 60. The vertical limits
// are those of the Y-axis readout.
Point ControlCurve::getHandleReadoutPosition(const Point& position, unsigned readout) {
  const Text* r = readouts[readout];
  const int rw = r->getWidth(), rh = r->getHeight();
  int left = position.x - 10 - rw;
  if (left < 0) left = position.x + 10;
  int t = position.y - 10 - rh;
  if (t < 0) t = position.y + 10;
  return Point(left, t < rh + 10 ? rh + 10 : std::min(t, getHeight() - 2 * rh));
}

// Positions one readout next to the primary point and settles its visibility; without a primary it
// is hidden. The size is kept, just the place changes.
void ControlCurve::layoutReadout(unsigned index) {
  if (index >= readouts.size()) return;
  Text* r = readouts[index];
  const ControlPoint* p = primary();
  if (!p) {
    r->hide();
    return;
  }
  Point at;
  if (index == XAxisReadout)
    at = getXAxisReadoutPosition(p->position, index);
  else if (index == YAxisReadout)
    at = getYAxisReadoutPosition(p->position, index);
  else
    at = getHandleReadoutPosition(p->position, index);
  r->setBounds(at.x, at.y, r->getWidth(), r->getHeight());
  // A handle readout that would cover a visible Y-axis readout moves to its left with a gap of 6
  // pixels. It uses that readout's present bounds, so the Y-axis readout must be laid out before
  // the handle ones.
  if (index == XHandleReadout || index == YHandleReadout) {
    const Text* y = readouts[YAxisReadout];
    if (y->isVisible() && !Rect::intersect(y->getRect(), r->getRect()).isEmpty())
      r->setBounds(y->getRect().left - 6 - r->getWidth(), r->getRect().top, r->getWidth(), r->getHeight());
  }
  if (readoutActive[index] && readoutEnabled[index])
    r->show();
  else
    r->hide();
}

// ---- Drawing -------------------------------------------------------------------

void ControlCurve::drawPointImages(DrawContext& dc, const Point& c, const ImagePtr& underlay, const ImagePtr& fill,
                                   const ImagePtr& border, const unsigned char alphas[3]) {
  // The alphas array has the same order as the layers: underlay, fill, border, painted from back
  // to front. A null layer is skipped, and the others are centred on the node by their own size.
  const bool ownAlphas = useImageAlphas();
  const ImagePtr* layers[3] = {&underlay, &fill, &border};
  for (int i = 0; i < 3; ++i) {
    const ImagePtr& image = *layers[i];
    if (!image) continue;
    drawImage(dc, image, Point(c.x - image->getWidth() / 2, c.y - image->getHeight() / 2),
              ownAlphas ? alphas[i] : 255);
  }
}

// Draws the number image chosen by the point's overlay index; an index without an image draws
// nothing, and one without an offset entry uses (0, 0).
void ControlCurve::drawNumberOverlay(DrawContext& dc, unsigned index, bool looksSelected) {
  const ControlPoint& p = *points[index];
  if (!p.numberOverlay.valid() || p.numberOverlay.get() >= numberOverlays.size()) return;
  const ImagePtr& image = numberOverlays[p.numberOverlay.get()];
  if (!image) return;
  const unsigned n = p.numberOverlay.get();
  const Point offset = n < numberOverlayOffsets.size() ? numberOverlayOffsets[n] : Point(0, 0);
  const unsigned char alpha = scaledAlpha(looksSelected ? numberOverlayAlphaSelected : numberOverlayAlphaUnselected,
                                          getEffectiveAlpha());
  // Centred horizontally and placed above the node's centre: at y 100 an image 10 high starts at
  // 88. The offset entry then shifts it.
  drawImage(dc, image,
            Point(p.position.x - image->getWidth() / 2 + offset.x, p.position.y - 2 - image->getHeight() + offset.y),
            alpha);
}

// Paints in index order, so later points lie on top, which the press handler relies on when it
// searches backwards. The connection line and the rubber band come last, over all points.
void ControlCurve::drawPoints(DrawContext& dc) {
  for (unsigned i = 0; i < getPointCount(); ++i) {
    const ControlPoint& p = *points[i];
    if (!p.visible) continue;
    const bool isPrimary = selection.valid() && selection.get() == i;
    const bool looksSelected = isPrimary || p.selected;
    // Called before the alternate flag and the images are read, so changes the hook makes to them
    // still count for this point.
    prepareDrawPoint(i);
    bool alternateSet = p.alternate;
    // The alternate look needs all six alternate images; if one is missing or empty, the normal
    // set is used, so the two looks are never mixed.
    for (int k = 6; k < 12 && alternateSet; ++k) alternateSet = hasPixels(nodeImages[k]);
    // Twelve slots in groups of three, in the order border, fill, underlay: 0 selected, 3
    // unselected, 6 alternate selected, 9 alternate unselected. An unselected alternate point
    // therefore starts at 6 + 3 = 9.
    const int base = (alternateSet ? 6 : 0) + (looksSelected ? 0 : 3);
    const ImagePtr &border = nodeImages[base], &fill = nodeImages[base + 1], &underlay = nodeImages[base + 2];
    const int a = looksSelected ? 0 : 3;
    // Reversed against storage, which runs border, fill, underlay, to match the painting order.
    // The alternate images share these six values with the normal ones.
    const unsigned char alphas[3] = {nodeImageAlphas[a + 2], nodeImageAlphas[a + 1], nodeImageAlphas[a]};
    // When the hook returns true it replaces the underlay and border, but the fill is still
    // painted over its result at full alpha.
    if (drawPointCustom(dc, underlay, fill, border)) {
      if (fill) drawImage(dc, fill, Point(p.position.x - fill->getWidth() / 2, p.position.y - fill->getHeight() / 2), 255);
    } else {
      drawPointImages(dc, p.position, underlay, fill, border, alphas);
    }
    if (showNumberOverlays()) drawNumberOverlay(dc, i, looksSelected);
    if (isPrimary) drawHandles(dc, p.position, p.alternate);
  }
  drawConnection(dc);
  drawRubberBand(dc);
}

// Places images by the size of the normal image even when the alternate one is drawn, so the
// handles stay under the areas that getHandleRect reports. If either image is missing, that handle
// is not drawn.
void ControlCurve::drawHandles(DrawContext& dc, const Point& c, bool alternate) {
  const ControlPoint* p = primary();
  if (!p) return;
  const auto pick = [alternate](const ImagePtr& normal, const ImagePtr& alt) -> const ImagePtr& {
    return alternate ? alt : normal;
  };
  if (p->xHandleRange.isValid()) {
    const ImagePtr& left = pick(leftHandleImage, alternateLeftHandleImage);
    if (hasPixels(left) && hasPixels(leftHandleImage))
      drawImage(dc, left,
                Point(c.x - p->xHandleOffset - leftHandleImage->getWidth(), c.y - leftHandleImage->getHeight() / 2),
                handleAlpha);
    const ImagePtr& right = pick(rightHandleImage, alternateRightHandleImage);
    // The extra pixel makes both sides symmetric: at offset 0 the left image ends at c.x - 1 and
    // the right one starts at c.x + 1, leaving the node's own column free.
    if (hasPixels(right) && hasPixels(rightHandleImage))
      drawImage(dc, right, Point(c.x + p->xHandleOffset + 1, c.y - rightHandleImage->getHeight() / 2), handleAlpha);
  }
  if (p->yHandleRange.isValid()) {
    const ImagePtr& upper = pick(upperHandleImage, alternateUpperHandleImage);
    if (hasPixels(upper) && hasPixels(upperHandleImage))
      drawImage(dc, upper,
                Point(c.x - upperHandleImage->getWidth() / 2, c.y - p->yHandleOffset - upperHandleImage->getHeight()),
                handleAlpha);
    const ImagePtr& lower = pick(lowerHandleImage, alternateLowerHandleImage);
    if (hasPixels(lower) && hasPixels(lowerHandleImage))
      drawImage(dc, lower, Point(c.x - lowerHandleImage->getWidth() / 2, c.y + p->yHandleOffset + 1), handleAlpha);
  }
}

// Draws a crosshair through the primary node across the whole window, margins included. Extra
// thickness grows to the right and down: at y 50 a thickness of 2 fills rows 50 and 51.
void ControlCurve::drawTargetLines(DrawContext& dc) {
  const ControlPoint* p = primary();
  if (!p || targetLineThickness < 1) return;
  const unsigned char alpha = scaledAlpha(targetLineAlpha, getEffectiveAlpha());
  const int x = p->position.x, y = p->position.y, t = targetLineThickness;
  dc.fillRect(Rect(0, getWidth() - 1, y, y + t - 1), 1, targetLineColor, alpha);
  dc.fillRect(Rect(x, x + t - 1, 0, getHeight() - 1), 1, targetLineColor, alpha);
}

void ControlCurve::drawConnection(DrawContext& dc) {
  // Indices are checked at drawing time, since points may have been removed after setConnection.
  if (!isPointIndexValid(connectionFrom) || !isPointIndexValid(connectionTo)) return;
  const Point from = points[connectionFrom.get()]->position, to = points[connectionTo.get()]->position;
  const unsigned char alpha = static_cast<unsigned char>(std::min(255, connectionLineAlpha + getEffectiveAlpha()));
  dc.drawLine(from, to, connectionLineColor, true, alpha);
  if (!connectionPosition.valid() || !connectionMarkerImage) return;
  // Without a parameter the marker always shows; with one, its value switches the marker on and
  // off.
  if (markerParam && !markerParam->get()) return;
  const float t = connectionPosition.get();
  // Linear interpolation between the two nodes: from x 10 to 50 at 0.25 gives 20. The position is
  // not clamped, so values outside 0 to 1 lie on the line's extension.
  const int mx = static_cast<int>(std::round(from.x + (to.x - from.x) * t));
  const int my = static_cast<int>(std::round(from.y + (to.y - from.y) * t));
  drawImage(dc, connectionMarkerImage,
            Point(mx - connectionMarkerImage->getWidth() / 2, my - connectionMarkerImage->getHeight() / 2), 235);
}

void ControlCurve::drawRubberBand(DrawContext& dc) {
  if (!rubberBandActive || !getFrame()) return;
  // Takes the current pointer position rather than that of the last move, with the same sorting
  // and cutting to the plot as onMouseMove uses for its selection.
  const Point m = frameToLocal(getFrame()->getMousePosition());
  const Rect band = Rect::intersect(Rect(std::min(rubberBandOrigin.x, m.x), std::max(rubberBandOrigin.x, m.x),
                                         std::min(rubberBandOrigin.y, m.y), std::max(rubberBandOrigin.y, m.y)),
                                    getPlotRect());
  // A band outside the plot intersects to an empty rectangle that may still
  // be wide: it draws nothing either.
  if (band.isEmpty() || (band.width() <= 1 && band.height() <= 1)) return;
  dc.fillRect(band, 0, 0xFFFFFFFFu, 128);
  // The second pass is one pixel smaller on each side, so the band's outermost pixels keep the
  // look of the first.
  dc.fillRect(Rect(band.left + 1, band.right - 1, band.top + 1, band.bottom - 1), 1, 0xFFFFFFFFu, 55);
}

}  // namespace UI
