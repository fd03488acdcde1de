/*
 * Paints an equalizer's bands as nodes, filled response curves and Q handles over a frequency and
 * magnitude plot, and turns mouse input into parameter changes and undo steps. The constructor
 * registers style properties and mirrors many of them into fields through change handlers;
 * OnLayoutLoaded then loads images, reads the curve colours and builds the switches for the three
 * phase and delay curves. Points and bands have separate indexes, so code that starts from a point
 * goes through getBandOfPoint before it asks for a band's controller. Setters mark the curves
 * dirty, and painting calls recomputeCurves before it uses the rows. Mouse handlers first ask
 * whether the position lies in an inactive margin, then leave the dragging to FilterCurve and
 * correct the readouts afterwards.
 */
#include "ui/views/curves/EQCurve.h"

#include <algorithm>
#include <cmath>

#include "TsBase/Util/Clock.h"
#include "TsBase/Util/PropertyTypes.h"
#include "dsp/modules/AltSoloController.h"
#include "dsp/modules/CurveControllers.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/WindowFactory.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/views/curves/CurveScales.h"
#include "ui/views/curves/EQShapeMenu.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/PixmapButton.h"

namespace UI {

namespace {

const char* const kUseDynamicNodes = "Use Dynamic Mode Nodes (Special nodes for express/compress modes)";
const char* const kDividerColor = "Phase Widget Divider Line Color";
// The caption is also part of a window name: index 0 gives "Phase Delay On Off Button", the name
// getExtraCurveButton searches for. This array and kExtraColorProperties share one index, so their
// order has to stay the same.
const char* const kExtraCaptions[3] = {"Phase Delay", "Phase Response", "Group Delay"};
const char* const kExtraColorProperties[3] = {"Phase Delay Curve Color", "Phase Response Curve Color",
                                              "Phase GroupDelay Curve Color"};

// Narrowed to 32 bits, so the number means something only in relation to another stamp taken the
// same way, as with altSoloStamp and the double-click time.
int32_t nowMs() { return static_cast<int32_t>(Util::GetTimeMs()); }

// A null parameter makes this a no-op, so the alt solo setters can pass on whatever the controller
// returns without testing it first.
template <typename T>
void writeParam(Controller::SingleParam<T>* p, const T& value) {
  if (p) p->setInOneGesture(value);
}

// Callers pass a one-based number: loadNodeImages counts from 1 and drawHandles adds 1 to its
// zero-based band.
String withBand(const String& pattern, unsigned bandNumber) { return String(pattern).Arg(bandNumber); }

}  // namespace

EQCurve::EQCurve(Frame* frame, Window* parent, const String& name, Controller::EQCurveController* curveController_,
                 Controller::AltSoloController* altSoloController_, EQShapeMenuDelegate* delegate,
                 EQCurveOptions::CurveScales scales, EQCurveOptions::DrawOptions drawOptions_,
                 EQCurveOptions::AssetOptions assets_)
    : FilterCurve(frame, parent, name, curveController_, scales.freqScale, scales.magScale),
      curveController(curveController_),
      altSoloController(altSoloController_),
      drawOptions(std::move(drawOptions_)),
      assets(std::move(assets_)),
      extraCurveColors(3, 0u) {
  addStyleClass("EQCurve");
  // Needs curveController and assets, which the initializer list has set. The dynamic-node
  // property is registered further down, so its change handler and OnLayoutLoaded run this again.
  loadNodeImages();

  // The handlers capture this, so their connections are collected in one list that the destructor
  // empties first.
  const auto onChange = [this](const char* key, auto handler) {
    connections.emplace_back(getPropertyChangedSignal(key).connect(this, handler));
  };
  // Registers a property and mirrors it into a member, so painting need not look it up by name.
  // The handler keeps the key pointer and a reference to the field, so both must outlive this
  // call: pass a string literal or constant and a member, never a local.
  const auto cacheBool = [this, onChange](const char* key, bool def, bool& field) {
    addStyledProperty<bool>(key, Util::PropertyTypeName::Bool(), def);
    onChange(key, [this, key, &field]() { field = readBool(key); });
    // The handler covers later changes; this read gives the field its first value.
    field = readBool(key);
  };
  const auto cacheUInt = [this, onChange](const char* key, unsigned def, uint32_t& field) {
    addStyledProperty<unsigned int>(key, Util::PropertyTypeName::UInt(), def);
    onChange(key, [this, key, &field]() { field = readUInt(key); });
    field = readUInt(key);
  };
  const auto color = [this](const char* key, unsigned def) {
    addStyledProperty<unsigned int>(key, Util::PropertyTypeName::Color(), def);
  };
  // Registered without a mirror field: such values are looked up by name where they are used, as
  // readoutLayout does for the Q offsets.
  const auto plainUInt = [this](const char* key, unsigned def) {
    addStyledProperty<unsigned int>(key, Util::PropertyTypeName::UInt(), def);
  };
  const auto plainBool = [this](const char* key, bool def) {
    addStyledProperty<bool>(key, Util::PropertyTypeName::Bool(), def);
  };
  // An empty name or an image that fails to load leaves the field as it was, so a handle keeps its
  // previous image instead of losing it.
  const auto handleImage = [this, onChange](const char* key, std::shared_ptr<DIBits>& field) {
    addStyledProperty<String>(key, Util::PropertyTypeName::Image(), String(""));
    auto load = [this, key, &field]() {
      const String imageName = getProperty<String>(key).value_or(String());
      if (imageName.IsEmpty()) return;
      if (std::shared_ptr<DIBits> image = loadEmbeddedImage(imageName)) field = image;
    };
    onChange(key, load);
    load();
  };

  color("Composite Curve Color", 0xff000000u);
  color("Phase Response Curve Color", 0xff000000u);
  color("Phase Delay Curve Color", 0xff000000u);
  color("Phase GroupDelay Curve Color", 0xff000000u);
  cacheBool("Draw Curve Fills", true, drawCurveFills);
  // The caching helpers above handle bool and unsigned only, so this float spells out the same
  // three steps: register, follow changes, read once.
  addStyledProperty<float>("Point Curve Thickness", Util::PropertyTypeName::Float(), 1.0f);
  onChange("Point Curve Thickness",
           [this]() { pointCurveThickness = getProperty<float>("Point Curve Thickness").value_or(0.0f); });
  pointCurveThickness = getProperty<float>("Point Curve Thickness").value_or(0.0f);
  cacheUInt("Curve Fill Alpha", 50, curveFillAlpha);
  cacheUInt("Frequency Readout X Offset", 8, frequencyReadoutXOffset);
  cacheUInt("Gain Readout X Offset", 10, gainReadoutXOffset);
  cacheUInt("Readout Y Offset", 25, readoutYOffset);
  plainUInt("Q Readout Offset From Top", 8);
  plainUInt("Q Readout Offset From Bottom", 15);
  plainUInt("Q Readout X Offset", 4);
  cacheBool("Use Alternate Curve Alpha", false, useAlternateCurveAlpha);
  cacheUInt("Alternate Curve Alpha", 255, alternateCurveAlpha);
  handleImage("Q Right Handle Image", qHandles.right);
  handleImage("Q Right Handle Background Image", qHandles.rightBackground);
  handleImage("Q Left Handle Image", qHandles.left);
  handleImage("Q Left Handle Background Image", qHandles.leftBackground);
  cacheBool("Draw Node Handles", true, drawNodeHandles);
  setProperty<bool>("Draw Number Overlays", false);
  setProperty<bool>("Draw Node Fill Only", true);
  cacheBool("Draw Phase Curve Enable/Disable Buttons", false, drawPhaseButtons);
  // The top byte is zero because the line calls pass their opacity separately. Where an opaque
  // colour is needed, makeExtraCurveButtons ORs in 0xff000000, which turns this default into
  // 0xff52585d.
  color(kDividerColor, 0x0052585du);
  color("Alt Solo Gain/Freq Readout Color", 0xffc5c5c5u);
  const auto applyAltSoloColor = [this]() {
    const unsigned c = getProperty<unsigned int>("Alt Solo Gain/Freq Readout Color").value_or(0u);
    for (Text* t : {altSoloFreqText, altSoloGainText})
      if (t) t->setProperty<unsigned int>("Color", c);
  };
  onChange("Alt Solo Gain/Freq Readout Color", applyAltSoloColor);
  applyAltSoloColor();
  plainBool("Set Default Node Shape For New Node On Double Click", true);
  plainBool("Should Show EQ Shape Menu on Node Right Click", true);
  plainBool("Should Show Options Menu on Curve Background Right Click", true);
  plainBool(kUseDynamicNodes, false);
  // Switching the setting off leaves the mode connections in place; prepareDrawPoint tests the
  // property itself and then ignores the modes. The images are reloaded either way, because the
  // compress and expand sets are filled only while the setting is on.
  onChange(kUseDynamicNodes, [this]() {
    connectDynamicsModeControllers(useDynamicModeNodes());
    loadNodeImages();
  });

  delayScale = scales.delayScale;
  phaseScale = scales.phaseScale;
  setNumberOverlayOffsets(EQCurveRules::numberOverlayOffsets(curveController->getBandCount()));
  raise();
  extraCurveVisible.assign(ExtraCurveCount, false);

  shapeMenu = new EQShapeMenu(frame, nullptr, "EQ Curve Shape Menu", delegate);
  connections.emplace_back(
      shapeMenu->getShapeChosenSignal().connect(this, [this](unsigned shape) { onShapeMenuChoice(shape); }));

  showCurves = true;
  setTargetLineThickness(0);

  // Note labels depend on both the musical-units switch and the visible frequency range, so either
  // change rebuilds them. Both sources may be absent.
  if (Controller::BoolParam* notes = curveController->getMusicalUnitsParam())
    connections.emplace_back(notes->valueChanged.connect(this, [this](bool) { rebuildNoteLabels(); }));
  if (frequencyScale)
    connections.emplace_back(frequencyScale->changed.connect(this, [this]() { rebuildNoteLabels(); }));
  rebuildNoteLabels();

  // The argument is ignored, so alt solo going on and going off both renew the stamp.
  // onMouseLeftDoubleClick uses it to tell whether alt solo was used a moment ago.
  connections.emplace_back(altSoloSignal.connect(this, [this](bool) { altSoloStamp = nowMs(); }));
  // An invalid index, meaning nothing is selected, is not passed on as a band selection.
  connections.emplace_back(selectionSignal.connect(this, [this](checked_value<unsigned> index) {
    if (isPointIndexValid(index)) bandSelectedSignal();
  }));

  setDynamicLayout(LayoutFactoryMade);
  onPaletteChanged();
}

// Connections go first so that no handler runs on a half-destroyed object. The note labels are
// child windows owned by noteLabels, and are released here while their parent still exists.
EQCurve::~EQCurve() {
  connections.clear();
  noteLabels.clear();
  // A top-level window of the frame: it goes with the curve.
  delete shapeMenu;
  shapeMenu = nullptr;
}

// ---- Properties -----------------------------------------------------------------------

bool EQCurve::readBool(const char* key) const { return getProperty<bool>(key).value_or(false); }
// If the lookup yields nothing the result is 0, not the default given at registration.
unsigned EQCurve::readUInt(const char* key) const { return getProperty<unsigned int>(key).value_or(0u); }
unsigned EQCurve::dividerColor() const { return readUInt(kDividerColor); }
bool EQCurve::useDynamicModeNodes() { return readBool(kUseDynamicNodes); }

// The colours are a snapshot: no change handler is connected for them here, so a later change
// shows up after the next call. makeExtraCurveButtons copies them into the captions, so this has
// to run before it.
void EQCurve::readExtraCurveColors() {
  extraCurveColors.assign(3, 0u);
  for (unsigned i = 0; i < 3; ++i) extraCurveColors[i] = readUInt(kExtraColorProperties[i]);
}

// An index past the list gives opaque black.
unsigned int EQCurve::getExtraCurveColor(unsigned index) {
  return index < extraCurveColors.size() ? extraCurveColors[index] : 0xff000000u;
}

// ---- Panel operations -----------------------------------------------------------------

bool EQCurve::isExtraCurveOn(unsigned index) const {
  return index < extraCurveVisible.size() && extraCurveVisible[index];
}

// No repaint here; the next paint computes a curve switched on.
void EQCurve::setExtraCurveOn(unsigned index, bool on) {
  if (index >= extraCurveVisible.size()) return;
  extraCurveVisible[index] = on;
  curvesDirty = true;
}

// Like setExtraCurveOn, this neither repaints nor emits extraCurvesChangedSignal; a click on a
// switch does both.
void EQCurve::setAllExtraCurves(bool on) {
  extraCurveVisible.assign(ExtraCurveCount, on);
  curvesDirty = true;
}

// Only the node images are cached from the options. The band colour name is read from assets at
// each handle paint and needs no reload.
void EQCurve::setAssetOptions(EQCurveOptions::AssetOptions options) {
  assets = std::move(options);
  loadNodeImages();
}

// Gives null for an index out of range, a switch that was not created, or a child of that name of
// another type, so callers test the result.
OnOffButton* EQCurve::getExtraCurveButton(unsigned index) const {
  if (index >= ExtraCurveCount) return nullptr;
  return dynamic_cast<OnOffButton*>(findChild(String("%1 On Off Button").Arg(String(kExtraCaptions[index]))));
}

// ---- Node images and dynamic modes --------------------------------------------------------

void EQCurve::loadNodeImages() {
  bandNodeImages.clear();
  compressNodeImages.clear();
  expandNodeImages.clear();
  bool dynamicImages = useDynamicModeNodes();
  const unsigned count = curveController->getBandCount();
  // Bands are numbered from 1 in image names but stored from 0: band 1 lands in entry 0. A pair is
  // appended whatever the loader returns, which keeps entry and band in step even when an image is
  // missing.
  for (unsigned b = 1; b <= count; ++b) {
    bandNodeImages.emplace_back(loadEmbeddedImage(withBand(assets.nodeImage, b)),
                                loadEmbeddedImage(withBand(assets.selectedNodeImage, b)));
    if (!dynamicImages) continue;
    const String names[4] = {withBand(assets.compressNodeImage, b), withBand(assets.compressSelectedNodeImage, b),
                             withBand(assets.expandNodeImage, b), withBand(assets.expandSelectedNodeImage, b)};
    // The first band with an empty name ends the dynamic sets for all later bands too. If that
    // were band 3, both sets would hold two entries, while bandNodeImages still gets one for each
    // band. The two sets therefore have equal length and no gaps.
    if (names[0].IsEmpty() || names[1].IsEmpty() || names[2].IsEmpty() || names[3].IsEmpty()) {
      dynamicImages = false;
      continue;
    }
    compressNodeImages.emplace_back(loadEmbeddedImage(names[0]), loadEmbeddedImage(names[1]));
    expandNodeImages.emplace_back(loadEmbeddedImage(names[2]), loadEmbeddedImage(names[3]));
  }
}

// Passing false does nothing and does not disconnect. Once connected, the callback repaints so
// that prepareDrawPoint can pick the images for the new mode.
void EQCurve::connectDynamicsModeControllers(bool on) {
  if (!on) return;
  dynamicModes.connect(*curveController, [this]() { invalidate(); });
}

// Picks the images for one node just before it is painted. The argument is a point index, while
// the image tables are indexed by band. Mode 2 selects the expand set and mode 1 the compress set;
// any other mode keeps the ordinary one.
void EQCurve::prepareDrawPoint(unsigned index) {
  if (index >= getPointCount()) return;
  const unsigned band = getBandOfPoint(index);
  const std::vector<ImagePair>* images = &bandNodeImages;
  if (useDynamicModeNodes()) {
    const int32_t mode = dynamicModes.getMode(band);
    if (mode == 2)
      images = &expandNodeImages;
    else if (mode == 1)
      images = &compressNodeImages;
  }
  // The compress and expand sets can be shorter than the band count, so the size of the chosen
  // table is tested, not the number of bands.
  if (band >= images->size()) return;
  // loadNodeImages stores the plain image first and the selected one second. The alternate slots
  // lie six after the regular ones: 1 and 7 take the selected image, 4 and 10 the plain one.
  const ImagePair& pair = (*images)[band];
  // Fill images of the selected, unselected and the two alternate sets.
  nodeImages[1] = pair.second;
  nodeImages[7] = pair.second;
  nodeImages[4] = pair.first;
  nodeImages[10] = pair.first;
}

// ---- Shapes, colours, handles ---------------------------------------------------------------

String EQCurve::getShapeName(checked_value<unsigned> shape) {
  return shape.valid() ? curveController->getShapeAbbreviation(shape.get()) : String();
}

float EQCurve::getUndoQ(checked_value<unsigned> shape, float q, value_range<float> range) {
  // A band's Q parameter is already in the units its page shows for the
  // shape: converting it again would name another value.
  return std::isfinite(q) ? q : FilterCurve::getUndoQ(shape, q, range);
}

bool EQCurve::isShapeWithoutQ(checked_value<unsigned> shape) {
  return shape.valid() && curveController->shapeHasNoQ(shape.get());
}

bool EQCurve::isShapeWithoutGain(checked_value<unsigned> shape) {
  return shape.valid() && curveController->shapeHasNoGain(shape.get());
}

// Falls back to the base colour twice: when the options name no colour for the band, and when the
// palette does not know the name.
unsigned int EQCurve::getBandColor(unsigned index) {
  const checked_value<String> name = EQCurveRules::bandColorName(drawOptions.bandColorNames, getBandOfPoint(index));
  if (!name.valid()) return FilterControlCurve::getBandColor(index);
  const checked_value<unsigned int> c = getPaletteColor(name.get());
  return c.valid() ? c.get() : FilterControlCurve::getBandColor(index);
}

// Only horizontal handle steps depend on the band's shape. The vertical axis, an index out of
// range and a band without a shape parameter all use the neutral factor 1.
float EQCurve::getHandleStepScale(unsigned index, bool yAxis) {
  if (yAxis || index >= getPointCount()) return 1.0f;
  Controller::EnumParam* shape = getBandController(getBandOfPoint(index))->getShapeParam();
  return shape ? curveController->getQStepFactor(shape->get()) : 1.0f;
}

// Rect takes left, right, top, bottom with inclusive edges, so right and bottom at -1 make a
// rectangle that holds no point. The range test relies on the handle values from UpperHandle to
// RightHandle being consecutive. Without an upper image its size is taken as 14 by 14.
Rect EQCurve::getHandleRect(int handle) {
  const ControlPoint* p = primary();
  if (!p || handle < UpperHandle || handle > RightHandle) return Rect(0, -1, 0, -1);
  const Size upper = upperHandleImage ? Size(upperHandleImage->getWidth(), upperHandleImage->getHeight()) : Size(14, 14);
  return EQCurveRules::handleRect(handle, p->position, p->xHandleOffset, p->yHandleOffset, upper,
                                  EQCurveRules::xHandleSize(qHandles.left.get()));
}

// Draws nothing unless a primary point exists, handles are switched on, their images can be drawn
// and the point has a valid horizontal range. Shapes without Q are left out as well, since these
// handles edit Q. A non-null primary() is taken to mean that selection holds a valid index.
void EQCurve::drawHandles(DrawContext& dc, const Point& position, bool) {
  const ControlPoint* p = primary();
  if (!p || !drawNodeHandles || !qHandles.canDraw() || !p->xHandleRange.isValid()) return;
  const unsigned band = getBandOfPoint(selection.get());
  Controller::EnumParam* shape = getBandController(band)->getShapeParam();
  if (shape && curveController->shapeHasNoQ(shape->get())) return;
  const unsigned color = getPaletteColor(withBand(assets.bandColorName, band + 1)).value_or(0u);
  qHandles.draw(dc, color, position, p->xHandleOffset, p->position.x, handleAlpha);
}

// ---- Readouts ----------------------------------------------------------------------------------

EQCurveRules::ReadoutLayout EQCurve::readoutLayout() const {
  // Mixes two sources: the sizes and mirrored fields are at hand, while the three Q offsets are
  // looked up by name on each call, so a changed property takes effect at the next placement.
  EQCurveRules::ReadoutLayout l;
  l.width = getWidth();
  l.height = getHeight();
  l.yOffset = int(readoutYOffset);
  l.frequencyXOffset = int(frequencyReadoutXOffset);
  l.gainXOffset = int(gainReadoutXOffset);
  l.qOffsetFromTop = int(readUInt("Q Readout Offset From Top"));
  l.qOffsetFromBottom = int(readUInt("Q Readout Offset From Bottom"));
  l.qXOffset = int(readUInt("Q Readout X Offset"));
  return l;
}

// The frequency and gain readouts are placed as a pair, so each position needs its own width and
// the other's. An unknown readout index counts as width 0, but the two axis readouts themselves
// must already exist.
Point EQCurve::getXAxisReadoutPosition(const Point& position, unsigned readout) {
  const int own = readout < readouts.size() ? readouts[readout]->getWidth() : 0;
  return EQCurveRules::frequencyReadoutPosition(position, own, readouts[YAxisReadout]->getWidth(), readoutLayout());
}

Point EQCurve::getYAxisReadoutPosition(const Point& position, unsigned readout) {
  const int own = readout < readouts.size() ? readouts[readout]->getWidth() : 0;
  return EQCurveRules::gainReadoutPosition(position, own, readouts[XAxisReadout]->getWidth(), readoutLayout());
}

Point EQCurve::getHandleReadoutPosition(const Point& position, unsigned) {
  return EQCurveRules::qReadoutPosition(position, readoutLayout());
}

// ---- Alt solo ----------------------------------------------------------------------------------

void EQCurve::setAltSolo(bool active, checked_value<float> frequency, checked_value<float> gainDb) {
  // While the EQ is bypassed alt solo cannot be switched on: a request with active true writes
  // false. Frequency and gain are optional and are written whenever they are given, even if the
  // activation was refused.
  if (!altSoloController) return;
  Controller::BoolParam* bypass = curveController->getBypassParam();
  const bool bypassed = bypass && bypass->get();
  writeParam(altSoloController->getActiveParam(), active && !bypassed);
  if (frequency.valid()) writeParam(altSoloController->getFreqParam(), frequency.get());
  if (gainDb.valid()) writeParam(altSoloController->getGainParam(), gainDb.get());
}

float EQCurve::getAltSoloFreq() {
  Controller::FloatParam* p = altSoloController ? altSoloController->getFreqParam() : nullptr;
  return p ? p->get() : 0.0f;
}

float EQCurve::getAltSoloQ() {
  Controller::FloatParam* p = altSoloController ? altSoloController->getQParam() : nullptr;
  return p ? p->get() : 0.0f;
}

void EQCurve::setAltSoloQ(float q) {
  if (altSoloController) writeParam(altSoloController->getQParam(), q);
}

// Without a Q parameter the range collapses to 0..0, matching the 0 that getAltSoloQ returns then.
value_range<float> EQCurve::getAltSoloQRange() {
  Controller::FloatParam* p = altSoloController ? altSoloController->getQParam() : nullptr;
  return p ? p->getRange() : value_range<float>(0.0f, 0.0f);
}

void EQCurve::computeAltSoloCurve(std::vector<float>& dB) {
  // Without a controller the values stay untouched. Otherwise a single section of six coefficients
  // is passed, hence the count of 1; the local copy keeps the pointer valid during the call.
  if (!altSoloController) return;
  const std::array<double, 6> section = altSoloController->getFilterSection();
  addSectionResponse(section.data(), 1, dB);
}

// ---- Extra curves --------------------------------------------------------------------------------

bool EQCurve::computeExtraCurve(unsigned index, std::vector<float>& values) {
  // False means that the index names no extra curve and that values was left alone.
  switch (index) {
    case PhaseDelayCurve:
      computePhaseDelayCurve(values);
      return true;
    case PhaseResponseCurve:
      computePhaseResponseCurve(values);
      return true;
    case GroupDelayCurve:
      computeGroupDelayCurve(values);
      return true;
    default:
      return false;
  }
}

// FIR filters are evaluated from their taps together with the controller's FIR delay; any other
// mode is treated as a list of IIR sections. The phase response and group delay methods branch in
// the same way.
void EQCurve::computePhaseDelayCurve(std::vector<float>& out) {
  const Controller::FilterCurveDescription d = curveController->getCurveDescription();
  if (d.mode == Controller::FilterCurveDescription::FIR)
    addFirPhaseDelay(d.firTaps, float(curveController->getFIRDelay()), out);
  else
    addSectionsPhaseDelay(d.iir.coefficients, out);
}

void EQCurve::computePhaseResponseCurve(std::vector<float>& out) {
  const Controller::FilterCurveDescription d = curveController->getCurveDescription();
  if (d.mode == Controller::FilterCurveDescription::FIR)
    addFirPhase(d.firTaps, float(curveController->getFIRDelay()), out);
  else
    addSectionsPhase(d.iir.coefficients, out);
}

void EQCurve::computeGroupDelayCurve(std::vector<float>& out) {
  const Controller::FilterCurveDescription d = curveController->getCurveDescription();
  if (d.mode == Controller::FilterCurveDescription::FIR)
    addFirGroupDelay(d.firTaps, float(curveController->getFIRDelay()), out);
  else
    addSectionsGroupDelay(d.iir.coefficients, false, out);
}

// ---- Extra-curve switches and the strip they sit in ---------------------------------------------

void EQCurve::makeExtraCurveButtons() {
  // Builds the switches only when the style asks for them and a window factory can be reached.
  // Callers elsewhere cope with missing switches because getExtraCurveButton may return null.
  if (!drawPhaseButtons) return;
  WindowFactory* factory = getCanvas() ? getCanvas()->getWindowFactory() : nullptr;
  if (!factory) return;
  const checked_value<unsigned int> divider = getProperty<unsigned int>(kDividerColor);
  const unsigned dividerOpaque = divider.valid() ? divider.get() | 0xff000000u : 0xff000000u;
  for (unsigned i = 0; i < ExtraCurveCount; ++i) {
    const String name = String("%1 On Off Button").Arg(String(kExtraCaptions[i]));
    // OnLayoutLoaded may run more than once, or a child of this name may already exist; either way
    // no second switch is made.
    if (findChild(name)) continue;
    auto* button = dynamic_cast<OnOffButton*>(factory->create("On Off Button", getFrame(), this, name));
    if (!button) continue;
    // The click signal, not toggled: switching the button by code must not flip the curve.
    connections.emplace_back(button->clicked.connect(this, [this, i]() { onExtraCurveClicked(i); }));
    button->setCaption(String(kExtraCaptions[i]));
    button->setBounds(button->getRect().left, button->getRect().top, 90, button->getHeight());
    button->setDrawBorder(false);
    button->setDrawFill(false);
    button->setDrawCircle(false);
    // This is only a starting state. draw() sets each switch from isExtraCurveOn before showing
    // it, so extraCurveVisible stays the one record of what is on.
    button->setOn(true);
    button->setCaptionColors(getExtraCurveColor(i), dividerOpaque);
    // Starts hidden because the strip appears only while the mouse is over the plot; draw() shows
    // and hides the switches.
    button->hide();
    button->setDynamicLayout(LayoutCodeMadeNoGeometry);
  }
  placeExtraCurveButtons();
}

// Flips the stored flag and does not read the button's state, which draw() derives from that flag.
// Listeners are told after the flag has changed, so they see the new state.
void EQCurve::onExtraCurveClicked(unsigned index) {
  if (index >= extraCurveVisible.size()) return;
  extraCurveVisible[index] = !extraCurveVisible[index];
  curvesDirty = true;
  extraCurvesChangedSignal();
  invalidate();
}

// Only the position comes from the strip; each switch keeps its own width and height. Depends on
// phaseWidgetRect, so layoutChildren updates that first.
void EQCurve::placeExtraCurveButtons() {
  for (unsigned i = 0; i < ExtraCurveCount; ++i)
    if (OnOffButton* button = getExtraCurveButton(i))
      button->setBounds(EQCurveRules::extraCurveButtonX(phaseWidgetRect, int(i)), 5, button->getWidth(),
                        button->getHeight());
}

// The order matters: the strip follows from the new width, the switches from the strip. Note
// labels are rebuilt because their pixel positions come from the scale and the window height.
void EQCurve::layoutChildren() {
  FilterCurve::layoutChildren();
  phaseWidgetRect = EQCurveRules::phaseWidgetRect(getWidth());
  placeExtraCurveButtons();
  rebuildNoteLabels();
}

// The fill is painted over the finished curves at alpha 190 of 255, about 75 percent, so they
// still show through faintly. Colours here carry no alpha of their own; the last argument gives
// the opacity.
void EQCurve::drawPhaseWidget(DrawContext& dc) {
  const Rect& r = phaseWidgetRect;
  const unsigned line = dividerColor();
  dc.fillRect(r, 1, 0x212325u, 190);
  dc.drawLine(Point(r.left, r.bottom), Point(r.right + 1, r.bottom), line, false, 255);
  dc.drawLine(Point(r.left, 0), Point(r.left, r.bottom), line, false, 255);
  dc.drawLine(Point(r.right, 0), Point(r.right, r.bottom), line, false, 255);
}

// ---- Note labels ---------------------------------------------------------------------------------

void EQCurve::rebuildNoteLabels() {
  // Cleared before the tests below, so switching musical units off, or losing the scale, removes
  // the old labels.
  noteLabels.clear();
  Controller::BoolParam* notes = curveController->getMusicalUnitsParam();
  if (!notes || !notes->get() || !frequencyScale) return;
  const value_range<float> visible = curve_scales::freqRange(*frequencyScale);
  const unsigned textColor = getPaletteColor("TextColor").value_or(0u);
  const std::vector<EQCurveRules::Note>& table = EQCurveRules::noteTable();
  std::vector<EQCurveRules::PlacedLabel> kept;
  for (unsigned row = 0; row < table.size(); ++row) {
    const EQCurveRules::Note& note = table[row];
    if (note.hz < visible.min || note.hz > visible.max) continue;
    const int x = getPixelForFrequency(note.hz, false).value_or(-1);
    auto* label = new Text(getFrame(), this, String("Note Label %1").Arg(row), String(note.text),
                           checked_value<unsigned int>(), LayoutCodeMadeNoGeometry, checked_value<Point>(),
                           checked_value<unsigned int>(), checked_value<String>(), true);
    // Ownership passes to the shared pointer at once, so the label is deleted on whichever path
    // leaves this iteration.
    std::shared_ptr<Text> owned(label, [](Text* t) { delete t; });
    label->setPreRendered(true);
    label->setProperty<unsigned int>("Color", textColor);
    label->setGroupAlpha(129);
    // Centred on the note's column with its bottom edge 32 pixels above the bottom of the plot.
    // For x = 200 and a width of 21 the integer division gives a left edge of 190.
    label->setBounds(x - label->getWidth() / 2, getLocalRect().bottom - 32 - label->getHeight(), label->getWidth(),
                     label->getHeight());
    label->raise();
    // Rows are tried in table order against the labels kept so far. A dropped label never enters
    // kept, so it takes no room from the ones after it.
    if (!EQCurveRules::keepsNoteLabel(kept, x)) continue;  // `owned` deletes it
    kept.push_back({x, label->getWidth()});
    noteLabels.push_back({String(note.text), x, owned});
  }
}

// ---- Painting ------------------------------------------------------------------------------------

void EQCurve::draw(DrawContext& dc) {
  // The 0 dB line and the separator between the readouts are drawn before the base paints, so
  // curves and nodes lie on top of them.
  const int y0 = int(curve_scales::pixelForMag(*magScale, 0.0f, false));
  dc.drawLine(Point(0, y0), Point(getWidth(), y0), dividerColor(), false, 255);
  Text* freq = readouts[XAxisReadout];
  Text* gain = readouts[YAxisReadout];
  if (freq->isVisible() && gain->isVisible() && !gain->getText().IsEmpty()) {
    // The separator stands 6 pixels left of the gain text: a text starting at x = 100 puts it at x
    // = 94. It is skipped when either readout is hidden or the gain text is empty, since there is
    // then nothing to separate.
    const Rect& g = gain->getRect();
    dc.drawLine(Point(g.left - 6, g.top), Point(g.left - 6, g.bottom + 1), 0xffbfdfffu, false, 255);
  }
  // The strip needs three things: the style setting, permission from phaseWidgetAllowed and the
  // mouse inside the window. onMouseEnter and onMouseLeave repaint so that it comes and goes.
  if (drawPhaseButtons && phaseWidgetAllowed && mouseInside) {
    FilterCurve::draw(dc);
    for (unsigned i = 0; i < ExtraCurveCount; ++i)
      if (OnOffButton* b = getExtraCurveButton(i)) b->setOn(isExtraCurveOn(i));
    drawPhaseWidget(dc);
    // The strip covers what the base drew of the switches: they go on top.
    for (unsigned i = 0; i < ExtraCurveCount; ++i)
      if (OnOffButton* b = getExtraCurveButton(i)) {
        b->show();
        drawChild(dc, b);
      }
  } else {
    // Hidden before the base paints, since the base draws the visible children and would otherwise
    // leave the switches standing without their strip.
    if (drawPhaseButtons)
      for (unsigned i = 0; i < ExtraCurveCount; ++i)
        if (OnOffButton* b = getExtraCurveButton(i)) b->hide();
    FilterCurve::draw(dc);
  }
}

void EQCurve::drawBandCurves(DrawContext& dc) {
  // Refreshes the rows before their count is read. The smaller of the two counts is used, so a
  // point without a computed curve, or a curve without a point, is left out.
  recomputeCurves();
  const unsigned n = std::min<unsigned>(getPointCount(), unsigned(bandCurves.size()));
  for (unsigned i = 0; i < n; ++i)
    drawBandCurve(dc, bandCurves[i], getBandColor(i), selection.valid() && selection.get() == i);
}

void EQCurve::drawSelectedBandCurve(DrawContext& dc) {
  recomputeCurves();
  if (!isPointIndexValid(selection)) return;
  drawBandCurve(dc, selectedBandCurve, getBandColor(selection.get()), true);
}

// Takes one vertical pixel position for each plot column. Fills the area between the curve and the
// 0 dB line if enabled, then strokes the curve over the fill.
void EQCurve::drawBandCurve(DrawContext& dc, const std::vector<float>& rows, unsigned color, bool selected) {
  const std::size_t n = rows.size();
  if (n == 0) return;
  std::vector<float> xs(n), ys(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Samples sit at pixel centres, hence the added half pixel in both directions.
    xs[i] = float(i) + 0.5f;
    ys[i] = rows[i] + 0.5f;
  }
  // The ends are pulled out to the plot's outer edges, so the line spans the full width. Four
  // columns give x = 0, 1.5, 2.5, 4 where plain centres would run from 0.5 to 3.5.
  xs[0] -= 0.5f;
  xs[n - 1] += 0.5f;
  if (n > 1) {
    // Having moved out half a column, each end follows its neighbour's slope by half a step. Rows
    // 10 and 12 become 10.5 and 12.5, and the first then moves to 9.5. A single sample has no
    // slope, which is why this needs n > 1.
    ys[0] += (ys[0] - ys[1]) / 2.0f;
    ys[n - 1] += (ys[n - 1] - ys[n - 2]) / 2.0f;
  }
  EQCurveRules::BandCurveStyle style;
  style.useAlternateAlpha = useAlternateCurveAlpha;
  style.alternateAlpha = alternateCurveAlpha;
  style.fillAlpha = curveFillAlpha;
  style.selectedThickness = pointCurveThickness;
  const EQCurveRules::BandCurveLook look = EQCurveRules::bandCurveLook(color, selected, getEffectiveAlpha(), style);
  if (drawCurveFills) {
    const int zero = int(curve_scales::pixelForMag(*magScale, 0.0f, false));
    const int left = getLeftMargin();
    const unsigned opaque = color | 0xff000000u;
    // Capped before narrowing to a byte: 256 would otherwise wrap to 0 and make the fill vanish.
    const unsigned char fillAlpha = static_cast<unsigned char>(std::min(look.fillAlpha, 255u));
    for (std::size_t i = 0; i < n; ++i) {
      const float y = rows[i];
      // Rounds toward the 0 dB line, so the fill does not stick out past the curve. With the line
      // at row 100, a curve at 80.3 fills rows 81 to 100, and one at 120.7 fills rows 100 to 120.
      const int from = y <= float(zero) ? int(std::ceil(y)) : int(std::floor(y));
      // One column as a rectangle: at a backing scale above 1 a line would be stroked by the vector renderer.
      const int x = left + int(i);
      dc.fillRect(Rect(x, x, std::min(from, zero), std::max(from, zero)), 1, opaque, fillAlpha);
    }
  }
  AGGInlineRenderer renderer("EQ Curve", &dc);
  // The renderer takes one packed colour, alpha in the top byte. Masking the RGB part keeps stray
  // high bits out of the alpha.
  renderer.drawPolyline(xs.data(), ys.data(), unsigned(n), (look.lineAlpha << 24) | (look.rgb & 0xffffffu),
                        look.width, look.gamma);
}

// ---- Mouse ---------------------------------------------------------------------------------------

bool EQCurve::onAnyPointExtent(const Point& pt) {
  for (unsigned i = 0; i < getPointCount(); ++i)
    if (getPointExtent(i).contains(pt)) return true;
  return false;
}

// A node that reaches into the margin can still be grabbed: the margin blocks only positions that
// no node covers.
bool EQCurve::blockedByMargin(const Point& pt) {
  return EQCurveRules::inInactiveMargin(pt, getWidth(), phaseWidgetAllowed) && !onAnyPointExtent(pt);
}

void EQCurve::resyncAndRepaint() {
  syncPointsWithBands();
  invalidate();
}

bool EQCurve::onMouseLeftPress(const Point& pt, unsigned modifiers) {
  if (blockedByMargin(pt)) return false;
  const bool handled = FilterCurve::onMouseLeftPress(pt, modifiers);
  // All four readouts are made active first, and the Q readout is corrected below. The base press
  // must come before this because it sets dragType, which tells whether a Q handle was grabbed.
  setReadoutActiveFlags(std::vector<bool>(4, true));
  resyncAndRepaint();
  const bool qDrag = dragType == DragLeftHandle || dragType == DragRightHandle;
  readoutActive[XHandleReadout] = qDrag;
  // The Q readout appears only during a Q drag, and only if enabled. Any other press hides it, so
  // one left from an earlier drag does not stay on screen.
  if (qDrag && readoutEnabled[XHandleReadout])
    readouts[XHandleReadout]->show();
  else if (!qDrag)
    readouts[XHandleReadout]->hide();
  return handled;
}

bool EQCurve::onMouseLeftRelease(const Point& pt, unsigned modifiers) {
  if (blockedByMargin(pt)) {
    // A drag that began in the active area may end over the margin. While this window holds the
    // capture, the release still goes to the base, which would otherwise not learn that the button
    // is up.
    if (getFrame() && getFrame()->getCaptureWindow() == this) return FilterCurve::onMouseLeftRelease(pt, modifiers);
    return false;
  }
  const bool handled = FilterCurve::onMouseLeftRelease(pt, modifiers);
  setReadoutActiveFlags(std::vector<bool>(4, false));
  resyncAndRepaint();
  return handled;
}

bool EQCurve::onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) {
  if (blockedByMargin(pt)) return false;
  Point grab;
  // With a valid selection only a hit on the selected node or its handles goes to the base;
  // without one, a hit on any node does. Everything else counts as a click on the background and
  // places a band there.
  if (isPointIndexValid(selection) ? hitTestSelected(pt, grab) != DragNone : onAnyPointExtent(pt))
    return FilterCurve::onMouseLeftDoubleClick(pt, modifiers);

  const bool recentAltSolo = EQCurveRules::isRecentAltSolo(altSoloStamp, nowMs());
  const float frequency = getFrequencyForPixel(pt.x, false);
  const float gain = getGainForPixel(pt.y, false);
  FreqScale* scale = frequencyScale;
  // The lambda lets the choice of band compare distances in pixels, not in hertz. If no band is
  // available the double-click is left unhandled.
  const checked_value<unsigned> band = EQCurveRules::chooseBandForClick(
      *curveController, frequency, [scale](double hz) { return curve_scales::exactPixelForFreq(*scale, float(hz)); });
  if (!band.valid()) return false;
  Controller::FloatParam* q = getBandController(band.get())->getQParam();
  // Gets the alt solo Q along with the recency flag, so the new band's Q can follow what was just
  // auditioned.
  const float newQ = EQCurveRules::newBandQ(*q, recentAltSolo, getAltSoloQ());
  EQCurveRules::moveBandToClick(*curveController, band.get(), frequency, gain, newQ,
                                readBool("Set Default Node Shape For New Node On Double Click"));
  // The band's parameters have just changed, so the points must catch up before one can be found
  // for the band. The selection in turn has to be set before the press below.
  syncPointsWithBands();
  const checked_value<unsigned> point = findPointIndexForBand(band.get());
  if (point.valid()) {
    setSelectedPoint(point, true);
    selectionSignal(point);
  }
  getUndoStepSignal()(EQCurveRules::bandEnableUndoText(getProperty<String>("UndoPrefix").value_or(String()),
                                                       band.get(), frequency, gain));
  // Passes the same click on as an ordinary press, now that the band's node is at this position
  // and selected. The result is ignored because the double-click has already been used.
  FilterCurve::onMouseLeftPress(pt, modifiers);
  return true;
}

bool EQCurve::onMouseRightPress(const Point& pt, unsigned) {
  // Forgets the node of the previous menu first, so a click on the background cannot leave an old
  // target behind. Where nodes overlap, the one with the lowest index wins.
  menuPoint = checked_value<unsigned>();
  for (unsigned i = 0; i < getPointCount(); ++i)
    if (getPointExtent(i).contains(pt)) {
      menuPoint = i;
      break;
    }
  if (menuPoint.valid()) {
    setSelectedPoint(menuPoint, true);
    selectionSignal(menuPoint);
    if (readBool("Should Show EQ Shape Menu on Node Right Click") && shapeMenu) {
      Controller::EnumParam* shape = getBandController(getBandOfPoint(menuPoint.get()))->getShapeParam();
      // A band without a shape parameter opens the menu with no shape marked.
      shapeMenu->popupAt(this, pt, shape ? checked_value<unsigned>(shape->get()) : checked_value<unsigned>());
    }
    return true;
  }
  // With the options menu turned off the press still counts as handled.
  if (!readBool("Should Show Options Menu on Curve Background Right Click")) return true;
  return EQCurveRules::popupOptionsMenu(*this, pt, optionsMenuText, eqOptionsSignal, spectrumOptionsSignal);
}

void EQCurve::onShapeMenuChoice(unsigned shape) {
  // The choice arrives through a signal after the menu was opened, and the points may have changed
  // meanwhile, so the remembered index is tested again.
  if (!menuPoint.valid() || menuPoint.get() >= getPointCount()) return;
  const unsigned band = getBandOfPoint(menuPoint.get());
  Controller::EnumParam* p = getBandController(band)->getShapeParam();
  if (!p) return;
  p->setInOneGesture(shape);
  // The undo step is announced after the parameter has its new value, and its text names the
  // chosen shape.
  getUndoStepSignal()(EQCurveRules::shapeUndoText(getProperty<String>("UndoPrefix").value_or(String()), band,
                                                  p->getItemName(shape)));
}

// The margin blocks movement only while nothing is selected, so a selected node can still be
// followed and dragged across it.
bool EQCurve::onMouseMove(const Point& pt, unsigned modifiers) {
  if (!isPointIndexValid(selection) && blockedByMargin(pt)) return false;
  return FilterCurve::onMouseMove(pt, modifiers);
}

bool EQCurve::onMouseWheel(const Point& pt, int delta, unsigned modifiers) {
  if (isPointIndexValid(selection)) {
    Controller::EnumParam* shape = getBandController(getBandOfPoint(selection.get()))->getShapeParam();
    // The selected shape has no Q for the wheel to change, so the event is reported as unhandled.
    if (shape && curveController->shapeHasNoQ(shape->get())) return false;
  }
  if (blockedByMargin(pt)) return false;
  return FilterCurve::onMouseWheel(pt, delta, modifiers);
}

void EQCurve::onMouseEnter() {
  mouseInside = true;
  invalidate();
}

void EQCurve::onMouseLeave() {
  mouseInside = false;
  invalidate();
}

// Runs the set-up that depends on the loaded properties, base class first. Colours are read before
// the switches are made because the captions copy them. The readouts start inactive, and the
// points are matched to the bands before the repaint.
void EQCurve::OnLayoutLoaded() {
  FilterCurve::OnLayoutLoaded();
  connectDynamicsModeControllers(useDynamicModeNodes());
  loadNodeImages();
  readExtraCurveColors();
  makeExtraCurveButtons();
  setReadoutActiveFlags(std::vector<bool>(4, false));
  resyncAndRepaint();
}

}  // namespace UI
