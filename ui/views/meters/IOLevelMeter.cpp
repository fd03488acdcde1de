/*
 * Shows stream levels as bars, one per column, with clip counters and a readout panel. onResults
 * copies the newest channel records and marks them as new; refresh turns them into pixel rows and
 * dB readouts, and storeChannel reports whether a repaint is needed. Settings arrive through role
 * bindings, found in the element or by key path, whose changes end in onControllerChanged or a
 * handler close to it. Those handlers rebuild in a fixed order, updateScale, then
 * updateColorZones, then renderBarImages, because pixel positions depend on the gain and offset
 * that updateScale leaves behind.
 */
#include "ui/views/meters/IOLevelMeter.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "TsBase/Util/CheckedMath.h"
#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/PropertyTypes.h"
#include "controller/Param.h"
#include "ui/core/Frame.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/views/meters/IOPanelGlyphText.h"
#include "ui/views/meters/IOReadoutPanel.h"

namespace UI {

namespace {

// Indexed by property number, so the order must follow the header's numbering. The array is sized
// by kPropertyCount: a name left out would leave a null pointer at the end rather than fail to
// compile.
const char* const kPropertyNames[IOLevelMeter::kPropertyCount] = {
    "IOLevelMeter Red",
    "IOLevelMeter Yellow",
    "IOLevelMeter Green",
    "IOLevelMeter Inactive Clip",
    "Mid/Side Mid",
    "Mid/Side Side",
    "LUFS Bar",
    "LRA Indicator",
    "KSystem Yellow",
    "KSystem Green",
    "Show Clip Counters",
    "Enable reference line",
    "Draw Peaks in LUFS",
    "Draw Signals in LUFS",
    "Show Loudness Tolerance",
    "Clip Light Offset",
    "Clip Light Height",
    "Enable Controller",
    "Show Peak Hold Controller",
    "Enable LUFS Controller",
    "Readout Type Controller",
    "Peak/RMS Scale Type Controller",
    "K-System Scale Type Controller",
    "LUFS Scale Type Controller",
    "Meter Source Controller",
    "LUFS Target Type Controller",
    "Display Type",
    "Peak Target Controller",
    "Loudness Target Controller",
    "Loudness Tolerance Controller",
    "Signal Border Color",
    "Peak Indicator Height",
    "Peak Bar Alpha",
};

// Shares its index with kPropertyNames: entry 3, for example, is the default of "IOLevelMeter
// Inactive Clip". The color properties therefore have to stay the first ten.
const unsigned int kColorDefaults[10] = {0xFFFF0000u, 0xFFFFFF00u, 0xFF00FF00u, 0xFF414346u, 0xFFF2C585u,
                                         0xFF91CEFAu, 0xFF00FF00u, 0xFF000000u, 0xFFFFFF00u, 0xFF00FF00u};

// The type decides which of the three pointers in a Binding may be set, and which typed getter of
// the element is asked.
enum RoleType { kBoolRole, kEnumRole, kFloatRole };
struct Role {
  const char* controller;
  RoleType type;
};
// Roles 17..29.
const Role kRoles[] = {
    {"Enable", kBoolRole},
    {"Show Peak Hold", kBoolRole},
    {"Enable LUFS", kBoolRole},
    {"Readout Type", kEnumRole},
    {"Peak/RMS Scale Type", kEnumRole},
    {"K-System Scale Type", kEnumRole},
    {"LUFS Scale Type", kEnumRole},
    {"Meter Source", kEnumRole},
    {"LUFS Target Type", kEnumRole},
    {"Display Type", kEnumRole},
    {"Peak Target", kFloatRole},
    {"Loudness Target", kFloatRole},
    {"Loudness Tolerance", kFloatRole},
};
// A role's number is also the number of the property that holds its key path, so kPropertyNames
// and m_bindings take the role as it is, while kRoles needs the offset.
constexpr unsigned int kFirstRole = IOLevelMeter::kEnableRole;
constexpr unsigned int kLastRole = IOLevelMeter::kLoudnessToleranceRole;

// The role must lie between kFirstRole and kLastRole; nothing is checked here, and a smaller
// number would wrap around to a huge index.
const Role& roleOf(unsigned int role) { return kRoles[role - kFirstRole]; }

// The element's defaults, where a reading has no controller.
constexpr float kDefaultLoudnessTarget = -23.0f;

// Decibels to linear amplitude: the factor is ln(10)/20, so -20 dB gives 0.1. Below -400 dB the
// result is exactly 0, which pixelOf treats as no signal.
float lin(float dB) { return dB < -400.0f ? 0.0f : std::exp(0.115129254758358f * dB); }

// Natural logarithm that stays finite at zero: an input within 1e-36 of it gives -1e35 instead of
// minus infinity, so the scale's products remain ordinary numbers. A clearly negative input still
// gives NaN, which roundHalfAway turns into -1.
float lnStar(float x) { return (x > -1e-36f && x < 1e-36f) ? -1e35f : std::log(x); }

// Levels become pixel rows here: NaN lights no row, and rows stay within the
// geometry bound so that the drawing's sums cannot overflow.
int roundHalfAway(float v) { return v == v ? Util::boundGeometry(v >= 0.0f ? v + 0.5f : v - 0.5f) : -1; }

// The inverse of lin, with 8.685889 = 20/ln(10): 0.1 gives -20. Anything under 1e-20, including
// zero and negative values, reads as -400, the level that stands for silence throughout.
float dB(float x) { return x < 1e-20f ? -400.0f : 8.685889f * std::log(x); }

// The property's default from the style sheet (most derived class first), else
// the built-in one; the property is added only once.
template <typename T>
void addStyled(Window* w, const char* name, const String& type, const T& builtIn) {
  w->addStyledProperty<T>(String(name), type, builtIn);
}

}  // namespace

// A number past the end gives an empty string, so callers never receive a null pointer.
const char* IOLevelMeter::propertyName(unsigned int number) {
  return number < kPropertyCount ? kPropertyNames[number] : "";
}

// m_uChannels counts channels that have data, m_uColumns the bars drawn. A mono layout under the
// two-channel minimum has one channel and two columns, so loops that reset channels are bounded by
// both. The preferences object must still exist when the meter is destroyed for the integrated
// value to be saved.
IOLevelMeter::IOLevelMeter(Frame* frame, Window* parent, String name, DSP::ChannelConfig layout,
                           Util::ConfigFile* preferences, unsigned int displayType,
                           DSP::Meter::Level::Level* element, IOReadoutPanel* readoutPanel,
                           std::pair<float, float> zoneRange, unsigned int stream, bool rememberIntegrated,
                           bool twoChannelMinimum)
    : Window(frame, parent, std::move(name)),
      MeterUI<LevelResult>(this, KeepNone, String("LevelMeter Stream Level")),
      m_pReadoutPanel(readoutPanel),
      m_pElement(element),
      m_zoneRange(zoneRange),
      m_uDisplayType(displayType),
      m_uStream(stream),
      m_bTwoChannelMinimum(twoChannelMinimum),
      m_bRememberIntegrated(rememberIntegrated),
      m_pPreferences(preferences) {
  // Channels beyond kMaxChannels are not shown; onResults fills exactly that many record slots.
  m_uChannels = std::min(DSP::GetChannelCount(layout), kMaxChannels);
  // Under the two-channel minimum even a layout without channels shows two
  // columns, of record 0; without it such a layout has no columns.
  m_uColumns = (m_uChannels < 2 && m_bTwoChannelMinimum) ? 2 : m_uChannels;
  // refresh sends maxMomentary through dB(), where -400 falls under the 1e-20 floor and so reads
  // out as -400 dB until a result arrives.
  for (ChannelLevels& r : m_channelRecords) {
    r.maxMomentary = r.maxShortTerm = r.maxIntegrated = -400.0f;
  }
  addStyleClass(String("IOLevelMeter"));
  initMeter(element);
}

// The remembered value is saved first, while the preferences and members are intact. The
// connections are then cut before the objects their handlers use go away, since those handlers
// hold this.
IOLevelMeter::~IOLevelMeter() {
  saveRememberedIntegrated();
  m_elementConnections.clear();
  for (Binding& b : m_bindings) {
    b.changed.disconnect();
    b.destroyed.disconnect();
  }
  m_clipTexts.clear();
  m_masterContexts.clear();
}

// ---- Construction ---------------------------------------------------------------------------------

void IOLevelMeter::initProperties() {
  using namespace Util::PropertyTypeName;
  // The property number is captured by value because the loop variable is gone by the time the
  // signal fires.
  for (unsigned int i = kRed; i <= kKSystemGreen; ++i) {
    addStyled<unsigned int>(this, kPropertyNames[i], Color(), kColorDefaults[i]);
    getPropertyChangedSignal(String(kPropertyNames[i])).connect(this, [this, i]() { onMeterColorChanged(i); });
  }
  addStyled<bool>(this, kPropertyNames[kShowClipCounters], Bool(), true);
  m_bShowClipCounters = boolProperty(kShowClipCounters);
  getPropertyChangedSignal(String(kPropertyNames[kShowClipCounters]))
      .connect(this, [this]() { onShowClipCountersChanged(); });
  // Ties a boolean property to the member that caches it, so that drawing and refreshing can read
  // a plain bool instead of looking up a property by name.
  struct Mirror {
    unsigned int number;
    bool builtIn;
    bool* mirror;
  };
  const Mirror mirrors[] = {{kEnableReferenceLine, false, &m_bReferenceLine},
                            {kDrawPeaksInLUFS, true, &m_bDrawPeaksInLUFS},
                            {kDrawSignalsInLUFS, true, &m_bDrawSignalsInLUFS},
                            {kShowLoudnessTolerance, false, &m_bShowLoudnessTolerance}};
  // number and mirror are copied to locals for the handler: the mirrors array ends with this
  // method, while the bool that the pointer names is a member and lives as long as the meter.
  for (const Mirror& m : mirrors) {
    addStyled<bool>(this, kPropertyNames[m.number], Bool(), m.builtIn);
    *m.mirror = boolProperty(m.number);
    const unsigned int number = m.number;
    bool* mirror = m.mirror;
    getPropertyChangedSignal(String(kPropertyNames[number])).connect(this, [this, number, mirror]() {
      *mirror = boolProperty(number);
      invalidate();
    });
  }
  addStyled<int>(this, kPropertyNames[kClipLightOffset], Int(), 2);
  addStyled<int>(this, kPropertyNames[kClipLightHeight], Int(), 10);
  m_nClipLightOffset = intProperty(kClipLightOffset);
  m_nClipLightHeight = intProperty(kClipLightHeight);
  for (unsigned int number : {kClipLightOffset, kClipLightHeight})
    getPropertyChangedSignal(String(kPropertyNames[number])).connect(this, [this]() { onClipLightChanged(); });

  const unsigned int keyPathOrder[] = {kEnableRole,          kShowPeakHoldRole,     kEnableLUFSRole,
                                       kReadoutTypeRole,     kLUFSScaleTypeRole,    kKSystemScaleTypeRole,
                                       kPeakRMSScaleTypeRole, kMeterSourceRole,     kLUFSTargetTypeRole,
                                       kPeakTargetRole,      kLoudnessTargetRole,   kLoudnessToleranceRole,
                                       kDisplayTypeRole};
  // Adding a key path property looks nothing up. initMeter resolves the roles once this method has
  // returned, and later changes go through onKeyPathChanged.
  for (unsigned int role : keyPathOrder) {
    addStyled<String>(this, kPropertyNames[role], KeyPath(), String(""));
    getPropertyChangedSignal(String(kPropertyNames[role])).connect(this, [this, role]() { onKeyPathChanged(role); });
  }

  // The built-in default is an invalid checked value, so "no border color set" stays distinct from
  // every real color, black included.
  addStyled<checked_value<unsigned int>>(this, kPropertyNames[kSignalBorderColor], CheckedColor(),
                                         checked_value<unsigned int>());
  addStyled<unsigned int>(this, kPropertyNames[kPeakIndicatorHeight], UInt(), 1u);
  // The default is half of the alpha in effect during construction, for example 127 for 255; a
  // later change of the window's alpha does not alter it.
  addStyled<unsigned int>(this, kPropertyNames[kPeakBarAlpha], UInt(), unsigned(getEffectiveAlpha()) / 2);
  for (unsigned int number : {kSignalBorderColor, kPeakIndicatorHeight, kPeakBarAlpha})
    getPropertyChangedSignal(String(kPropertyNames[number])).connect(this, [this]() { invalidate(); });
}

// The order matters: resolveController reads key path properties and updateScale uses the clip
// light members, so initProperties comes first. The per-column lists are sized before anything can
// index them.
void IOLevelMeter::initMeter(DSP::Meter::Level::Level* element) {
  initProperties();
  for (unsigned int role = kFirstRole; role <= kLastRole; ++role) resolveController(role);
  m_channelList.resize(m_uChannels);
  // Starts as the identity, so column i shows record i; onResults goes through this list to pick
  // its source record.
  for (unsigned int i = 0; i < m_uChannels; ++i) m_channelList[i] = i;
  m_columnX.assign(m_uColumns, 0);
  m_columnWidth.assign(m_uColumns, 10);
  for (auto* v : {&m_levelPixels, &m_secondPixels, &m_holdPixels, &m_rangeLowPixels, &m_rangeHighPixels,
                  &m_clipCounts})
    v->assign(m_uColumns, 0);
  // With an element the controllers are known now, so the scale is built at once. Without one it
  // follows later, for instance from layoutChildren, bindControllers or OnLayoutLoaded. The bar
  // images are first rendered here while m_masterContexts is still empty, so renderBarImages has
  // to accept that.
  if (element) {
    m_uRangeIndex = 1;
    m_fLogOffset = 0.005f;
    m_zoneRange = std::make_pair(-60.0f, getMaxDb());
    updateScale();
    updateColorZones();
    renderBarImages();
    invalidate();
    onControllerChanged();
  }
  createClipTexts();
  // The bound is inclusive: there is one context more than there are columns, and getBarImage
  // accepts m_uColumns as its last index.
  for (unsigned int i = 0; i <= m_uColumns; ++i)
    m_masterContexts.push_back(
        std::make_shared<MemoryDrawContext>(String("Master Meter Memory Context %1").Arg(i)));
  if (m_pReadoutPanel)
    m_pReadoutPanel->readoutClicked.connect(this, [this](const unsigned int& side) { onReadoutClicked(side); });
  // Must follow createClipTexts, which fills the list. A click on one counter resets the clips of
  // all shown channels, not just its own column.
  for (auto& text : m_clipTexts) text->clicked.connect(this, [this]() { onClipTextClicked(); });
  if (element) connectElementControllers();
  loadRememberedIntegrated();
}

void IOLevelMeter::createClipTexts() {
  for (unsigned int i = 0; i < m_uColumns; ++i) {
    auto text = std::make_shared<IOPanelGlyphText>(m_pFrame, this, String("Clip Text %1").Arg(i),
                                                   std::vector<unsigned int>{0xFF000000u}, 0,
                                                   IOPanelGlyphText::kGlyphSetSmallest, nullptr);
    text->clickable = true;
    // Provisional bounds: the columns are still at x 0 and 10 wide, as initMeter set them.
    // layoutChildren places the texts once the real width is known.
    text->setBounds(m_columnX[i] + 1, 0, m_columnWidth[i], 5);
    m_clipTexts.push_back(text);
  }
}

// Listens directly to the element's parameters, which have no key path whose change could connect
// them. The three helpers differ in parameter type only; a controller the element does not have is
// skipped, and its role keeps the fallback passed to readBool, readEnum or readFloat.
void IOLevelMeter::connectElementControllers() {
  auto connectBool = [this](const char* name, auto slot) {
    if (Controller::BoolParam* p = m_pElement->GetBoolController(String(name)))
      m_elementConnections.emplace_back(p->valueChanged.connect(this, [this, slot](const bool&) { (this->*slot)(); }));
  };
  auto connectEnum = [this](const char* name, auto slot) {
    if (Controller::EnumParam* p = m_pElement->GetEnumController(String(name)))
      m_elementConnections.emplace_back(
          p->valueChanged.connect(this, [this, slot](const unsigned int&) { (this->*slot)(); }));
  };
  auto connectFloat = [this](const char* name, auto slot) {
    if (Controller::FloatParam* p = m_pElement->GetFloatController(String(name)))
      m_elementConnections.emplace_back(p->valueChanged.connect(this, [this, slot](const float&) { (this->*slot)(); }));
  };
  connectBool("Enable", &IOLevelMeter::onControllerChanged);
  connectBool("Show Peak Hold", &IOLevelMeter::onControllerChanged);
  for (const char* name : {"Readout Type", "Peak/RMS Scale Type", "K-System Scale Type", "LUFS Scale Type",
                           "Meter Source"})
    connectEnum(name, &IOLevelMeter::onControllerChanged);
  // The target type has its own handler because onControllerChanged does not compare it. With
  // scale 2, for example, the range moves from -44..-14 to -21..9 although the scale type and
  // display type stay the same.
  connectEnum("LUFS Target Type", &IOLevelMeter::onLoudnessTargetTypeChanged);
  for (const char* name : {"Peak Target", "Loudness Target", "Loudness Tolerance"})
    connectFloat(name, &IOLevelMeter::onTargetChanged);
}

// Needs both the option and a preferences object. If nothing was stored, the remembered value
// becomes a valid 0, which dB() reads out as -400.
void IOLevelMeter::loadRememberedIntegrated() {
  if (!m_bRememberIntegrated || !m_pPreferences) return;
  m_remembered = checked_value<float>(m_pPreferences->GetFloat(String("LoudnessHistoryMeterLastIntValue"), 0.0f));
}

// The value is linear, not dB, and comes from channel record 0. Without a valid value 0 is
// written, the same number that loading falls back to.
void IOLevelMeter::saveRememberedIntegrated() {
  if (!m_bRememberIntegrated || !m_pPreferences) return;
  const float value = m_remembered.valid() ? m_remembered.get() : 0.0f;
  m_pPreferences->SetFloat(String("LoudnessHistoryMeterLastIntValue"), value);
}

// ---- Controllers ----------------------------------------------------------------------------------

void IOLevelMeter::resolveController(unsigned int role) {
  // The element is asked first, and the key path is tried when it has no such controller. This
  // finds the parameter and watches for its destruction; connecting valueChanged is left to
  // onKeyPathChanged.
  Binding& b = m_bindings[role];
  b.boolParam = nullptr;
  b.enumParam = nullptr;
  b.floatParam = nullptr;
  // The watch on the previous parameter has to end here, or its later destruction would clear the
  // pointer to the new one.
  b.destroyed.disconnect();
  const Role& r = roleOf(role);
  const String controllerName(r.controller);
  if (m_pElement) {
    switch (r.type) {
      case kBoolRole: b.boolParam = m_pElement->GetBoolController(controllerName); break;
      case kEnumRole: b.enumParam = m_pElement->GetEnumController(controllerName); break;
      case kFloatRole: b.floatParam = m_pElement->GetFloatController(controllerName); break;
    }
  }
  if (!b.boolParam && !b.enumParam && !b.floatParam) {
    const checked_value<String> path = getProperty<String>(String(kPropertyNames[role]));
    if (path.valid() && !path.get().IsEmpty() && m_pFrame) {
      boost::any value;
      // A key path that cannot be resolved throws; the role is then left unbound and its readers
      // use their fallback values.
      try {
        value = m_pFrame->getValueForKeyPath(path.get());
      } catch (const std::exception&) {
        value = boost::any();
      }
      // The pointer form of any_cast gives null on a type mismatch instead of throwing, so a path
      // that names a parameter of another type leaves the role unbound. The stored type must match
      // exactly: a pointer to a derived class is not recognized.
      switch (r.type) {
        case kBoolRole:
          if (auto* p = boost::any_cast<Controller::BoolParam*>(&value)) b.boolParam = *p;
          break;
        case kEnumRole:
          if (auto* p = boost::any_cast<Controller::EnumParam*>(&value)) b.enumParam = *p;
          break;
        case kFloatRole:
          if (auto* p = boost::any_cast<Controller::FloatParam*>(&value)) b.floatParam = *p;
          break;
      }
    }
  }
  // A parameter that goes away stops being read.
  DestructorObserver* observed = b.boolParam ? static_cast<DestructorObserver*>(b.boolParam)
                                 : b.enumParam ? static_cast<DestructorObserver*>(b.enumParam)
                                 : b.floatParam ? static_cast<DestructorObserver*>(b.floatParam)
                                                : nullptr;
  if (observed)
    b.destroyed = observed->getDestroyedSignal().connect(this, [this, role]() {
      // The binding is found again by its role, and the valueChanged connection goes together with
      // the pointers.
      Binding& gone = m_bindings[role];
      gone.changed.disconnect();
      gone.boolParam = nullptr;
      gone.enumParam = nullptr;
      gone.floatParam = nullptr;
      // m_pMeterSource is a second copy of this role's pointer and would dangle if just the
      // binding were cleared.
      if (role == kMeterSourceRole) m_pMeterSource = nullptr;
    });
}

// Looks the role up again and moves its change handler to the new parameter. Most roles lead to
// onControllerChanged, while display type and meter source have handlers of their own because they
// also affect each other.
void IOLevelMeter::onKeyPathChanged(unsigned int role) {
  resolveController(role);
  Binding& b = m_bindings[role];
  if (role == kMeterSourceRole) m_pMeterSource = b.enumParam;
  // A new binding replaces the previous connection of its role.
  b.changed.disconnect();
  // The meter writes this parameter itself in setDisplayType and does not react to its changes.
  if (role == kEnableLUFSRole) return;
  if (role == kDisplayTypeRole) {
    if (b.enumParam)
      b.changed = b.enumParam->valueChanged.connect(this, [this](const unsigned int& t) { setDisplayType(t); });
    return;
  }
  if (role == kMeterSourceRole) {
    if (b.enumParam)
      b.changed = b.enumParam->valueChanged.connect(this, [this](const unsigned int&) { onMeterSourceChanged(); });
    return;
  }
  if (b.boolParam)
    b.changed = b.boolParam->valueChanged.connect(this, [this](const bool&) { onControllerChanged(); });
  else if (b.enumParam)
    b.changed = b.enumParam->valueChanged.connect(this, [this](const unsigned int&) { onControllerChanged(); });
  else if (b.floatParam)
    b.changed = b.floatParam->valueChanged.connect(this, [this](const float&) { onControllerChanged(); });
}

// Points each role at prefix plus controller name, so the prefix must already contain any
// separator. Setting the property brings about the lookup through its changed signal.
void IOLevelMeter::bindControllers(const String& prefix) {
  for (unsigned int role = kFirstRole; role <= kLastRole; ++role) {
    const String path = prefix + String(roleOf(role).controller);
    const checked_value<String> current = getProperty<String>(String(kPropertyNames[role]));
    // If the property already holds this path, the handler is called directly, so a parameter that
    // appeared or was replaced under the same path is still picked up.
    if (current.valid() && current.get() == path)
      onKeyPathChanged(role);
    else
      setProperty<String>(String(kPropertyNames[role]), path);
  }
  // Binding to a parameter sends no valueChanged, so its current values are read here, and the
  // display type is adopted if it differs from the one shown.
  onControllerChanged();
  Controller::EnumParam* display = enumController(kDisplayTypeRole);
  if (display && display->get() != m_uDisplayType) setDisplayType(display->get());
  invalidate();
}

Controller::BoolParam* IOLevelMeter::boolController(unsigned int role) const { return m_bindings[role].boolParam; }
Controller::EnumParam* IOLevelMeter::enumController(unsigned int role) const { return m_bindings[role].enumParam; }
Controller::FloatParam* IOLevelMeter::floatController(unsigned int role) const {
  return m_bindings[role].floatParam;
}

// The missing argument is returned when the role is unbound, so each caller chooses the behavior
// of a meter without that controller.
bool IOLevelMeter::readBool(unsigned int role, bool missing) const {
  Controller::BoolParam* p = boolController(role);
  return p ? p->get() : missing;
}
unsigned int IOLevelMeter::readEnum(unsigned int role, unsigned int missing) const {
  Controller::EnumParam* p = enumController(role);
  return p ? p->get() : missing;
}
float IOLevelMeter::readFloat(unsigned int role, float missing) const {
  Controller::FloatParam* p = floatController(role);
  return p ? p->get() : missing;
}

// Compares the current settings with those last acted on and returns if nothing differs. Switching
// the readout type from 1 to 0 changes maxPeak alone, so the meter is repainted but the scale and
// bar images are kept; another display, scale or K-System type rebuilds them.
void IOLevelMeter::onControllerChanged() {
  const bool enable = readBool(kEnableRole, false);
  const bool showPeakHold = readBool(kShowPeakHoldRole, false);
  const bool maxPeak = readEnum(kReadoutTypeRole, 1) == 0;
  const unsigned int kScale = readEnum(kKSystemScaleTypeRole, 1);
  const unsigned int scale = getScaleType();
  // A seen value that was never set counts as different, so the first call does the full rebuild.
  auto same = [](const auto& seen, const auto& now) { return seen.valid() && seen.get() == now; };
  const bool scaleSame =
      same(m_seenDisplayType, m_uDisplayType) && same(m_seenScaleType, scale) && same(m_seenKSystemScale, kScale);
  if (scaleSame && same(m_seenEnable, enable) && same(m_seenShowPeakHold, showPeakHold) && same(m_seenMaxPeak, maxPeak))
    return;
  m_seenEnable = checked_value<bool>(enable);
  m_seenShowPeakHold = checked_value<bool>(showPeakHold);
  m_seenMaxPeak = checked_value<bool>(maxPeak);
  m_seenDisplayType = checked_value<unsigned int>(m_uDisplayType);
  m_seenScaleType = checked_value<unsigned int>(scale);
  m_seenKSystemScale = checked_value<unsigned int>(kScale);
  m_zoneRange = std::make_pair(-60.0f, getMaxDb());
  if (!scaleSame) {
    updateScale();
    updateColorZones();
    renderBarImages();
  }
  invalidate();
}

// Rebuilds unconditionally after onControllerChanged, which returns early when the target type is
// the one thing that changed.
void IOLevelMeter::onLoudnessTargetTypeChanged() {
  onControllerChanged();
  updateScale();
  updateColorZones();
  renderBarImages();
  refresh();
  invalidate();
}

// The targets and the tolerance do not enter getMaxDb or getMinDb, so the scale stays valid and
// the work starts at the color zones.
void IOLevelMeter::onTargetChanged() {
  updateColorZones();
  renderBarImages();
  refresh();
  invalidate();
}

// The type is stored first because getScaleType, and with it everything onControllerChanged
// computes, depends on it.
void IOLevelMeter::setDisplayType(unsigned int t) {
  m_uDisplayType = t;
  onControllerChanged();
  updateColorZones();
  refresh();
  // Loudness display and mid/side source exclude each other. Here the new display type wins and
  // the source returns to 0; resolveSourceConflict handles the opposite case. Neither correction
  // creates the other conflict, so the two handlers do not keep triggering each other.
  if (isLoudnessType(t) && m_pMeterSource && m_pMeterSource->get() == 1) m_pMeterSource->setInOneGesture(0u);
  if (Controller::BoolParam* lufs = boolController(kEnableLUFSRole)) lufs->setInOneGesture(isLoudnessType(t));
  displayTypeChanged();
}

void IOLevelMeter::setMeterSource(bool midSide) {
  const unsigned int v = midSide ? 1u : 0u;
  if (m_pMeterSource) m_pMeterSource->setInOneGesture(v);
  resolveSourceConflict(v);
}

// Source 1 is mid/side. If it is chosen during a loudness display, the display type goes to 2,
// which shows RMS with peak. With no display type controller bound, nothing is changed.
void IOLevelMeter::resolveSourceConflict(unsigned int v) {
  if (v != 1 || !isLoudnessDisplay()) return;
  if (Controller::EnumParam* display = enumController(kDisplayTypeRole)) display->setInOneGesture(2u);
}

// An unbound source counts as 0. The zones and images are rebuilt explicitly because the source is
// not among the values onControllerChanged compares.
void IOLevelMeter::onMeterSourceChanged() {
  onControllerChanged();
  const unsigned int v = m_pMeterSource ? m_pMeterSource->get() : 0u;
  updateColorZones();
  renderBarImages();
  resolveSourceConflict(v);
  meterSourceChanged(v);
  invalidate();
}

void IOLevelMeter::OnLayoutLoaded() {
  // A key path that named nothing when it was set (its object not published
  // yet) is looked up again now that the layout is complete.
  for (unsigned int role = kFirstRole; role <= kLastRole; ++role) {
    const Binding& b = m_bindings[role];
    const checked_value<String> path = getProperty<String>(String(kPropertyNames[role]));
    if (!b.boolParam && !b.enumParam && !b.floatParam && path.valid() && !path.get().IsEmpty())
      onKeyPathChanged(role);
  }
  // Range index 1, log offset 0.005 and the -60 dB floor belong together, as in the tables of
  // setRangeIndex; changing one alone would make the scale and the color zones disagree.
  m_uRangeIndex = 1;
  m_fLogOffset = 0.005f;
  m_zoneRange = std::make_pair(-60.0f, getMaxDb());
  updateScale();
  updateColorZones();
  renderBarImages();
  invalidate();
  onControllerChanged();
  updateScale();
  updateColorZones();
  renderBarImages();
  invalidate();
  Controller::EnumParam* display = enumController(kDisplayTypeRole);
  // Runs even when the type is unchanged, so that the "Enable LUFS" parameter is brought in line
  // with it and displayTypeChanged is emitted at least once after loading.
  setDisplayType(display ? display->get() : m_uDisplayType);
  onMeterSourceChanged();
}

// ---- Property handlers -------------------------------------------------------------------------------

void IOLevelMeter::onMeterColorChanged(unsigned int) {
  updateColorZones();
  renderBarImages();
}

// Switching the counters also asks for a clip reset and clears the latched lights. Marking the
// data as new makes the next refresh rewrite the counts from the records already held.
void IOLevelMeter::onShowClipCountersChanged() {
  m_bShowClipCounters = boolProperty(kShowClipCounters);
  for (unsigned int c = 0; c < m_uColumns && c < m_uChannels; ++c) clipResetRequested(m_uStream, c);
  m_clipFlags.reset();
  m_bNewData = true;
}

// The clip light takes its height and offset from the bar's span, so the scale has to be rebuilt
// before the images. At a height of 200, going from height 10 to 20 with offset 2 cuts the span
// from 187 to 177.
void IOLevelMeter::onClipLightChanged() {
  m_nClipLightOffset = intProperty(kClipLightOffset);
  m_nClipLightHeight = intProperty(kClipLightHeight);
  updateScale();
  renderBarImages();
  invalidate();
}

unsigned int IOLevelMeter::colorProperty(unsigned int number) const {
  const checked_value<unsigned int> v = getProperty<unsigned int>(String(kPropertyNames[number]));
  return v.valid() ? v.get() : 0u;
}

bool IOLevelMeter::boolProperty(unsigned int number) const {
  const checked_value<bool> v = getProperty<bool>(String(kPropertyNames[number]));
  return v.valid() && v.get();
}

int IOLevelMeter::intProperty(unsigned int number) const {
  const checked_value<int> v = getProperty<int>(String(kPropertyNames[number]));
  return v.valid() ? v.get() : 0;
}

// Unlike colorProperty, the caller supplies the value for an unset property, so unset can be told
// apart from 0.
unsigned int IOLevelMeter::uintProperty(unsigned int number, unsigned int missing) const {
  const checked_value<unsigned int> v = getProperty<unsigned int>(String(kPropertyNames[number]));
  return v.valid() ? v.get() : missing;
}

// ---- Scale -------------------------------------------------------------------------------------------

unsigned int IOLevelMeter::getScaleType() const {
  // Loudness displays and peak/RMS displays keep separate scale settings, so changing the display
  // type can change the scale. An unbound controller gives 1, the non-linear scale.
  return readEnum(isLoudnessDisplay() ? kLUFSScaleTypeRole : kPeakRMSScaleTypeRole, 1);
}

// Top of the scale in dB. Without a target type controller it is 0 whatever the display. For
// scales 2 to 4 the relative and absolute tops lie 23 dB apart (9 and -14, 18 and -5), the
// distance of the default loudness target from 0.
float IOLevelMeter::getMaxDb() const {
  Controller::EnumParam* targetType = enumController(kLUFSTargetTypeRole);
  if (!targetType) return 0.0f;
  const bool relative = targetType->get() == 1;
  if (m_uDisplayType == 3) {
    switch (readEnum(kKSystemScaleTypeRole, 1)) {
      case 0: return 20.0f;
      case 2: return 12.0f;
      default: return 14.0f;
    }
  }
  const unsigned int scale = getScaleType();
  if (scale == 2 || scale == 3) return relative ? 9.0f : -14.0f;
  if (scale == 4) return relative ? 18.0f : -5.0f;
  if (isLoudnessDisplay()) return relative ? 20.0f : 0.0f;
  return 0.0f;
}

// Bottom of the scale in dB, used by the linear-in-dB law. For scales 2 to 4 it shifts by the same
// 23 dB as the top, so the extent is kept: scale 2 covers 30 dB from -44 to -14 and from -21 to 9.
// The other scales take their floor from the range index.
float IOLevelMeter::getMinDb() const {
  if (m_uDisplayType == 3) return -400.0f;
  // Without the target type the absolute scales apply.
  const bool relative = readEnum(kLUFSTargetTypeRole, 0) == 1;
  const unsigned int scale = getScaleType();
  if (scale == 2) return relative ? -21.0f : -44.0f;
  if (scale == 3) return relative ? -18.0f : -41.0f;
  if (scale == 4) return relative ? -36.0f : -59.0f;
  switch (m_uRangeIndex) {
    case 0: return -90.0f;
    case 2: return -30.0f;
    default: return -60.0f;
  }
}

bool IOLevelMeter::usesNonLinearLaw() const { return getScaleType() == 1 || m_uDisplayType == 3; }

// Computes the gain and offset of row = gain * ln(y) + offset, with row 0 at the bottom and
// m_nSpan at the top level. It must run again whenever the height, clip light, scale, display type
// or range index changes, since the pixel functions reuse the stored pair.
void IOLevelMeter::updateScale() {
  const int H = getHeight();
  // At height 200 with a clip light of 10 and an offset of 2, the span is 187. The min keeps
  // negative clip light settings from pushing the top past the window; below a height of 11 a
  // fixed 99 is used.
  m_nSpan = H >= 11 ? std::min(H - 1, H - 1 - m_nClipLightHeight - m_nClipLightOffset) : 99;
  const float S = static_cast<float>(m_nSpan);
  float range;
  float bottom;
  // The constant c is added before the logarithm, so silence lands on row 0 instead of at minus
  // infinity, and low levels are squeezed together. With c = 0.005, a top of 0 dB and a span of
  // 187, -40 dB lands on row 39; on a linear scale from -60 to 0 it would be row 62.
  if (usesNonLinearLaw()) {
    const float c = m_fLogOffset;
    range = lnStar((lin(getMaxDb()) + c) / c);
    bottom = lnStar(c);
  } else {
    range = lnStar(lin(getMaxDb() - getMinDb()));
    bottom = lnStar(lin(getMinDb()));
  }
  // A scale without extent maps everything to the bottom row.
  m_fPixelGain = range != 0.0f ? S / range : 0.0f;
  m_fPixelOffset = -m_fPixelGain * bottom;
}

// Maps a linear amplitude to a row without a silence test. Zero gives row 0 under the non-linear
// law and -10, below the scale, under the linear one. On a -60 to 0 scale with a span of 187, an
// amplitude of 0.1 is two thirds of the way up, row 125.
int IOLevelMeter::pixelWithoutTest(float x) const {
  float y = x;
  if (usesNonLinearLaw()) {
    y = x + m_fLogOffset;
  } else if (x <= 1e-20f) {
    return -10;
  }
  return roundHalfAway(m_fPixelGain * lnStar(y) + m_fPixelOffset);
}

// Amplitudes under 1e-07, that is below -140 dB, give -1, so silence lights no row even under the
// non-linear law, where zero would otherwise map to row 0.
int IOLevelMeter::pixelOf(float x) const { return x < 1e-07f ? -1 : pixelWithoutTest(x); }

int IOLevelMeter::pixelOfDb(float d) const { return d < -400.0f ? -1 : pixelOf(lin(d)); }

int IOLevelMeter::amplitudeToPixel(float x) {
  const unsigned int scale = getScaleType();
  // The controller may have changed before onControllerChanged has seen it; rebuilding here keeps
  // the row consistent with the scale type in force.
  if (!m_seenScaleType.valid() || m_seenScaleType.get() != scale) updateScale();
  return pixelWithoutTest(x);
}

// Each index selects a log offset for the non-linear law and a floor for the linear one. The
// offset grows with the index, so a higher one gives more of the bar to loud levels.
void IOLevelMeter::setRangeIndex(unsigned int index) {
  static const float kOffsets[3] = {5e-05f, 0.005f, 0.05f};
  static const float kFloors[3] = {-90.0f, -60.0f, -30.0f};
  // Zoom levels beyond the three are held at the nearest one, and counted.
  if (index > 2) ++m_uRangeIndexClamps;
  m_uRangeIndex = std::min(index, 2u);
  m_fLogOffset = kOffsets[m_uRangeIndex];
  m_zoneRange = std::make_pair(kFloors[m_uRangeIndex], getMaxDb());
  updateScale();
  updateColorZones();
  renderBarImages();
  invalidate();
}

// Lists the labeled marks from the bottom up. The non-linear scale uses a fixed table per range
// index; the others step evenly, index 1 giving -60, -54, -48 and so on until a mark reaches the
// top.
std::vector<IOLevelMeter::ScaleMark> IOLevelMeter::getScaleMarks() {
  static const float kLevel0[] = {-400, -90, -80, -70, -60, -50, -40, -30, -20, -12, -6, 0, 6, 12, 20};
  static const float kLevel1[] = {-400, -50, -40, -30, -20, -15, -10, -6, -3, 0, 3, 6, 9, 12, 15, 20};
  static const float kLevel2[] = {-400, -30, -20, -15, -10, -6, -3, 0, 3, 6, 9, 12, 15, 20};
  const float* table[3] = {kLevel0, kLevel1, kLevel2};
  const size_t sizes[3] = {sizeof(kLevel0) / sizeof(float), sizeof(kLevel1) / sizeof(float),
                           sizeof(kLevel2) / sizeof(float)};
  const unsigned int z = std::min(m_uRangeIndex, 2u);
  const bool nonLinear = getScaleType() == 1;
  const float step[3] = {10, 6, 3}, offset[3] = {90, 60, 30};
  const float top = getMaxDb();
  // A mark above this row ends the list. At a height of 200 the limit is 193, so a top mark at row
  // 187 is still included.
  const int limit = getHeight() - 1 - 6;
  std::vector<ScaleMark> marks;
  // Lower than any mark, so the first one cannot be taken for a repeat.
  float previous = -500.0f;
  for (unsigned int c = 0;; ++c) {
    float e;
    if (nonLinear) {
      if (c >= sizes[z]) break;
      e = table[z][c];
    } else {
      e = float(c) * step[z] - offset[z];
    }
    // A mark less than 2.5 dB below the top, or beyond it, becomes the top itself. With a top of
    // 14 the entry 12 turns into 14; the next entry, 15, gives 14 again, and the repeat ends the
    // loop.
    const float g = top < e + 2.5f ? top : e;
    const int y = amplitudeToPixel(g < -400.0f ? 0.0f : std::exp(g * 0.115129255f));
    if (y > limit || g == previous) break;
    String text(g > 0.0f ? "+" : "");
    if (g == -400.0f)
      text += String("-Inf");
    else
      text += String("%1").Arg(roundHalfAway(g));
    marks.push_back(ScaleMark{g, text, y});
    previous = g;
    if (!(g < 20.0f)) break;
  }
  return marks;
}

// ---- Results and refresh ------------------------------------------------------------------------------

void IOLevelMeter::onResults(const std::vector<LevelResult*>& results, checked_value<unsigned int>) {
  // The last result alone is used and earlier ones in the batch are skipped. With none, or a null
  // one, the old records stay and nothing is marked as new.
  if (results.empty() || !results.back()) return;
  const std::vector<ChannelLevels>& records = results.back()->channels;
  for (unsigned int i = 0; i < kMaxChannels; ++i) {
    // Slots past the layout's channels take record 0, which is how a mono layout fills its second
    // column.
    const unsigned int source = i < m_uChannels ? m_channelList[i] : 0u;
    // A result with fewer records than the layout is read only as far as it
    // goes; the slots it does not reach show silence.
    if (source < records.size()) {
      m_channelRecords[i] = records[source];
    } else {
      m_channelRecords[i] = ChannelLevels();
      m_channelRecords[i].maxMomentary = m_channelRecords[i].maxShortTerm = m_channelRecords[i].maxIntegrated =
          -400.0f;
    }
  }
  m_bNewData = true;
}

// Without new data the loop does nothing. Handlers that need the held records evaluated again
// therefore set m_bNewData. L, P and R go to the readouts in dB, while the rows come from linear
// amplitudes.
void IOLevelMeter::refresh() {
  bool changed = false;
  const bool maxPeak = readEnum(kReadoutTypeRole, 1) == 0;
  const unsigned int t = m_uDisplayType;
  for (unsigned int i = 0; i < m_uColumns; ++i) {
    if (!m_bNewData) continue;
    const ChannelLevels& r = m_channelRecords[i];
    int level = m_levelPixels[i], second = m_secondPixels[i], hold = m_holdPixels[i];
    int rangeLow = m_rangeLowPixels[i], rangeHigh = m_rangeHighPixels[i];
    // R stays at -1 for display types 0 to 2, which compute no loudness range.
    float L = 0.0f, P = 0.0f, R = -1.0f;
    const float g = r.relativeTargetGain;
    switch (t) {
      case 0:
        level = pixelOf(r.rms);
        second = level;
        hold = pixelOf(r.heldRMS);
        L = maxPeak ? dB(r.heldRMS) : dB(r.rms);
        P = maxPeak ? dB(r.maxRMS) : dB(r.heldRMS);
        break;
      case 1:
        level = pixelOf(r.peak);
        second = level;
        hold = pixelOf(r.heldPeak);
        L = maxPeak ? dB(r.heldPeak) : dB(r.peak);
        P = maxPeak ? dB(r.maxPeak) : dB(r.heldPeak);
        break;
      case 2:
        level = pixelOf(r.rms);
        second = pixelOf(r.peak);
        hold = pixelOf(r.heldPeak);
        L = maxPeak ? dB(r.heldRMS) : dB(r.rms);
        P = maxPeak ? dB(r.maxPeak) : dB(r.heldPeak);
        break;
      case 3:
        level = pixelOf(r.rmsK);
        second = pixelOf(r.peakK);
        hold = pixelOf(r.heldPeakK);
        L = dB(r.rmsK);
        P = maxPeak ? dB(r.maxPeakK) : dB(r.heldPeakK);
        R = r.loudnessRangeHigh - r.loudnessRangeLow;
        break;
      case 4:
      case 5:
      case 6: {
        const float loudness = t == 4 ? r.momentary : t == 5 ? r.shortTerm : r.integrated;
        level = pixelOf(loudness * g);
        second = pixelOf(r.peak);
        hold = pixelOf(r.heldPeak * g);
        // Momentary loudness reads out its maximum while its bar follows the current value. For
        // type 6, an integrated value of exactly 0 means there is no measurement yet, so the
        // remembered one is read out in its place.
        if (t == 4)
          L = dB(r.maxMomentary * g);
        else if (t == 6 && m_bRememberIntegrated && r.integrated == 0.0f && m_remembered.valid())
          L = dB(m_remembered.get());
        else
          L = dB(loudness * g);
        P = maxPeak ? dB(r.maxPeak * g) : dB(r.heldPeak * g);
        R = r.loudnessRangeHigh - r.loudnessRangeLow;
        if (t == 6) {
          // The range limits are already in dB, so the gain is added instead of multiplied: a gain
          // of 2 moves a limit of -30 to about -24.
          const float G = dB(g);
          rangeLow = pixelOfDb(r.loudnessRangeLow + G);
          rangeHigh = pixelOfDb(r.loudnessRangeHigh + G);
        }
        break;
      }
      default:
        break;
    }
    // A lit clip light keeps itself lit as long as the count stored by the previous refresh is not
    // 0, even if the record no longer reports the latch. The reset handlers therefore have to
    // clear m_clipFlags themselves.
    const bool clip = r.clipLatched || (m_clipFlags[i] && m_clipCounts[i] != 0);
    if (t <= 6) updateReadouts(i, L, P, R);
    if (storeChannel(i, level, second, hold, rangeLow, rangeHigh, clip, static_cast<int>(r.clipCount), r.over))
      changed = true;
  }
  // Cleared after the loop, because each column tests the flag.
  m_bNewData = false;
  if (changed) invalidate();
  // Zero is not remembered, so a reset of the measurement leaves the last real integrated value in
  // place.
  if (m_bRememberIntegrated && m_channelRecords[0].integrated > 0.0f)
    m_remembered = checked_value<float>(m_channelRecords[0].integrated);
}

// Unbound controllers fall back to a peak target of 0, target type 0, a loudness target of -23 and
// no tolerance, so the panel receives complete settings in any case.
void IOLevelMeter::updateReadouts(unsigned int column, float L, float P, float R) {
  if (!m_pReadoutPanel) return;
  IOReadoutPanel::ReadoutSettings settings;
  settings.displayType = static_cast<int>(m_uDisplayType);
  settings.peakTarget = readFloat(kPeakTargetRole, 0.0f);
  settings.lufsTargetType = static_cast<int>(readEnum(kLUFSTargetTypeRole, 0));
  settings.loudnessTarget = readFloat(kLoudnessTargetRole, kDefaultLoudnessTarget);
  settings.loudnessTolerance = readFloat(kLoudnessToleranceRole, 0.0f);
  settings.showLoudnessTolerance = m_bShowLoudnessTolerance;
  IOReadoutPanel::ChannelValues values;
  values.level = L;
  values.peak = P;
  values.range = R;
  m_pReadoutPanel->writeChannel(m_uStream, column, values, settings);
}

bool IOLevelMeter::storeChannel(unsigned int i, int level, int second, int hold, int rangeLow, int rangeHigh,
                                bool clip, int clipCount, bool secondFlag) {
  // Outside the loudness displays the second and hold rows may not fall below the level: with
  // level 120 and hold 110, hold becomes 120. Loudness displays keep the rows as computed, since a
  // loudness and a peak are different measures.
  if (!isLoudnessDisplay()) {
    second = std::max(second, level);
    hold = std::max(hold, level);
  }
  // The mirror, not the property: a refresh builds no property names.
  if (!m_bShowClipCounters) clipCount = 0;
  // Compared after the adjustments above, against values stored in the same adjusted form;
  // otherwise an unchanged input could look like a change and force a repaint on each refresh.
  const bool changed = m_levelPixels[i] != level || m_secondPixels[i] != second || m_holdPixels[i] != hold ||
                       m_rangeLowPixels[i] != rangeLow || m_rangeHighPixels[i] != rangeHigh ||
                       m_clipFlags[i] != clip || m_clipCounts[i] != clipCount || m_secondFlags[i] != secondFlag;
  // Has to be taken before the new count overwrites the old one below.
  const bool countChanged = m_clipCounts[i] != clipCount;
  m_levelPixels[i] = level;
  m_secondPixels[i] = second;
  m_holdPixels[i] = hold;
  m_rangeLowPixels[i] = rangeLow;
  m_rangeHighPixels[i] = rangeHigh;
  m_clipFlags[i] = clip;
  m_clipCounts[i] = clipCount;
  m_secondFlags[i] = secondFlag;
  // The text is formatted only when the count changed.
  if (countChanged && i < m_clipTexts.size()) {
    if (clipCount == 0)
      m_clipTexts[i]->setText(String(""));
    else if (clipCount > 99)
      m_clipTexts[i]->setText(String("..."));
    else
      m_clipTexts[i]->setText(String("%1").Arg(clipCount));
  }
  return changed;
}

// ---- Resets --------------------------------------------------------------------------------------------

void IOLevelMeter::onReadoutClicked(unsigned int side) {
  const bool loudness = isLoudnessDisplay();
  // A second column that merely repeats record 0 has no channel of its own and is left out.
  for (unsigned int c = 0; c < std::min(m_uChannels, m_uColumns); ++c) {
    if (m_pElement)
      m_pElement->ResetChannel(side, c, loudness);
    else
      channelResetRequested(side, c, loudness);
  }
  m_bNewData = true;
}

void IOLevelMeter::onClipTextClicked() {
  for (unsigned int c = 0; c < m_uColumns && c < m_uChannels; ++c) clipResetRequested(m_uStream, c);
  m_clipFlags.reset();
  m_bNewData = true;
}

// With an element the clip indicators are reset directly; otherwise the request goes out as a
// signal. Clearing m_clipFlags keeps the next refresh from holding the lights on through the old
// count.
void IOLevelMeter::resetClips() {
  for (unsigned int c = 0; c < m_uColumns && c < m_uChannels; ++c) {
    if (m_pElement)
      m_pElement->ResetClipIndicator(m_uStream, c);
    else
      clipResetRequested(m_uStream, c);
  }
  m_clipFlags.reset();
  m_bNewData = true;
}

// ---- Layout ----------------------------------------------------------------------------------------------

void IOLevelMeter::layoutChildren() {
  const int W = getWidth();
  const int m = static_cast<int>(m_uColumns);
  int gap = 0;
  // The gap is limited so that each column keeps at least one pixel where the width allows: width
  // 10 with four columns permits a gap of at most 2, leaving columns one pixel wide.
  if (m > 1 && (m_bTwoChannelMinimum || m_uChannels > 1))
    gap = std::max(0, std::min(m_nColumnGapLimit, (W - m) / (m - 1)));
  // Rounded down, so a few pixels may stay free at the right. Width 43 with two columns and a gap
  // of 3 gives columns of 20 at x 0 and 23.
  const int w = m > 0 ? std::max(0, (W - gap * (m - 1)) / m) : 0;
  for (int i = 0; i < m; ++i) {
    m_columnX[size_t(i)] = i * (w + gap);
    m_columnWidth[size_t(i)] = w;
  }
  m_nLoudnessBarWidth = W;
  for (int i = 0; i < m && size_t(i) < m_clipTexts.size(); ++i)
    m_clipTexts[size_t(i)]->setBounds(m_columnX[size_t(i)] + 1, 0, w, 5);
  // The height may have changed along with the width, and the span depends on it.
  updateScale();
}

// Right and bottom are inclusive, so a column at 23 with width 20 ends at 42. An unknown column
// gives a rectangle whose end lies before its start, the same form a column of width 0 takes
// horizontally.
Rect IOLevelMeter::getColumnRect(unsigned int column) const {
  if (column >= m_uColumns) return Rect(0, -1, 0, -1);
  return Rect(m_columnX[column], m_columnX[column] + m_columnWidth[column] - 1, 0, getHeight() - 1);
}

// The meter keeps ownership; the pointer is null for a column without a text.
IOPanelGlyphText* IOLevelMeter::getClipText(unsigned int column) const {
  return column < m_clipTexts.size() ? m_clipTexts[column].get() : nullptr;
}

// The returned context belongs to the meter. An index past the list gives null, which is also the
// answer before initMeter has created the contexts.
MemoryDrawContext* IOLevelMeter::getBarImage(unsigned int index) const {
  return index < m_masterContexts.size() ? m_masterContexts[index].get() : nullptr;
}

}  // namespace UI
