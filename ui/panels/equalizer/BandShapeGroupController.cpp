/*
 * Keeps two parameters of one band in step: the shape, normally passed in by the caller, and the
 * group, which the controller owns. A change to either arrives through valueChanged and is carried
 * over to the other, and lastShapeOfGroup decides which shape a group brings back. The handlers
 * write only when the value differs, which ends the exchange. The surgical and EQ mode parameters
 * may be missing; they reset that memory and raise a signal. The pictures are loaded once, in the
 * constructor.
 */
#include "ui/panels/equalizer/BandShapeGroupController.h"

#include "controller/ParamMemory.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/panels/equalizer/BandColorNames.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/widgets/product/TavroPalette.h"

namespace Controller {

namespace {

using Controller_ = TavroEqualizerBandShapeGroupController;

// The curve picture represents the group in which the shape was last chosen, while the text
// picture names the variant within the group.
struct ShapeEntry {
  const char* label;
  unsigned int group;
  const char* curveImage;
  const char* textImage;
};

// Indexed by the band's shape value.
const ShapeEntry kShapes[Controller_::kShapeCount] = {
    {"Bell", 2, "bell_peak.png", "default_txt_peak.png"},
    {"Low Shelf", 1, "lowshelf_analog.png", "default_txt_analog.png"},
    {"High Shelf", 3, "highshelf_analog.png", "default_txt_analog.png"},
    {"Low-Pass", 4, "lowpass_resonant.png", "default_txt_resonant.png"},
    {"High-Pass", 0, "highpass_resonant.png", "default_txt_resonant.png"},
    {"Flat Low-Pass", 4, "lowpass_flat.png", "default_txt_flat.png"},
    {"Flat High-Pass", 0, "highpass_flat.png", "default_txt_flat.png"},
    {"Brickwall Low-Pass", 4, "lowpass_brickwall.png", "default_txt_brickwall.png"},
    {"Brickwall High-Pass", 0, "highpass_brickwall.png", "default_txt_brickwall.png"},
    {"Vintage Low Shelf", 1, "lowshelf_vintage.png", "default_txt_vintage.png"},
    {"Vintage High Shelf", 3, "highshelf_vintage.png", "default_txt_vintage.png"},
    {"Baxandall Bass", 1, "lowshelf_baxandall.png", "default_txt_baxandall.png"},
    {"Baxandall Treble", 3, "highshelf_baxandall.png", "default_txt_baxandall.png"},
    {"Resonant Low Shelf", 1, "lowshelf_resonant.png", "default_txt_resonant.png"},
    {"Resonant High Shelf", 3, "highshelf_resonant.png", "default_txt_resonant.png"},
    {"Proportional Q Bell", 2, "bell_propq.png", "default_txt_propq.png"},
    {"Bandshelf", 2, "bell_bandshelf.png", "default_txt_bandshelf.png"},
};

const char* const kImageFolder = "UI/png/Panel/Equalizer/band_shapes/";

// Indexed by group, in display order rather than by number. It repeats the group column of
// kShapes, so a new shape has to be entered in both: shape 6 has group 0 there and stands in the
// first list here.
const std::vector<unsigned int> kGroupShapes[Controller_::kGroupCount] = {
    {6, 4, 8}, {1, 9, 11, 13}, {0, 15, 16}, {2, 10, 12, 14}, {5, 3, 7}};

// The first shape of each list in kGroupShapes.
const std::array<uint32_t, Controller_::kGroupCount> kInitialShapes = {6, 1, 0, 2, 5};

const unsigned int kBandCount = 8;
const unsigned int kDigitalMode = 1;
const uint32_t kBandColorAlpha = 0x64000000u;

// The order must follow the group numbers used in kShapes, 0 for Highpass up to 4 for Lowpass.
std::vector<String> groupNames() {
  return {String("Highpass"), String("Low Shelf"), String("Bell"), String("High Shelf"), String("Lowpass")};
}

std::vector<String> shapeLabels() {
  std::vector<String> names;
  for (const ShapeEntry& entry : kShapes) names.emplace_back(entry.label);
  return names;
}

std::shared_ptr<UI::DIBits> loadShapeImage(const char* file) {
  return UI::loadEmbeddedImage(String(kImageFolder) + String(file));
}

}  // namespace

TavroEqualizerBandShapeGroupController::TavroEqualizerBandShapeGroupController(EnumParam* shape, BoolParam* surgical,
                                                                               EnumParam* eqMode, unsigned int band)
    : shapeParam(shape),
      surgicalParam(surgical),
      eqModeParam(eqMode),
      groupParam(new EnumParamMemory(2, value_range<unsigned int>(0, kGroupCount - 1), groupNames())),
      bandIndex(band),
      lastShapeOfGroup(kInitialShapes) {
  if (!shapeParam) {
    // Without the band's shape the controller keeps one of its own, so that
    // a view built on it still works; the missing parameter is logged.
    UI::Panel::logBindingFailure(String("Band %1 has no shape parameter").Arg(static_cast<int>(band + 1)));
    // Owned here, while shapeParam merely points at it, so the rest of the class can use
    // shapeParam without a null check.
    fallbackShapeParam.reset(new EnumParamMemory(0, value_range<unsigned int>(0, kShapeCount - 1), shapeLabels()));
    shapeParam = fallbackShapeParam.get();
  }
  for (unsigned int s = 0; s < kShapeCount; ++s) {
    shapeImages[s] = loadShapeImage(kShapes[s].curveImage);
    shapeTextImages[s] = loadShapeImage(kShapes[s].textImage);
  }

  // Done before the signals are connected. With shape 11 the group becomes 1 and the memory {6,
  // 11, 0, 2, 5}; were the handlers already connected, setting the group would find shape 1 still
  // remembered and switch the band to it.
  const unsigned int current = shapeParam->get();
  const unsigned int group = getGroupForShape(current);
  groupParam->setInOneGesture(group);
  lastShapeOfGroup[group] = current;

  shapeParam->valueChanged.connect(this, [this](const unsigned int& value) { onShapeChanged(value); });
  groupParam->valueChanged.connect(this, [this](const unsigned int& value) { onGroupChanged(value); });
  if (surgicalParam) surgicalParam->valueChanged.connect(this, [this](const bool& on) { onSurgicalChanged(on); });
  if (eqModeParam) eqModeParam->valueChanged.connect(this, [this](const unsigned int& mode) { onEqModeChanged(mode); });
}

TavroEqualizerBandShapeGroupController::~TavroEqualizerBandShapeGroupController() = default;

unsigned int TavroEqualizerBandShapeGroupController::getGroupForShape(unsigned int shape) {
  return shape < kShapeCount ? kShapes[shape].group : 0u;
}

std::vector<unsigned int> TavroEqualizerBandShapeGroupController::getShapesInGroup(unsigned int group) {
  return group < kGroupCount ? kGroupShapes[group] : std::vector<unsigned int>();
}

EnumParam* TavroEqualizerBandShapeGroupController::getGroupParam() { return groupParam.get(); }

EnumParam* TavroEqualizerBandShapeGroupController::getShapeParam() { return shapeParam; }

// Sets just the parameter; the matching shape follows from onGroupChanged().
void TavroEqualizerBandShapeGroupController::setGroup(unsigned int group) { groupParam->setInOneGesture(group); }

void TavroEqualizerBandShapeGroupController::setShape(unsigned int shape) { shapeParam->setInOneGesture(shape); }

unsigned int TavroEqualizerBandShapeGroupController::getGroup() { return groupParam->get(); }

unsigned int TavroEqualizerBandShapeGroupController::getShape() { return shapeParam->get(); }

std::shared_ptr<UI::DIBits> TavroEqualizerBandShapeGroupController::getGroupImage(unsigned int group) {
  if (group >= kGroupCount) return nullptr;
  // The entry is checked again below because onShapeChanged() records a shape outside the table
  // under group 0.
  const uint32_t shape = lastShapeOfGroup[group];
  return shape < kShapeCount ? shapeImages[shape] : nullptr;
}

std::shared_ptr<UI::DIBits> TavroEqualizerBandShapeGroupController::getShapeImage(unsigned int shape) {
  return shape < kShapeCount ? shapeTextImages[shape] : nullptr;
}

uint32_t TavroEqualizerBandShapeGroupController::getBandColor() {
  if (bandIndex >= kBandCount) return 0u;
  // The product palette's colour of the band, at the view's fixed alpha.
  static const UI::TavroPalette palette;
  const String name = String(UI::Panel::kEqualizerBandColorPattern).Arg(static_cast<int>(bandIndex + 1));
  // The palette's own alpha is masked off and 0x64 put in its place, so 0xFF3080C0 becomes
  // 0x643080C0. A name the palette lacks gives 0x64000000.
  const unsigned int rgb = palette.getColor(name).value_or(0u) & 0x00FFFFFFu;
  return kBandColorAlpha | rgb;
}

bool TavroEqualizerBandShapeGroupController::isSurgicalEnabled() const {
  return surgicalParam && surgicalParam->get();
}

void TavroEqualizerBandShapeGroupController::onShapeChanged(unsigned int shape) {
  const unsigned int group = getGroupForShape(shape);
  // Recorded before the group is set, because onGroupChanged() reads it. Going from shape 0 to 12
  // stores 12 for group 3; the group's handler then finds 12 already set and stops. In the other
  // order it would send the band to the shape remembered earlier.
  lastShapeOfGroup[group] = shape;
  if (groupParam->get() != group) groupParam->setInOneGesture(group);
}

void TavroEqualizerBandShapeGroupController::onGroupChanged(unsigned int group) {
  if (group >= kGroupCount) return;
  const uint32_t remembered = lastShapeOfGroup[group];
  // With the initial memory, choosing group 4 sets shape 5. onShapeChanged() then stores 5 again
  // and finds the group already at 4, so nothing more is set.
  if (shapeParam->get() != remembered) shapeParam->setInOneGesture(remembered);
}

void TavroEqualizerBandShapeGroupController::onSurgicalChanged(bool on) {
  // The reset comes before the signal, so a listener that asks for the remembered shapes gets the
  // new ones. Switching off signals without a reset.
  if (on) resetRememberedShapes();
  surgicalStateChanged(on);
}

void TavroEqualizerBandShapeGroupController::onEqModeChanged(unsigned int mode) {
  // A mode change raises the signal in any case, but with true only when digital mode is entered
  // while surgical is on.
  const bool reset = mode == kDigitalMode && isSurgicalEnabled();
  if (reset) resetRememberedShapes();
  surgicalStateChanged(reset);
}

// Touches the memory alone: the band keeps its current shape, whose group also goes back to its
// initial entry until the shape next changes.
void TavroEqualizerBandShapeGroupController::resetRememberedShapes() { lastShapeOfGroup = kInitialShapes; }

}  // namespace Controller
