/*
 * Shows each enabled band of a filter curve as a draggable node and turns edits of the nodes into
 * parameter writes. The band parameters are the master copy: syncPointsWithBands throws the points
 * away and builds them anew from the parameters, while onPointChanged goes the other way, from
 * pixels to values. Those writes raise writingDepth, so the change signals they cause only mark a
 * rebuild as pending, and onDragEnd or commitEdit carries it out. Points and bands have separate
 * numbering, because a switched-off band has no point.
 */
#include "ui/views/curves/FilterCurve.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "TsBase/Util/PropertyTypes.h"
#include "controller/ParamMemory.h"
#include "dsp/modules/FilterCurveController.h"
#include "ui/core/KeyCodes.h"
#include "ui/graphics/DrawContext.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/curves/PlacedText.h"
#include "ui/widgets/Text.h"
#include "ui/views/audio-canvas/FreqRuler.h"

namespace UI {

namespace {

using Controller::BoolParam;
using Controller::EnumParam;
using Controller::FilterCurveBandController;
using Controller::FilterCurveDescription;
using Controller::FloatParam;
using Controller::FloatParamMemory;

constexpr int kKeyUp = 38, kKeyDown = 40;
constexpr unsigned int kLandmarkColor = 0x52585Du;
// Q handles between 10 (highest Q) and 50 pixels (lowest Q) from the node.
constexpr int kNearHandle = 10, kFarHandle = 50;

// A band controller whose frequency, gain and Q are never null: a missing
// one is replaced by a fixed-range parameter of its own that nothing writes.
class NonnullFilterCurveBandController : public FilterCurveBandController {
 public:
  // The inner controller is dereferenced at once, so it must not be null, and it has to outlive
  // this wrapper, which does not own it. Which parameters are missing is settled here once; the
  // getters test only the fallbacks.
  NonnullFilterCurveBandController(FilterCurveBandController* inner, unsigned band, unsigned bandCount)
      : inner_(inner) {
    if (!inner_->getFrequencyParam()) {
      // Spreads bands without a frequency evenly, in whole hertz. With 8 bands the step is 20000 /
      // 10 = 2000, so band 0 sits at 2000 Hz and band 7 at 16000 Hz, clear of both ends.
      const unsigned hz = 20000u / (bandCount + 2u) * (band + 1u);
      fallbackFrequency_.reset(new FloatParamMemory(String(""), float(hz), value_range<float>(0.0f, 20000.0f)));
    }
    // A range of 0 to 0 makes the clamp in onPointChanged return 0 dB for such a band, so its node
    // cannot leave the 0 dB line.
    if (!inner_->getGainParam())
      fallbackGain_.reset(new FloatParamMemory(String(""), 0.0f, value_range<float>(0.0f, 0.0f)));
    if (!inner_->getQParam()) fallbackQ_.reset(new FloatParamMemory(String(""), 1.0f, value_range<float>(1.0f, 1.0f)));
  }

  FloatParam* getFrequencyParam() override {
    return fallbackFrequency_ ? fallbackFrequency_.get() : inner_->getFrequencyParam();
  }
  FloatParam* getGainParam() override { return fallbackGain_ ? fallbackGain_.get() : inner_->getGainParam(); }
  FloatParam* getQParam() override { return fallbackQ_ ? fallbackQ_.get() : inner_->getQParam(); }
  BoolParam* getEnableParam() override { return inner_->getEnableParam(); }
  EnumParam* getShapeParam() override { return inner_->getShapeParam(); }
  int qToHandleDistance(HandleRange range, value_range<float> q, float value) override {
    return inner_->qToHandleDistance(range, q, value);
  }
  float handleDistanceToQ(int distance, HandleRange range, value_range<float> q) override {
    return inner_->handleDistanceToQ(distance, range, q);
  }
  bool hasNode() override { return inner_->hasNode(); }
  void resetToDefaults() override { inner_->resetToDefaults(); }
  String getQText(float q) override { return inner_->getQText(q); }
  String getFrequencyText(float hz) override { return inner_->getFrequencyText(hz); }
  String getUndoText(float hz, float gain, float q) override { return inner_->getUndoText(hz, gain, q); }
  FilterCurveDescription getFilterDescription() override { return inner_->getFilterDescription(); }

  bool hasOwnFrequency() const { return bool(fallbackFrequency_); }
  bool hasOwnGain() const { return bool(fallbackGain_); }
  bool hasOwnQ() const { return bool(fallbackQ_); }

 private:
  FilterCurveBandController* inner_;
  std::unique_ptr<FloatParamMemory> fallbackFrequency_, fallbackGain_, fallbackQ_;
};

// Throws while the member initializers run, so the constructor body can use the controller without
// a test.
Controller::FilterCurveController* required(Controller::FilterCurveController* controller) {
  if (!controller) throw std::invalid_argument("a filter curve needs a curve controller");
  return controller;
}

template <typename T>
value_range<T> rangeOf(const Controller::SingleParam<T>* p) {
  return p->getRange();
}

// A range with equal ends turns every input into that one value, which is how the fixed fallback
// parameters stay constant.
float clampInto(float v, value_range<float> r) { return std::min(std::max(v, r.min), r.max); }

// Writes as one gesture unless one is open on the parameter.
template <typename T>
void writeValue(Controller::Param<T>* p, const T& v) {
  p->setInOneGesture(v);
}

// Within a gesture already open on the parameter, a value it holds is not
// written again: every write makes the module redo its filter design.
template <typename T>
void writeChanged(Controller::Param<T>* p, const T& v) {
  // Both conditions are needed: with no gesture open, a value equal to the held one is still
  // written.
  if (p->grabbed && p->get() == v) return;
  writeValue<T>(p, v);
}

struct Landmark {
  const char* text;
  float hz;
};
// The first and last frequencies are matched by exact comparison in layoutLandmarkLabels, so
// changing them here means changing them there as well.
constexpr Landmark kLandmarks[9] = {{"20", 20.0f},     {"100", 100.0f},   {"200", 200.0f},
                                    {"500", 500.0f},   {"1k", 1000.0f},   {"2k", 2000.0f},
                                    {"5k", 5000.0f},   {"10k", 10000.0f}, {"20k", 20000.0f}};

}  // namespace

float FilterCurvePoint::getScale() const { return 1.0f; }
FilterCurvePoint::~FilterCurvePoint() = default;

// The band wrappers come first, since the later steps that rebuild points read frequency, gain and
// Q without null tests. The controller, the scales and the band controllers stay owned by others
// and must outlive the window.
FilterCurve::FilterCurve(Frame* frame, Window* parent, const String& name,
                         Controller::FilterCurveController* controller_, FreqScale* freqScale, MagScale* magScale)
    : FilterControlCurve(frame, parent, name, freqScale, magScale, nullptr, false, nullptr),
      frequencyScale(freqScale),
      controller(required(controller_)),
      bandCount(controller_->getBandCount()),
      bandLacksFrequency(bandCount, false),
      bandLacksGain(bandCount, false),
      bandLacksQ(bandCount, false),
      groupOffsets(bandCount) {
  setUpdatesSuspended(true);
  addStyleClass("FilterCurve");
  // Takes any arguments, so one slot serves float, enum and bool parameters as well as the curve's
  // own signal. The values passed are ignored because a rebuild reads everything again.
  const auto resync = [this](auto&&...) { onBandChanged(); };
  for (unsigned b = 0; b < bandCount; ++b) {
    // The list owns the wrapper; the raw pointer is kept for the rest of this pass only to ask
    // which parameters are fallbacks.
    auto* wrapper = new NonnullFilterCurveBandController(controller->getBandController(b), b, bandCount);
    bandControllers.emplace_back(wrapper);
    if (wrapper->hasOwnFrequency()) {
      // The readout switch belongs to the whole window, so a single band without a frequency turns
      // the frequency readout off for all of them. Gain is handled the same way below, whereas a
      // missing Q leaves the readouts alone.
      readoutEnabled[XAxisReadout] = false;
      bandLacksFrequency[b] = true;
    } else {
      bandConnections.emplace_back(wrapper->getFrequencyParam()->valueChanged.connect(this, resync));
    }
    if (wrapper->hasOwnGain()) {
      readoutEnabled[YAxisReadout] = false;
      bandLacksGain[b] = true;
    } else {
      bandConnections.emplace_back(wrapper->getGainParam()->valueChanged.connect(this, resync));
    }
    if (wrapper->hasOwnQ())
      bandLacksQ[b] = true;
    else
      bandConnections.emplace_back(wrapper->getQParam()->valueChanged.connect(this, resync));
    if (EnumParam* shape = wrapper->getShapeParam())
      bandConnections.emplace_back(shape->valueChanged.connect(this, resync));
    if (BoolParam* enable = wrapper->getEnableParam())
      bandConnections.emplace_back(enable->valueChanged.connect(this, resync));
  }
  raise();
  title = new Text(frame, this, "FilterCurve Title", String(""), checked_value<unsigned int>(),
                   LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                   checked_value<String>(), true);
  title->setDynamicLayout(LayoutFactoryMade);
  setBounds(getRect().left, getRect().top, 300, 200);
  setTargetLineThickness(1);
  // No rate until the element gives one: no tables and no shading.
  FilterCurveMixin::sampleRate = 0.0f;
  updateShadingBox();

  const auto readBool = [this](const char* key) { return getProperty<bool>(key).value_or(false); };
  addStyledProperty<bool>("Draw Landmark Frequency Lines", Util::PropertyTypeName::Bool(), false);
  getPropertyChangedSignal("Draw Landmark Frequency Lines").connect(this, [this]() { onDrawLandmarkLinesChanged(); });
  addStyledProperty<int>("Landmark Frequency Lines Y Offset", Util::PropertyTypeName::Int(), 0);
  getPropertyChangedSignal("Landmark Frequency Lines Y Offset").connect(this, [this]() {
    landmarkLinesYOffset = getProperty<int>("Landmark Frequency Lines Y Offset").value_or(0);
  });
  // Read once by hand, because the handler above runs only on later changes.
  landmarkLinesYOffset = getProperty<int>("Landmark Frequency Lines Y Offset").value_or(0);
  const char* const kRulerTicks = "Draw Landmark Frequency Lines Using Frequency Ruler Tick Marks";
  addStyledProperty<bool>(kRulerTicks, Util::PropertyTypeName::Bool(), false);
  // The key is captured as a pointer, which stays valid after the constructor returns because it
  // points to a string literal.
  getPropertyChangedSignal(kRulerTicks).connect(this, [this, readBool, kRulerTicks]() {
    useRulerTickMarks = readBool(kRulerTicks);
  });
  useRulerTickMarks = readBool(kRulerTicks);

  setNumberOverlayOffsets(std::vector<Point>(bandCount, Point(0, 1)));
  // Empties the images but keeps the offsets set just before, one per band.
  for (ImagePtr& overlay : numberOverlays) overlay = ImagePtr();
  controllerConnection = controller->curveChanged.connect(this, resync);
  buildLandmarkLabels();
  onPaletteChanged();
  setDynamicLayout(LayoutFactoryMade);
}

// The signals are cut before the grabs are dropped, since ending a gesture may make a parameter
// report, and that must not start a rebuild in a window being destroyed.
FilterCurve::~FilterCurve() {
  controllerConnection.disconnect();
  rulerConnection.disconnect();
  bandConnections.clear();
  frequencyGrabs.clear();
  gainGrabs.clear();
  qGrabs.clear();
}

Controller::FilterCurveBandController* FilterCurve::getBandController(unsigned band) const {
  return band < bandControllers.size() ? bandControllers[band].get() : nullptr;
}

// ---- Points ----------------------------------------------------------------------

void FilterCurve::syncPoints() { syncPointsWithBands(); }

// A rebuild removes every point, so running it while onPointChanged is writing would replace the
// very point being edited. Changes that arrive outside such a write, from a host or another view
// for example, rebuild at once, even during a drag.
void FilterCurve::onBandChanged() {
  if (writingDepth > 0) {
    syncPending = true;
    return;
  }
  syncPointsWithBands();
}

void FilterCurve::runPendingSync() {
  if (!syncPending || writingDepth > 0) return;
  syncPending = false;
  syncPointsWithBands();
}

// The selection is remembered by band and not by index, because indexes shift when bands are
// switched. With band 1 of three off, only two points remain, and band 2 can no longer be at index
// 2. A full rebuild also settles a pending one, hence the flag is cleared first.
void FilterCurve::syncPointsWithBands() {
  syncPending = false;
  checked_value<unsigned> primaryBand;
  if (isPointIndexValid(selection)) primaryBand = getBandOfPoint(selection.get());
  std::vector<bool> wasSelected(bandCount, false);
  for (unsigned i = 0; i < getPointCount(); ++i)
    if (points[i]->selected) {
      const uint32_t b = getBandOfPoint(i);
      if (b < bandCount) wasSelected[b] = true;
    }
  removeAllPoints(false);
  for (unsigned b = 0; b < bandCount; ++b) {
    BoolParam* enable = bandControllers[b]->getEnableParam();
    // A band without an enable parameter counts as switched on.
    if (enable && !enable->get()) continue;
    std::shared_ptr<FilterCurvePoint> point = makePointForBand(b);
    // The point is kept though hidden, so the band can still be found by index, for instance when
    // its response is computed.
    if (!bandControllers[b]->hasNode()) point->visible = false;
    insertPoint(point, checked_value<unsigned>());
  }
  const checked_value<unsigned> again =
      primaryBand.valid() ? findPointIndexForBand(primaryBand.get()) : checked_value<unsigned>();
  // When the primary point comes back at the index already held, or its band is gone, no new
  // selection is made. The notification is still sent, because the point objects behind the index
  // are new.
  if (again.valid() && !(selection.valid() && selection.get() == again.get()))
    setSelectedPoint(again, false);
  else
    onSelectionChanged();
  // The other selected bands are marked after the primary is set, so that selecting it cannot undo
  // their flags. Bands that lost their point are passed over.
  for (unsigned b = 0; b < bandCount; ++b) {
    if (!wasSelected[b]) continue;
    const checked_value<unsigned> i = findPointIndexForBand(b);
    if (i.valid()) points[i.get()]->selected = true;
  }
  compositeCurveColor = getProperty<unsigned int>("Control Curve Color").value_or(0u);
  // The qualified call matters: the plain name would reach this class's override, which calls this
  // method again without end.
  FilterCurveMixin::syncPoints();
}

std::shared_ptr<FilterCurvePoint> FilterCurve::makePointForBand(unsigned band) {
  auto point = std::make_shared<FilterCurvePoint>();
  point->visible = true;
  point->numberOverlay = band;
  point->band = band;
  BandPointValues v;
  getBandPointValues(band, v);
  point->position = v.position;
  point->xHandleRange = v.xHandleRange;
  point->yHandleRange = v.yHandleRange;
  point->xHandleOffset = v.xHandleOffset;
  point->yHandleOffset = v.yHandleOffset;
  point->xHandleFixed = v.xHandleFixed;
  point->yLocked = v.yLocked;
  return point;
}

// Works out where a band's node and Q handle belong, using the scales as they are now; a resize
// therefore needs a fresh sync.
void FilterCurve::getBandPointValues(unsigned band, BandPointValues& v) {
  FilterCurveBandController* c = bandControllers[band].get();
  const float f = c->getFrequencyParam()->get();
  float g = c->getGainParam()->get();
  FloatParam* q = c->getQParam();
  checked_value<unsigned> shape;
  if (EnumParam* s = c->getShapeParam()) shape = s->get();
  v.xHandleFixed = isShapeWithoutQ(shape);
  v.yLocked = isShapeWithoutGain(shape);
  // Only the drawn position goes to 0 dB; the gain parameter keeps its value for when a shape with
  // gain returns.
  if (v.yLocked) g = 0.0f;
  // For a shape without Q, the handle range and offset keep the defaults of the struct.
  if (!v.xHandleFixed) {
    v.xHandleRange.min = kNearHandle;
    v.xHandleRange.max = kFarHandle;
    v.xHandleOffset = c->qToHandleDistance(FilterCurveBandController::HandleRange(kNearHandle, kFarHandle),
                                           q->getRange(), q->get());
  }
  // A frequency the scale cannot place puts the node at the left edge.
  const checked_value<int> x = getPixelForFrequency(f, true);
  v.position = Point(x.value_or(0), getPixelForGain(g, false));
}

// The band count serves as the answer for "no band", so callers must compare the result with
// bandCount before using it as an index.
uint32_t FilterCurve::getBandOfPoint(unsigned index) const {
  const auto p = std::dynamic_pointer_cast<FilterCurvePoint>(getPoint(index));
  return p ? p->band : bandCount;
}

checked_value<unsigned> FilterCurve::findPointIndexForBand(unsigned band) const {
  for (unsigned i = 0; i < getPointCount(); ++i)
    if (getBandOfPoint(i) == band) return i;
  return checked_value<unsigned>();
}

// The primary band comes first, followed by the rest of the group in point order. The list is a
// copy, so callers may loop over it while their writes rebuild the points.
std::vector<unsigned> FilterCurve::selectedBands() const {
  std::vector<unsigned> bands;
  if (!isPointIndexValid(selection)) return bands;
  bands.push_back(getBandOfPoint(selection.get()));
  for (unsigned i = 0; i < getPointCount(); ++i)
    if (i != selection.get() && points[i]->selected) bands.push_back(getBandOfPoint(i));
  return bands;
}

// ---- Editing ---------------------------------------------------------------------

void FilterCurve::onPointChanged(unsigned index, bool position, bool xHandle, bool yHandle) {
  const std::shared_ptr<FilterCurvePoint> point = std::dynamic_pointer_cast<FilterCurvePoint>(getPoint(index));
  if (point && point->band < bandCount) {
    const unsigned b = point->band;
    FilterCurveBandController* c = bandControllers[b].get();
    FloatParam* fp = c->getFrequencyParam();
    FloatParam* gp = c->getGainParam();
    FloatParam* qp = c->getQParam();
    // The first and last pixel columns stand for the exact ends of the frequency range, which
    // avoids rounding there. In a window 300 wide, x of 0 or less gives the minimum and x of 299
    // or more the maximum.
    const int x = point->position.x;
    float f;
    if (x <= 0)
      f = getFrequencyRange().min;
    else if (x >= getWidth() - 1)
      f = getFrequencyRange().max;
    else
      f = getFrequencyForPixel(x, false);
    float g = getGainForPixel(point->position.y, false);
    // A fixed handle has no meaningful distance to convert, so the default Q stands in.
    float q = point->xHandleFixed
                  ? qp->getDefault()
                  : c->handleDistanceToQ(point->xHandleOffset,
                                         FilterCurveBandController::HandleRange(point->xHandleRange.min,
                                                                                point->xHandleRange.max),
                                         qp->getRange());
    f = clampInto(f, fp->getRange());
    g = clampInto(g, gp->getRange());
    q = clampInto(q, qp->getRange());
    // Puts the node back where the clamped values lie, so a drag past a limit stops at it and does
    // not leave the node away from its parameter.
    point->position = Point(getPixelForFrequency(f, false).value_or(0), getPixelForGain(g, false));
    // Depth is raised before the first write and lowered after endBandWrites, so signals sent
    // while the batch closes are deferred too. The catch branch undoes both steps in the same
    // order; a depth left raised would block every later rebuild.
    ++writingDepth;
    controller->beginBandWrites();
    try {
      if (position) applyBandValues(f, g, checked_value<float>(), b);
      if (xHandle) applyBandValues(checked_value<float>(), checked_value<float>(), q, b);
    } catch (...) {
      controller->endBandWrites();
      --writingDepth;
      throw;
    }
    controller->endBandWrites();
    --writingDepth;
  }
  (void)yHandle;
  FilterControlCurve::onPointChanged(index, position, xHandle, yHandle);
}

// An empty value means "leave as it is". Bands that lack a parameter are skipped, which keeps the
// promise that the fallbacks are never written.
void FilterCurve::applyBandValues(checked_value<float> frequency, checked_value<float> gain, checked_value<float> q,
                                  unsigned band) {
  FilterCurveBandController* c = bandControllers[band].get();
  if (frequency.valid() && !bandLacksFrequency[band]) writeChanged<float>(c->getFrequencyParam(), frequency.get());
  if (gain.valid() && !bandLacksGain[band]) writeChanged<float>(c->getGainParam(), gain.get());
  if (q.valid() && !bandLacksQ[band]) writeChanged<float>(c->getQParam(), q.get());
}

void FilterCurve::onDragBegin(int kind) {
  if (!isPointIndexValid(selection)) return;
  const unsigned s = selection.get();
  const Point origin = points[s]->position;
  // Offsets are stored by point index and measured from the primary node. With the primary at
  // (100, 50) and another selected node at (130, 40), the offset is (30, -10). Unselected points
  // and the primary itself get an empty one.
  for (unsigned i = 0; i < groupOffsets.size(); ++i) {
    if (i != s && i < getPointCount() && points[i]->selected)
      groupOffsets[i] = points[i]->position - origin;
    else
      groupOffsets[i] = checked_value<Point>();
  }
  using Handle = Controller::GrabbedParamHandle<float>;
  // Holding the parameters for the whole drag makes all its moves one gesture, and it lets
  // writeChanged drop repeated values. A node drag holds frequency and gain, a side handle only Q.
  for (unsigned b : selectedBands()) {
    if (b >= bandCount) continue;
    FilterCurveBandController* c = bandControllers[b].get();
    if (kind == DragNode) {
      frequencyGrabs.push_back(Handle::create(c->getFrequencyParam()));
      gainGrabs.push_back(Handle::create(c->getGainParam()));
    } else if (kind == DragLeftHandle || kind == DragRightHandle) {
      qGrabs.push_back(Handle::create(c->getQParam()));
    }
  }
}

void FilterCurve::onDragEnd(int kind) {
  // Released even when the primary went away during the drag (its band was
  // switched off): a handle kept would hold the gesture open.
  for (checked_value<Point>& o : groupOffsets) o = checked_value<Point>();
  if (kind == DragNode) {
    frequencyGrabs.clear();
    gainGrabs.clear();
  } else if (kind == DragLeftHandle || kind == DragRightHandle) {
    qGrabs.clear();
  }
  // Comes after the release, so the rebuild put off by the drag's own writes sees finished
  // gestures.
  runPendingSync();
}

checked_value<Point> FilterCurve::getGroupOffset(unsigned index) {
  return index < groupOffsets.size() ? groupOffsets[index] : checked_value<Point>();
}

// Resets the whole group but commits once, so one undo text, taken from the primary band, covers
// all of it.
void FilterCurve::onNodeDoubleClicked() {
  if (!isPointIndexValid(selection)) return;
  for (unsigned b : selectedBands())
    if (b < bandCount) bandControllers[b]->resetToDefaults();
  syncPointsWithBands();
  commitEdit();
}

void FilterCurve::onHandleDoubleClicked(bool yHandle) {
  // The vertical handle has no band parameter behind it, so there is nothing to reset.
  if (yHandle || !isPointIndexValid(selection)) return;
  for (unsigned b : selectedBands())
    if (b < bandCount && !bandLacksQ[b]) {
      FloatParam* q = bandControllers[b]->getQParam();
      writeValue<float>(q, q->getDefault());
    }
  syncPointsWithBands();
  commitEdit();
}

bool FilterCurve::onKeyDown(int key, unsigned modifiers) {
  // Alt with up or down steps the shape of the primary band only. Other keys, and bands without a
  // shape parameter, go on to the base class.
  if ((key == kKeyUp || key == kKeyDown) && isAltKeyDown() && isPointIndexValid(selection)) {
    const uint32_t b = getBandOfPoint(selection.get());
    EnumParam* shape = b < bandCount ? bandControllers[b]->getShapeParam() : nullptr;
    if (shape) {
      const value_range<unsigned> r = shape->getRange();
      const unsigned count = r.max - r.min + 1;
      const unsigned current = shape->get();
      // Wraps at both ends, counting from a range minimum of 0. For shapes 0 to 4, up from 4 gives
      // 5 % 5 = 0, and down from 0 gives 4 % 5 = 4.
      const unsigned next = key == kKeyUp ? (current + 1) % count : (current + r.max - r.min) % count;
      writeValue<unsigned>(shape, next);
      commitEdit();
      return true;
    }
  }
  return FilterControlCurve::onKeyDown(key, modifiers);
}

void FilterCurve::commitEdit() {
  // Must come first: the selection is then looked up among points that match the parameters.
  runPendingSync();
  if (!isPointIndexValid(selection)) return;
  const uint32_t b = getBandOfPoint(selection.get());
  if (b >= bandCount) return;
  FilterCurveBandController* c = bandControllers[b].get();
  const float f = c->getFrequencyParam()->get();
  const float g = c->getGainParam()->get();
  FloatParam* qp = c->getQParam();
  EnumParam* shape = c->getShapeParam();
  const checked_value<unsigned> shapeValue = shape ? checked_value<unsigned>(shape->get()) : checked_value<unsigned>();
  const float qDisplay = getUndoQ(shapeValue, qp->get(), qp->getRange());
  String text = c->getUndoText(f, g, qDisplay);
  // A text from the controller wins. Otherwise one is built, such as "Band 1: [1000 / -3.0 /
  // 1.00]" for a nameless shape at 1000 Hz and -3 dB with a Q shown as 1.
  if (text.IsEmpty()) {
    String shapePart;
    // A shape without a name leaves no empty field.
    if (shape) shapePart = getShapeName(shapeValue);
    if (!shapePart.IsEmpty()) shapePart += String(" / ");
    text = String("Band %1: [%2%3 / %4 / %5]")
               .Arg(int(b + 1))
               .Arg(shapePart)
               .Arg(String::Number(double(f), 0, 'f'))
               .Arg(String::Number(double(g), 1, 'f'))
               .Arg(String::Number(double(qDisplay), 2, 'f'));
  }
  const String prefix = getProperty<String>("UndoPrefix").value_or(String(""));
  // Trimming removes the joining space when the prefix is empty.
  getUndoStepSignal()((prefix + String(" ") + text).Trimmed());
}

// ---- Texts -----------------------------------------------------------------------

String FilterCurve::getFrequencyReadoutText(unsigned index) {
  const uint32_t b = getBandOfPoint(index);
  if (b >= bandCount) return String();
  FilterCurveBandController* c = bandControllers[b].get();
  const float f = c->getFrequencyParam()->get();
  const String own = c->getFrequencyText(f);
  if (!own.IsEmpty()) return own;
  // Cuts three decimals down to a nearly constant width: 50 gives "50.000", 1000 gives "1000.0"
  // and 12345.678 gives "12345". The shorter limit from 10000 up keeps the text from ending in a
  // bare point.
  return String("%1 Hz").Arg(String::Number(double(f), 3, 'f').Left(f >= 10000.0f ? 5u : 6u));
}

String FilterCurve::getGainReadoutText(unsigned index) {
  const uint32_t b = getBandOfPoint(index);
  if (b >= bandCount) return String();
  return String("%1 dB").Arg(String::Number(double(bandControllers[b]->getGainParam()->get()), 1, 'f'));
}

void FilterCurve::updateSelectedReadout() {
  if (!isPointIndexValid(selection)) return;
  const uint32_t b = getBandOfPoint(selection.get());
  if (b >= bandCount) return;
  FilterCurveBandController* c = bandControllers[b].get();
  setReadoutText(XHandleReadout, c->getQText(c->getQParam()->get()));
}

String FilterCurve::getShapeName(checked_value<unsigned>) { return String(); }

// Maps the parameter range linearly onto 1 to 24 for display: q of 0.5 in a range of 0 to 1 gives
// 1 + 23 * 0.5 = 12.5. Equal ends, as in the Q fallback, would divide by zero and give 1 instead.
float FilterCurve::getUndoQ(checked_value<unsigned>, float q, value_range<float> range) {
  return range.min == range.max ? 1.0f : 1.0f + 23.0f * (q - range.min) / (range.max - range.min);
}
bool FilterCurve::isShapeWithoutQ(checked_value<unsigned>) { return false; }
bool FilterCurve::isShapeWithoutGain(checked_value<unsigned>) { return false; }

void FilterCurve::setUndoPrefix(const String& prefix) {
  const checked_value<String> held = getProperty<String>("UndoPrefix");
  // Setting the same prefix again is dropped, so it causes no property change.
  if (held.valid() && held.get() == prefix) return;
  setProperty<String>("UndoPrefix", prefix);
}

void FilterCurve::setTitle(const String& text) { title->setText(text); }

void FilterCurve::setFrequencyRuler(FreqRuler* ruler) {
  // The old ruler's connection goes first; otherwise its destruction would later clear the pointer
  // to the new ruler.
  rulerConnection.disconnect();
  frequencyRuler = ruler;
  if (ruler) rulerConnection = ruler->getDestroyingSignal().connect(this, [this]() { frequencyRuler = nullptr; });
}

// ---- Responses -------------------------------------------------------------------

void FilterCurve::computeBandResponse(unsigned index, std::vector<float>& dB) {
  const uint32_t b = getBandOfPoint(index);
  if (b >= bandCount) return;
  FilterCurveDescription d = bandControllers[b]->getFilterDescription();
  // Resized before the reference below is taken, as growing the vector would leave that reference
  // dangling.
  if (keptResponses.size() < bandCount) keptResponses.resize(bandCount);
  KeptResponse& kept = keptResponses[b];
  const bool fir = d.mode == FilterCurveDescription::FIR;
  // The kept curve holds only while the rate, column frequencies, length, mode and filter data all
  // match. Anything new that affects the response has to join this test, or stale curves are
  // shown.
  const bool same = kept.rate == sampleRate && kept.columns == columnFrequencies &&
                    kept.description.mode == d.mode && kept.dB.size() == dB.size() &&
                    (fir ? kept.description.firTaps == d.firTaps
                         : kept.description.iir.coefficients == d.iir.coefficients);
  if (!same) {
    // Evaluated from zero, so adding it gives what the sums into a zeroed
    // vector give.
    kept.dB.assign(dB.size(), 0.0f);
    if (fir)
      addFirResponse(d.firTaps, kept.dB);
    else
      addSectionsResponse(d.iir.coefficients, kept.dB);
    // The description is moved from only here, after its taps or coefficients have been used.
    kept.description = std::move(d);
    kept.columns = columnFrequencies;
    kept.rate = sampleRate;
    ++bandResponseBuilds;
  }
  for (std::size_t k = 0; k < dB.size(); ++k) dB[k] += kept.dB[k];
}

void FilterCurve::computeCurveResponse(std::vector<float>& dB) {
  // In the combined mode both parts are added to the same vector; adding decibels equals
  // multiplying the two magnitudes.
  const FilterCurveDescription d = controller->getCurveDescription();
  if (d.mode == FilterCurveDescription::IIR || d.mode == FilterCurveDescription::Both)
    addSectionsResponse(d.iir.coefficients, dB);
  if (d.mode == FilterCurveDescription::FIR || d.mode == FilterCurveDescription::Both) addFirResponse(d.firTaps, dB);
}

// ---- Landmarks, layout, painting ---------------------------------------------------

void FilterCurve::buildLandmarkLabels() {
  for (const Landmark& m : kLandmarks) {
    const String text(m.text);
    Text* label = createPlacedText(getFrame(), this, String("%1 Marker").Arg(text), text);
    landmarkLabels.push_back(LandmarkLabel{label, m.hz});
  }
}

void FilterCurve::layoutLandmarkLabels() {
  for (const LandmarkLabel& l : landmarkLabels) {
    const int w = l.label->getWidth();
    const int x = frequencyScale->getPixelForFreq(0, true, double(l.frequency)).value_or(0);
    int left;
    // Labels are centred on their line except at the ends, where half the text would fall outside.
    // In a window 300 wide, a 20 pixel label for 20 kHz starts at 279, while one whose line is at
    // 150 starts at 140.
    if (l.frequency == 20.0f)
      left = 0;
    else if (l.frequency == 20000.0f)
      left = (getWidth() - 1) - w;
    else
      left = x - w / 2;
    l.label->setBounds(left, 0, w, l.label->getHeight());
    l.label->setProperty<unsigned int>("Color", kLandmarkColor);
  }
}

void FilterCurve::onDrawLandmarkLinesChanged() {
  drawLandmarkLines = getProperty<bool>("Draw Landmark Frequency Lines").value_or(false);
  if (drawLandmarkLines && landmarkLabels.empty()) {
    buildLandmarkLabels();
    return;
  }
  for (const LandmarkLabel& l : landmarkLabels) {
    if (drawLandmarkLines)
      l.label->show();
    else
      l.label->hide();
  }
}

void FilterCurve::draw(DrawContext& dc) {
  // The lines are drawn before the base class paints, so curves and nodes lie on top of them.
  if (drawLandmarkLines) {
    std::vector<int> xs;
    if (useRulerTickMarks) {
      if (frequencyRuler)
        xs = frequencyRuler->getMajorTicks();
      else
        useRulerTickMarks = false;
    } else {
      for (const Landmark& m : kLandmarks)
        xs.push_back(frequencyScale->getPixelForFreq(0, true, double(m.hz)).value_or(0));
    }
    for (int x : xs) dc.drawLine(Point(x, landmarkLinesYOffset), Point(x, getHeight()), kLandmarkColor, 0, 100);
    if (!landmarkLabelsHidden) {
      for (const LandmarkLabel& l : landmarkLabels) l.label->hide();
      landmarkLabelsHidden = true;
    }
  }
  FilterControlCurve::draw(dc);
}

void FilterCurve::layoutChildren() {
  FilterControlCurve::layoutChildren();
  // Precedes the sync below, which asks the scale for pixel positions. It also runs when the size
  // is unchanged, since the early return comes later.
  frequencyScale->setLength(getWidth());
  const std::pair<int32_t, int32_t> size(getWidth(), getHeight());
  // Layout passes that keep the size stop here, which spares a rebuild of all points; a real
  // change moves every node.
  if (laidOutSize.valid() && laidOutSize.get() == size) return;
  laidOutSize = size;
  if (drawLandmarkLines) layoutLandmarkLabels();
  syncPointsWithBands();
}

void FilterCurve::onPaletteChanged() {
  if (title) title->setProperty<unsigned int>("Color", 0xffccccccu);
}

bool FilterCurve::showsTargetLines() { return false; }

}  // namespace UI
