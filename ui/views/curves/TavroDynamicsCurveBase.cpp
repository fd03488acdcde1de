/*
 * Adds a mouse-over look and knee editing to a dynamics curve. The constructor registers styled
 * images, colours and the start scale and copies later changes into fields; OnLayoutLoaded then
 * makes the knee handles and the zoom plate. Mouse enter and leave switch between a resting look
 * and one with zoom buttons, scale texts and handles. A press either sets selectedJoint, which the
 * handles, guides and wheel go by, or starts a knee drag through kneeDragJoint, which move and
 * release carry on. Finished knee changes reach the undo signal through emitUndoStep.
 */
#include "ui/views/curves/TavroDynamicsCurveBase.h"

#include <cmath>

#include "TsBase/Util/PropertyTypes.h"
#include "controller/Param.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/controls/PixmapButton.h"

namespace UI {

namespace {

const char* const kDir = "UI/png/Panel/Dynamics/DynamicsCurve/";

// Pairs a styled property with its default picture and the field that mirrors it, so one
// constructor loop can register the whole table.
struct ImageProperty {
  const char* name;
  const char* file;  // under kDir unless it starts with "UI/"
  String TavroDynamicsCurveBase::*field;
};

const ImageProperty kImageProperties[] = {
    {"Joint Default Image", "dyn_small_node_band_1.png", &TavroDynamicsCurveBase::jointImage},
    {"Joint Default Disabled Image", "dyn_small_node_disabled.png", &TavroDynamicsCurveBase::jointDisabledImage},
    {"Default Node Available Image", "dyn_curve_node_blank_band_1_available.png",
     &TavroDynamicsCurveBase::nodeAvailableImage},
    {"Default Node Selected Image", "dyn_curve_node_blank_band_1_selected.png",
     &TavroDynamicsCurveBase::nodeSelectedImage},
    {"Node Left Knee Handle", "dyn_knee_left_band_1.png", &TavroDynamicsCurveBase::leftKneeImage},
    {"Node Right Knee Handle", "dyn_knee_right_band_1.png", &TavroDynamicsCurveBase::rightKneeImage},
};

const char* const kZoomInImage = "UI/png/seq/Seq BTN Track Add.png";
const char* const kZoomOutImage = "UI/png/seq/Seq BTN Track Delete.png";

// One row per zoom level, from the bottom of the range up to 0 in quarters; level 1 reads -96,
// -72, -48, -24, 0. The first label of a row has to match kRanges for that level.
const char* const kTickLabels[6][5] = {{"-128", "-96", "-64", "-32", "0"}, {"-96", "-72", "-48", "-24", "0"},
                                       {"-64", "-48", "-32", "-16", "0"},  {"-32", "-24", "-16", "-8", "0"},
                                       {"-16", "-12", "-8", "-4", "0"},    {"-8", "-6", "-4", "-2", "0"}};
const float kRanges[6] = {128.0f, 96.0f, 64.0f, 32.0f, 16.0f, 8.0f};
const float kTickPositions[5] = {0.03f, 0.25f, 0.5f, 0.75f, 0.97f};

std::shared_ptr<DIBits> loadImage(const String& name) {
  // An empty name gives a null image, so clearing the property clears the picture.
  if (name.IsEmpty()) return nullptr;
  return loadEmbeddedImage(name);
}

}  // namespace

TavroDynamicsCurveBase::TavroDynamicsCurveBase(Frame* frame, Window* parent, const String& name)
    : DynamicsCurveBase(frame, parent, name, nullptr) {
  addStyleClass(String("TavroDynamicsCurveBase"));
  // The alpha byte is forced to 255, so the line starts opaque whatever the palette gives; without
  // a palette entry it starts white. The line colour property below takes this value as its
  // default, so it must be set before that.
  curveColor = getPaletteColor(String("SliderReadoutColor")).value_or(0xFFFFFFFFu) | 0xFF000000u;
  const checked_value<unsigned int> disabled = getPaletteColor(String("DisabledButtonColor"));
  if (disabled.valid()) disabledCurveColor = disabled.get();
  setTracksMouseEnterLeave(true);
  showScaleTexts = true;
  scaleTextsInside = true;
  showGrid = false;
  zoomLevelChanged.connect(this, [this](unsigned) { onZoomLevelChanged(); });
  zoomInButton.reset(new PixmapButton(frame, this, String("Zoom In Button")));
  zoomOutButton.reset(new PixmapButton(frame, this, String("Zoom Out Button")));
  // The smart pointers own the buttons; without this the parent would delete them too.
  for (PixmapButton* b : {zoomInButton.get(), zoomOutButton.get()}) b->setDeleteWithParent(false);
  zoomInButton->clicked.connect(this, [this]() { stepZoom(true); });
  zoomOutButton->clicked.connect(this, [this]() { stepZoom(false); });

  for (const ImageProperty& p : kImageProperties) {
    const String propertyName(p.name);
    String field = String(kDir) + String(p.file);
    addStyledProperty<String>(propertyName, Util::PropertyTypeName::Image(), field);
    String TavroDynamicsCurveBase::*member = p.field;
    // The handler is connected after the property is added and does not hear of the default, so
    // the field is filled once by hand below.
    getPropertyChangedSignal(propertyName).connect(this, [this, propertyName, member]() {
      this->*member = stringProperty(propertyName);
    });
    this->*member = stringProperty(propertyName);
  }
  // These fields hold loaded images, not names. The flag buttonImage marks pictures that are
  // loaded at once and handed on to the buttons when they change; the disabled ones have no
  // default file and are loaded when their property changes.
  struct ZoomProperty {
    const char* name;
    const char* file;
    std::shared_ptr<DIBits> TavroDynamicsCurveBase::*field;
    bool buttonImage;
  };
  const ZoomProperty zoomProperties[] = {
      {"Zoom In Active Image", kZoomInImage, &TavroDynamicsCurveBase::zoomInActiveImage, true},
      {"Zoom In Clicked Image", kZoomInImage, &TavroDynamicsCurveBase::zoomInClickedImage, true},
      {"Zoom In Disabled Image", "", &TavroDynamicsCurveBase::zoomInDisabledImage, false},
      {"Zoom Out Active Image", kZoomOutImage, &TavroDynamicsCurveBase::zoomOutActiveImage, true},
      {"Zoom Out Clicked Image", kZoomOutImage, &TavroDynamicsCurveBase::zoomOutClickedImage, true},
      {"Zoom Out Disabled Image", "", &TavroDynamicsCurveBase::zoomOutDisabledImage, false},
  };
  for (const ZoomProperty& p : zoomProperties) {
    const String propertyName(p.name);
    addStyledProperty<String>(propertyName, Util::PropertyTypeName::Image(), String(p.file));
    // The handler outlives this local table, so it captures copies of the member pointer and the
    // flag, not a reference to the entry.
    std::shared_ptr<DIBits> TavroDynamicsCurveBase::*member = p.field;
    const bool buttonImage = p.buttonImage;
    getPropertyChangedSignal(propertyName).connect(this, [this, propertyName, member, buttonImage]() {
      this->*member = loadImage(stringProperty(propertyName));
      if (buttonImage) setZoomButtonImages();
    });
    if (buttonImage) this->*member = loadImage(stringProperty(propertyName));
  }
  const String plate("Zoom Buttons Background Image");
  addStyledProperty<String>(plate, Util::PropertyTypeName::Image(),
                            String(kDir) + String("dyn_curve_zoom_background_normal.png"));
  getPropertyChangedSignal(plate).connect(this, [this, plate]() { zoomBackgroundImage = stringProperty(plate); });
  zoomBackgroundImage = stringProperty(plate);

  const String fill("Curve Fill Color"), line("Curve Line Color"), lineDisabled("Curve Line Disabled Color");
  addStyledProperty<unsigned int>(fill, Util::PropertyTypeName::Color(), fillColor);
  getPropertyChangedSignal(fill).connect(this, [this, fill]() {
    fillColor = getProperty<unsigned int>(fill).value_or(0u);
    invalidate();
  });
  addStyledProperty<unsigned int>(line, Util::PropertyTypeName::Color(), curveColor);
  getPropertyChangedSignal(line).connect(this, [this, line]() {
    curveColor = getProperty<unsigned int>(line).value_or(0u);
    invalidate();
  });
  addStyledProperty<unsigned int>(lineDisabled, Util::PropertyTypeName::Color(), disabledCurveColor.value_or(0u));
  getPropertyChangedSignal(lineDisabled).connect(this, [this, lineDisabled]() {
    disabledCurveColor = getProperty<unsigned int>(lineDisabled).value_or(0u);
    invalidate();
  });
  const String initial("Initial Scale");
  // Level 0, the range down to -128, unless a style says otherwise. createChildren applies the
  // value, so a later change of the property does not move the zoom by itself.
  addStyledProperty<unsigned int>(initial, Util::PropertyTypeName::Int(), 0u);
  getPropertyChangedSignal(initial).connect(
      this, [this, initial]() { initialScale = getProperty<unsigned int>(initial).value_or(0u); });
}

TavroDynamicsCurveBase::~TavroDynamicsCurveBase() = default;

String TavroDynamicsCurveBase::stringProperty(const String& name) const {
  return getProperty<String>(name).value_or(String());
}

void TavroDynamicsCurveBase::setZoomButtonImages() {
  if (zoomInButton) zoomInButton->setImages(zoomInActiveImage, zoomInClickedImage);
  if (zoomOutButton) zoomOutButton->setImages(zoomOutActiveImage, zoomOutClickedImage);
}

// ---- Axis table ---------------------------------------------------------------------------------

String TavroDynamicsCurveBase::getHorizontalScaleText(unsigned level, unsigned tick) {
  // Levels 0 to 5 and ticks 0 to 4 have labels; beyond them the text is empty. The vertical axis
  // shares the table, so both axes show one range.
  return level < 6 && tick < 5 ? String(kTickLabels[level][tick]) : String();
}

String TavroDynamicsCurveBase::getVerticalScaleText(unsigned level, unsigned tick) {
  return getHorizontalScaleText(level, tick);
}

float TavroDynamicsCurveBase::getScaleTickPosition(unsigned tick) { return tick < 5 ? kTickPositions[tick] : 0.0f; }

// An unknown level falls back to the widest range, -128; level 2 gives -64.
float TavroDynamicsCurveBase::getInputMin(unsigned level) { return level < 6 ? -kRanges[level] : -kRanges[0]; }

float TavroDynamicsCurveBase::getOutputMin(unsigned level) { return getInputMin(level); }

// ---- Children -----------------------------------------------------------------------------------

void TavroDynamicsCurveBase::createChildren() {
  DynamicsCurveBase::createChildren();
  setZoomLevel(initialScale);
}

Window* TavroDynamicsCurveBase::createJointWindow(const String& name) {
  // The type matters: recentre and applyDefaultJointImages swap pictures just on joints that are a
  // Bitmap.
  return new Bitmap(m_pFrame, this, name, jointImage, Point(0, 0), LayoutCodeMade);
}

void TavroDynamicsCurveBase::OnLayoutLoaded() {
  DynamicsCurveBase::OnLayoutLoaded();
  recomputeCurve();
  applyDefaultJointImages();
  setScaleTextsShown(scaleTextsAtRest);
  setZoomButtonImages();
  zoomInButton->hide();
  zoomOutButton->hide();
  auto make = [this](const char* name, const String& image) {
    // The shared pointer owns the window, so deletion by the parent is switched off, as for the
    // zoom buttons.
    std::shared_ptr<Bitmap> b(new Bitmap(m_pFrame, this, String(name), image, Point(0, 0), LayoutCodeMade));
    b->setDeleteWithParent(false);
    b->hide();
    return b;
  };
  // If the layout loads again, the windows made the first time are kept, and so is the arrangement
  // of the zoom plate.
  if (!leftKneeHandle) leftKneeHandle = make("Left Knee Handle", leftKneeImage);
  if (!rightKneeHandle) rightKneeHandle = make("Right Knee Handle", rightKneeImage);
  if (!zoomBackground) {
    zoomBackground = make("Zoom Button Background Image", zoomBackgroundImage);
    zoomBackground->setBounds(155, 167, zoomBackground->getWidth(), zoomBackground->getHeight());
    // Zoom out, then zoom in, centred side by side on the plate (at one spot
    // the upper button would take every click).
    const Rect& plate = zoomBackground->getRect();
    const int gap = 3;
    // With a plate 60 wide at 155 and buttons 20 wide, the total is 43, zoom out starts at 163 and
    // zoom in at 186.
    const int total = zoomOutButton->getWidth() + gap + zoomInButton->getWidth();
    const int left = plate.left + (zoomBackground->getWidth() - total) / 2;
    const auto top = [&](const Window& b) { return plate.top + (zoomBackground->getHeight() - b.getHeight()) / 2; };
    zoomOutButton->setBounds(left, top(*zoomOutButton), zoomOutButton->getWidth(), zoomOutButton->getHeight());
    zoomInButton->setBounds(left + zoomOutButton->getWidth() + gap, top(*zoomInButton), zoomInButton->getWidth(),
                            zoomInButton->getHeight());
  }
}

// ---- Knee handles and joint images ---------------------------------------------------------------

void TavroDynamicsCurveBase::placeKneeHandles(std::optional<unsigned> joint) {
  if (!leftKneeHandle || !rightKneeHandle) return;
  Window* j = joint ? getJointWindow(*joint) : nullptr;
  Controller::FloatParam* knee = joint ? getKneeParam(*joint) : nullptr;
  // A missing joint, window or knee parameter hides both handles, so callers pass an empty joint
  // to take them away.
  if (!j || !knee) {
    leftKneeHandle->hide();
    rightKneeHandle->hide();
    return;
  }
  const float k = knee->get();
  const Rect& r = j->getRect();
  const int cy = r.top + j->getHeight() / 2;
  const int lw = leftKneeHandle->getWidth(), lh = leftKneeHandle->getHeight();
  const int rw = rightKneeHandle->getWidth(), rh = rightKneeHandle->getHeight();
  // Each handle stands off the joint by one pixel plus the knee's length in pixels. For a joint
  // from 100 to 110, 2 pixels per dB and a knee of 6, the left handle ends at 87 and the right one
  // begins at 123. Right edges are inclusive, so a left handle 8 wide is put at 87 - 8 + 1 = 80.
  const int leftRight = static_cast<int>(static_cast<float>(r.left) - 1.0f - kneePixelsPerDb * k);
  const int rightLeft = static_cast<int>(static_cast<float>(r.right) + 1.0f + kneePixelsPerDb * k);
  leftKneeHandle->setBounds(leftRight - lw + 1, cy - lh / 2, lw, lh);
  rightKneeHandle->setBounds(rightLeft, cy - rh / 2, rw, rh);
  leftKneeHandle->show();
  rightKneeHandle->show();
}

// Swaps the picture while the joint's centre stays put. The centre is taken before setImage, since
// the new picture may have another size and reading it afterwards could shift the joint. Null and
// non-bitmap windows are left alone.
void TavroDynamicsCurveBase::recentre(Window* joint, const String& image) {
  Bitmap* b = dynamic_cast<Bitmap*>(joint);
  if (!b) return;
  const Rect& r = b->getRect();
  const int cx = r.left + b->getWidth() / 2, cy = r.top + b->getHeight() / 2;
  b->setImage(image);
  placeJointWindow(*b, cx, cy);
}

void TavroDynamicsCurveBase::applyHoverJointImages(std::optional<unsigned> selected) {
  for (unsigned c = 0; c < getJointCount(); ++c)
    recentre(getJointWindow(c), selected && *selected == c ? getSelectedJointImage(c) : getAvailableJointImage(c));
}

void TavroDynamicsCurveBase::applyDefaultJointImages() {
  // The picture depends on the enabled state. Joints are looked up by child name, "Joint 0",
  // "Joint 1" and so on, so a joint under another name would keep its old picture.
  const String image = stringProperty(String(isEnabled() ? "Joint Default Image" : "Joint Default Disabled Image"));
  for (unsigned i = 0; i < getJointCount(); ++i)
    if (Bitmap* b = dynamic_cast<Bitmap*>(findChild(String("Joint %1").Arg(i)))) b->setImage(image);
  if (leftKneeHandle) leftKneeHandle->setImage(leftKneeImage);
  if (rightKneeHandle) rightKneeHandle->setImage(rightKneeImage);
}

// Returns to the resting look but leaves selectedJoint as it is, so that enterHoverState can bring
// back the same selected picture and knee handles. The null checks matter before OnLayoutLoaded
// has made the handles and the plate.
void TavroDynamicsCurveBase::leaveHoverState() {
  hovering = false;
  setScaleTextsShown(scaleTextsAtRest);
  for (Window* w : {static_cast<Window*>(zoomBackground.get()), static_cast<Window*>(zoomInButton.get()),
                    static_cast<Window*>(zoomOutButton.get()), static_cast<Window*>(leftKneeHandle.get()),
                    static_cast<Window*>(rightKneeHandle.get())})
    if (w) w->hide();
  const String image = isEnabled() ? jointImage : jointDisabledImage;
  for (unsigned c = 0; c < getJointCount(); ++c) recentre(getJointWindow(c), image);
  invalidate();
}

void TavroDynamicsCurveBase::enterHoverState() {
  hovering = true;
  setScaleTextsShown(true);
  // Raised in this order, the plate comes first and the buttons end up above it; the other way
  // round it would cover them.
  for (Window* w : {static_cast<Window*>(zoomBackground.get()), static_cast<Window*>(zoomInButton.get()),
                    static_cast<Window*>(zoomOutButton.get())}) {
    if (!w) continue;
    w->show();
    w->raise();
  }
  // Knee handles belong to a selected joint with a knee; in the other two cases an empty joint
  // hides handles left from an earlier selection.
  if (!selectedJoint) {
    applyHoverJointImages(std::nullopt);
    placeKneeHandles(std::nullopt);
  } else if (hasKnee(*selectedJoint)) {
    applyHoverJointImages(selectedJoint);
    placeKneeHandles(selectedJoint);
  } else {
    applyHoverJointImages(selectedJoint);
    placeKneeHandles(std::nullopt);
  }
  invalidate();
}

void TavroDynamicsCurveBase::onZoomLevelChanged() {
  // The handles are placed from the joint's rectangle and kneePixelsPerDb, so they are placed anew
  // after the scale changes.
  if (selectedJoint && hasKnee(*selectedJoint)) placeKneeHandles(selectedJoint);
  invalidate();
}

// ---- Gestures -----------------------------------------------------------------------------------------

void TavroDynamicsCurveBase::setInGesture(Controller::FloatParam* param, float value) {
  if (!param) return;
  param->setInOneGesture(value);
}

void TavroDynamicsCurveBase::emitKneeUndo(unsigned joint) {
  Controller::FloatParam* knee = getKneeParam(joint);
  if (!knee) return;
  // The value is read back from the parameter, so the text shows what it holds now; 6 under the
  // label Knee gives " Knee: 6.0" when the page has no wording of its own.
  emitUndoStep(valueStepText(getKneeParamName(joint), knee->get(), 1, String()));
}

// A missing function and an empty answer both count as no wording, so valueStepText falls back to
// its own number.
checked_value<String> TavroDynamicsCurveBase::pageValueText(const String& label, float value) const {
  const checked_value<String> shown = valueTextFunction ? valueTextFunction(label, value) : checked_value<String>();
  return shown.valid() && !shown.get().IsEmpty() ? shown : checked_value<String>();
}

String TavroDynamicsCurveBase::valueStepText(const String& label, float value, int decimals,
                                             const String& units) const {
  const checked_value<String> shown = pageValueText(label, value);
  if (shown.valid()) return String(" %1: %2").Arg(label).Arg(shown.get());
  // The label Threshold, -20, one decimal and the units " dB" give " Threshold: -20.0 dB"; the
  // leading space parts it from the prefix that emitUndoStep puts in front.
  return String(" %1: %2%3").Arg(label).Arg(value, decimals).Arg(units);
}

// An empty text is dropped by emitUndoStep, so with this answer a double-click reset emits no
// step.
String TavroDynamicsCurveBase::getResetUndoText(std::optional<unsigned>) { return String(); }

void TavroDynamicsCurveBase::emitUndoStep(const String& text) {
  if (text.IsEmpty()) return;
  m_sigUndoStep(getProperty<String>(String("UndoPrefix")).value_or(String("")) + text);
}

void TavroDynamicsCurveBase::onMouseEnter() {
  DynamicsCurveBase::onMouseEnter();
  // While another window holds the mouse capture, as during a drag begun there, passing over the
  // curve does not start the hover look.
  if (m_pFrame && m_pFrame->getCaptureWindow() && m_pFrame->getCaptureWindow() != this) return;
  enterHoverState();
}

void TavroDynamicsCurveBase::onMouseLeave() {
  DynamicsCurveBase::onMouseLeave();
  leaveHoverState();
}

void TavroDynamicsCurveBase::onEnabledChanged(bool enabled) {
  DynamicsCurveBase::onEnabledChanged(enabled);
  if (!enabled) {
    leaveHoverState();
    clearLevelMarker();
  } else {
    applyDefaultJointImages();
    // A focused curve goes straight to the hover look on enabling, without waiting for
    // onMouseEnter.
    if (isFocused()) enterHoverState();
  }
}

// Tries the knee handles first, then the joints, then the curve line. A hit on a handle keeps the
// selection and skips leftPress; otherwise the selection is made anew, and a press beside the
// joints clears it. Alt on a joint with a knee resets that joint and the press goes on; alt on the
// line resets the curve and ends the press.
bool TavroDynamicsCurveBase::onMouseLeftPress(const Point& pt, unsigned modifiers) {
  if (selectedJoint && hasKnee(*selectedJoint) && leftKneeHandle && rightKneeHandle && m_pFrame) {
    for (Bitmap* h : {rightKneeHandle.get(), leftKneeHandle.get()}) {
      if (h->isVisible() && h->getRect().contains(pt)) {
        // With the capture, moves and the release arrive here even outside the window;
        // kneeDragJoint tells those handlers that a knee drag is running.
        m_pFrame->setMouseCapture(this);
        kneeDragJoint = selectedJoint;
        return true;
      }
    }
  }
  selectedJoint.reset();
  const bool alt = isAltKeyDown();
  const std::optional<unsigned> e = hitTestJoint(pt);
  bool reset = false;
  if (e) {
    applyHoverJointImages(e);
    if (hasKnee(*e)) {
      // The reset comes before the handles are placed, since it can move the joint they are placed
      // from.
      if (alt) reset = resetJoint(*e);
      selectedJoint = e;
      placeKneeHandles(e);
    } else {
      selectedJoint = e;
      placeKneeHandles(std::nullopt);
    }
  } else {
    applyHoverJointImages(std::nullopt);
    placeKneeHandles(std::nullopt);
  }
  // Joint centres lie on the line: a press on a joint stays a joint press.
  if (alt && !e && hitTestCurveLine(pt)) {
    resetCurve();
    return true;
  }
  invalidate();
  // A reset may have moved the joint away from the pointer: the drag is still its.
  return leftPress(pt, modifiers, reset ? e : std::nullopt);
}

bool TavroDynamicsCurveBase::onMouseMove(const Point& pt, unsigned modifiers) {
  if (kneeDragJoint && leftKneeHandle && rightKneeHandle) {
    if (Controller::FloatParam* knee = getKneeParam(*kneeDragJoint)) {
      const Rect& l = leftKneeHandle->getRect();
      const Rect& r = rightKneeHandle->getRect();
      float step = 0.0f;
      if (pt.x > r.right || pt.x < l.left)
        step = 1.0f;
      else if (pt.x < r.left || pt.x > l.right)
        step = -1.0f;
      // A move event changes the knee by at most 1, however far the pointer went. The handles are
      // placed again at once, so the next event is compared with their new edges.
      if (step != 0.0f) {
        setInGesture(knee, knee->get() + step);
        placeKneeHandles(kneeDragJoint);
      }
    }
  }
  return DynamicsCurveBase::onMouseMove(pt, modifiers);
}

bool TavroDynamicsCurveBase::onMouseLeftRelease(const Point& pt, unsigned modifiers) {
  if (kneeDragJoint) {
    if (m_pFrame) m_pFrame->clearMouseCapture();
    // The whole drag gives one undo step with the value at release; it is sent before
    // kneeDragJoint is cleared because it needs the joint's index.
    emitKneeUndo(*kneeDragJoint);
    kneeDragJoint.reset();
  }
  return DynamicsCurveBase::onMouseLeftRelease(pt, modifiers);
}

bool TavroDynamicsCurveBase::onMouseWheel(const Point&, int delta, unsigned modifiers) {
  // A wheel notch is 120, so 240 gives 2 steps, or 0.2 with the command modifier. The division is
  // between integers: 60 gives 0, and the event then counts as handled without a change.
  float steps = static_cast<float>(delta / 120);
  if (modifiers & EventFlagCommand) steps *= 0.1f;
  if (steps == 0.0f) return true;
  if (!selectedJoint || !hasKnee(*selectedJoint)) return false;
  Controller::FloatParam* knee = getKneeParam(*selectedJoint);
  if (!knee) return false;
  const value_range<float> range = knee->getRange();
  const float v = knee->get();
  // A knee already at the end of its range in this direction reports the wheel as unhandled, which
  // also avoids an undo step for a value that did not change.
  if ((steps < 0.0f && v == range.min) || (steps > 0.0f && v == range.max)) return false;
  setInGesture(knee, v + steps);
  emitKneeUndo(*selectedJoint);
  placeKneeHandles(selectedJoint);
  return true;
}

// A reset by a double click is a step of its own: the click before it
// changed nothing.
bool TavroDynamicsCurveBase::onMouseLeftDoubleClick(const Point& pt, unsigned) {
  if (const std::optional<unsigned> j = hitTestJoint(pt)) {
    if (!resetJoint(*j)) return false;
    emitUndoStep(getResetUndoText(j));
    return true;
  }
  if (hitTestCurveLine(pt)) {
    // The undo step depends on resetCurve reporting a reset, but a double click on the line counts
    // as handled either way.
    if (resetCurve()) emitUndoStep(getResetUndoText(std::nullopt));
    return true;
  }
  return false;
}

// ---- Drawing --------------------------------------------------------------------------------------------

void TavroDynamicsCurveBase::drawSelectionGuides(DrawContext& dc, Window* joint) {
  if (!joint) return;
  const Rect& r = joint->getRect();
  const int cx = r.left + joint->getWidth() / 2, cy = r.top + joint->getHeight() / 2;
  const int w = getWidth(), h = getHeight();
  const unsigned int c = 0x52585Du;
  // The four lines run from the joint's edges to the window's borders and leave the joint's own
  // rectangle free.
  dc.drawLine(Point(cx, 0), Point(cx, r.top), c, false, 90);
  dc.drawLine(Point(cx, r.bottom), Point(cx, h), c, false, 90);
  dc.drawLine(Point(0, cy), Point(r.left, cy), c, false, 90);
  dc.drawLine(Point(r.right, cy), Point(w, cy), c, false, 90);
}

void TavroDynamicsCurveBase::draw(DrawContext& dc) {
  // Guides are painted before the base, so the curve lies over them; the knee lines and the
  // plate's frame are painted after it and lie on top.
  if (selectedJoint) drawSelectionGuides(dc, getJointWindow(*selectedJoint));
  DynamicsCurveBase::draw(dc);
  if (selectedJoint && hasKnee(*selectedJoint) && leftKneeHandle && rightKneeHandle && leftKneeHandle->isVisible() &&
      rightKneeHandle->isVisible()) {
    Window* j = getJointWindow(*selectedJoint);
    Controller::FloatParam* knee = getKneeParam(*selectedJoint);
    if (j && knee) {
      const Rect& r = j->getRect();
      const int cy = r.top + j->getHeight() / 2;
      const float k = kneePixelsPerDb * knee->get();
      // Same sum as in placeKneeHandles with 2 in place of 1, so the line reaches one pixel past
      // the handle's near edge: for a joint from 100 to 110 and k of 12 the ends are 86 and 124,
      // the near edges 87 and 123. Change both places together.
      const int leftEnd = static_cast<int>(static_cast<float>(r.left) - 2.0f - k);
      const int rightEnd = static_cast<int>(static_cast<float>(r.right) + 2.0f + k);
      const unsigned int rows[3] = {fillColor & 0x00FFFFFFu, 0x1B1C1Eu, 0x1B1C1Eu};
      const int dy[3] = {0, 1, -1};
      for (int i = 0; i < 3; ++i) {
        dc.drawLine(Point(r.left + 1, cy + dy[i]), Point(leftEnd, cy + dy[i]), rows[i], false, 255);
        dc.drawLine(Point(r.right - 1, cy + dy[i]), Point(rightEnd, cy + dy[i]), rows[i], false, 255);
      }
    }
  }
  // The plate is hidden by leaveHoverState, so its frame is drawn just while hovering.
  if (hovering && zoomBackground) {
    const Rect& z = zoomBackground->getRect();
    const unsigned int c = 0x52585Du;
    dc.drawLine(Point(z.left, z.top), Point(z.right, z.top), c, false, 90);
    dc.drawLine(Point(z.left, z.top), Point(z.left, z.bottom), c, false, 90);
    dc.drawLine(Point(z.left, z.bottom), Point(z.right, z.bottom), c, false, 90);
    dc.drawLine(Point(z.right, z.top), Point(z.right, z.bottom), c, false, 90);
  }
}

}  // namespace UI
