/*
 * Draws a track's segments as a coloured strip, one vertical line per pixel column. A finished
 * segmentation and changes of view, property, overlay switch or hover lead to rebuild, which works
 * out the colour of each column into columnColors and then paints the boundaries over them; draw
 * only replays that buffer. Colours follow the labels in order of first appearance, and the alpha
 * sets the hovered run apart from the rest. A click goes to the controller, which selects the run
 * at that column.
 */
#include "app/session/SegmentationView.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "TsBase/Util/CheckedMath.h"
#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/PropertyTypes.h"
#include "app-frame/CommandManager.h"
#include "app-frame/application/Application.h"
#include "app/dialogs/EnableSegmentationCommand.h"
#include "app/engine/AudioEngine.h"
#include "app/views/SegmentationController.h"
#include "ui/core/Canvas.h"
#include "ui/graphics/DrawContext.h"
#include "ui/views/audio-canvas/TimeScale.h"

namespace UI {

namespace {
const char* const kTypeColorNames[5] = {"Segment Color Type 1", "Segment Color Type 2", "Segment Color Type 3",
                                        "Segment Color Type 4", "Segment Color Type 5"};
const uint32_t kTypeColorDefaults[5] = {0xFF4575B4u, 0xFF74ADD1u, 0xFFE0F3F8u, 0xFF48E9B5u, 0xFF1CA674u};
const char* const kSilenceColor = "Silence Segment Color";
const char* const kBoundaryColor = "Segment Boundary Color";
const char* const kBoundaryWidth = "Segment Boundary Width";
const char* const kTransparency = "Transparency Percentage";
const char* const kTransparencyHighlight = "Transparency Percentage Highlight";

// Percent of full opacity, times 2.55 in single precision, rounded half away
// from zero (70 gives 179).
uint8_t alphaOfPercent(float percent) {
  // Written as a negation so that NaN also gives 0.
  if (!(percent > 0.0f)) return 0;
  const float scaled = percent * 2.55f;
  return static_cast<uint8_t>(std::min(255.0f, std::round(scaled)));
}

// The colour's own alpha is dropped: 0xFF4575B4 with alpha 179 (0xB3) gives 0xB34575B4.
uint32_t withAlpha(uint32_t color, uint8_t alpha) { return (color & 0x00FFFFFFu) | (uint32_t(alpha) << 24); }

bool isSilence(const String& label) { return label.Find("silence").valid(); }

}  // namespace

SegmentationView::SegmentationView(Frame* frame, Window* parent, TimeScale* scale, AudioEngine::AudioEngine* audio)
    : Window(frame, parent, "Segmentation View"),
      timeScale(scale),
      engine(audio),
      controller(new UIControllers::SegmentationController(scale, audio)),
      columnColors(static_cast<size_t>(scale ? std::max(scale->pixelLength, 0) : 0), 0xFF000000u) {
  std::copy(kTypeColorDefaults, kTypeColorDefaults + 5, segmentTypeColors);
  Util::ConfigFile* config = Application::instance ? Application::instance->getConfigFile() : nullptr;
  // With no application or config file the overlay is on.
  overlayEnabled = config ? config->GetBool("SegmentationOverlay", true) : true;
  setTracksMouseEnterLeave(true);
  if (engine) engine->segmentationFinished.connect(this, [this] { rebuild(); });
  if (timeScale) timeScale->viewChanged.connect(this, [this] { rebuild(); });
  if (Canvas* canvas = getCanvas())
    if (Command::CommandManager* commands = canvas->getCommandManager()) {
      Command::CommandManager::HandlerSignal& signal =
          commands->registerCommand(Command::EnableSegmentationCommand::kCommandId, {"Enable Segmentation Overlay"});
      Command::CommandManager::connectCommandImpl(
          signal, this, [this](const Command::CommandInvocation& invocation) { return onEnableCommand(invocation); });
    }

  // The property is added first, then read, then watched. The handlers outlive this constructor,
  // so read captures the name and field pointers by value; the names are static strings and the
  // fields belong to the view.
  auto addColor = [this](const char* name, uint32_t def, uint32_t* field) {
    addStyledProperty<unsigned int>(name, Util::PropertyTypeName::Color(), def);
    auto read = [this, name, field] { *field = getProperty<unsigned int>(name).value_or(0u); };
    read();
    getPropertyChangedSignal(name).connect(this, [this, read] {
      read();
      rebuild();
    });
  };
  for (int i = 0; i < 5; ++i) addColor(kTypeColorNames[i], kTypeColorDefaults[i], &segmentTypeColors[i]);
  addColor(kSilenceColor, 0xFF292A2Cu, &silenceColor);
  addColor(kBoundaryColor, 0xFF292A2Cu, &boundaryColor);
  addStyledProperty<unsigned int>(kBoundaryWidth, Util::PropertyTypeName::UInt(), 1u);
  boundaryWidth = getProperty<unsigned int>(kBoundaryWidth).value_or(0u);
  getPropertyChangedSignal(kBoundaryWidth).connect(this, [this] {
    boundaryWidth = getProperty<unsigned int>(kBoundaryWidth).value_or(0u);
    rebuild();
  });
  auto addPercent = [this](const char* name, float def, uint8_t* field) {
    addStyledProperty<float>(name, Util::PropertyTypeName::Float(), def);
    auto read = [this, name, field] { *field = alphaOfPercent(getProperty<float>(name).value_or(0.0f)); };
    read();
    getPropertyChangedSignal(name).connect(this, [this, read] {
      read();
      rebuild();
    });
  };
  addPercent(kTransparency, 70.0f, &fillAlpha);
  addPercent(kTransparencyHighlight, 100.0f, &highlightAlpha);
  // Comes last, when the colours, alphas and boundary width have been read.
  rebuild();
}

SegmentationView::~SegmentationView() = default;

bool SegmentationView::onEnableCommand(const Command::CommandInvocation& invocation) {
  const auto* command = dynamic_cast<const Command::EnableSegmentationCommand*>(&invocation);
  if (!command) return false;
  overlayEnabled = command->enabled;
  rebuild();
  return true;
}

float SegmentationView::sampleRate() const { return engine ? engine->getSampleRate().value_or(0.0f) : 0.0f; }

// Needs a time scale; the callers check for one, or loop over no columns without it.
uint64_t SegmentationView::sampleAtColumn(int x) const { return timeScale->getSampleFloorAtPixel(x, false, true); }

unsigned SegmentationView::segmentAtColumn(const std::vector<Segment>& segments, int x, float rate) const {
  return UIControllers::SegmentationController::segmentIndexAt(segments, sampleAtColumn(x), rate);
}

void SegmentationView::rebuild() {
  ++rebuildCount;
  Controller::TavroClipController* track = engine ? engine->getCurrentClipController() : nullptr;
  if (!track || !track->getClip()) {
    hide();
    return;
  }
  // Watched before the checks below, so a track that has no segments yet is followed as well.
  trackWatch.watch(track, this, [this] { hide(); });
  const std::vector<Segment> segments = track->getSegments();
  if (!overlayEnabled || segments.empty() || !timeScale) {
    hide();
    return;
  }
  show();
  // The order matters: this call sizes and fills columnColors, and the boundaries then overwrite
  // parts of it.
  computeColumnColors(segments);
  if (boundaryWidth != 0) paintBoundaries(segments);
  invalidate();
}

void SegmentationView::computeColumnColors(const std::vector<Segment>& segments) {
  segmentColors.resize(segments.size());
  std::map<std::string, uint32_t> labelColors;
  unsigned types = 0;
  for (size_t i = 0; i < segments.size(); ++i) {
    const std::string label = segments[i].label.StdString();
    auto found = labelColors.find(label);
    if (found == labelColors.end()) {
      uint32_t color = silenceColor;
      // The counter goes up only for a new label that is not silence. Labels A, B, silence, A, C
      // get type 1, type 2, the silence colour, type 1 and type 3; a sixth distinct label and
      // later ones share the fifth colour.
      if (!isSilence(segments[i].label)) color = segmentTypeColors[std::min(types++, 4u)];
      found = labelColors.emplace(label, color).first;
    }
    segmentColors[i] = found->second;
  }
  const float rate = sampleRate();
  const int n = timeScale ? std::max(timeScale->pixelLength, 0) : 0;
  columnColors.resize(static_cast<size_t>(n));
  // Without segments there is no entry in segmentColors to look up; the 0 written here is fully
  // transparent.
  if (segments.empty()) {
    std::fill(columnColors.begin(), columnColors.end(), 0u);
    return;
  }
  columnSamples.resize(static_cast<size_t>(n));
  // The samples are gathered first, so the controller resolves the whole row in one call and
  // leaves one segment index per column in columnSegments.
  for (int x = 0; x < n; ++x) columnSamples[static_cast<size_t>(x)] = sampleAtColumn(x);
  UIControllers::SegmentationController::segmentIndicesAt(segments, columnSamples, rate, columnSegments);
  for (int x = 0; x < n; ++x) {
    const unsigned i = columnSegments[static_cast<size_t>(x)];
    // Both ends of the highlighted range count: with 2 and 4, segments 2, 3 and 4 are lit.
    const bool lit = highlightActive && highlightFirst <= i && i <= highlightLast;
    columnColors[static_cast<size_t>(x)] = withAlpha(segmentColors[i], lit ? highlightAlpha : fillAlpha);
  }
}

void SegmentationView::paintBoundaries(const std::vector<Segment>& segments) {
  const int n = static_cast<int>(columnColors.size());
  if (segments.empty() || n == 0 || !timeScale) return;
  const float rate = sampleRate();
  // Only boundaries in view are painted. With segment 2 at the first column and 5 at the last, the
  // ends of 2, 3 and 4 are drawn; 5 still runs at the last column, so its end is left out.
  const unsigned a = segmentAtColumn(segments, 0, rate), b = segmentAtColumn(segments, n - 1, rate);
  if (b <= a) return;
  for (unsigned i = a; i < b; ++i) {
    // A stored end time far beyond the track (1e30 s) stands at the last
    // sample that a time can name; NaN and negative times at 0.
    const uint64_t end = Util::saturatingCast<uint64_t>(std::trunc(double(segments[i].endTime) * rate));
    const int64_t p = timeScale->getPixelForSample(end, false).get();
    // Computed in double, so a boundary near the left edge may go below 0 before it is cut: p = 0
    // and width 3 give -1.5, truncated to -1, then 0. The cap at n - 1 below keeps the writes
    // inside columnColors; a start beyond it paints nothing.
    const double firstExact = std::trunc(double(p) - boundaryWidth * 0.5);
    const int64_t first = firstExact > 0.0 ? static_cast<int64_t>(firstExact) : 0;
    const int64_t last = std::min<int64_t>(first + boundaryWidth, n - 1);
    for (int64_t x = first; x <= last; ++x) columnColors[static_cast<size_t>(x)] = boundaryColor;
  }
}

void SegmentationView::draw(DrawContext& dc) {
  // The buffer may date from another scale length; then nothing is drawn until a rebuild brings
  // the two sizes together.
  if (!timeScale || columnColors.size() != static_cast<size_t>(std::max(timeScale->pixelLength, 0))) return;
  const int h = getHeight();
  for (size_t x = 0; x < columnColors.size(); ++x) {
    const uint32_t c = columnColors[x];
    // The top byte of the colour is handed over again as the separate alpha argument.
    dc.drawLine(Point(int(x), 0), Point(int(x), h), c, false, static_cast<unsigned char>(c >> 24));
  }
}

void SegmentationView::updateHover(const Point& pt) {
  Controller::TavroClipController* track = engine ? engine->getCurrentClipController() : nullptr;
  if (!track || !timeScale) return;
  const std::vector<Segment> segments = track->getSegments();
  if (segments.empty()) return;
  const unsigned i = segmentAtColumn(segments, pt.x, sampleRate());
  const std::pair<unsigned, unsigned> run = UIControllers::SegmentationController::labelRunAround(segments, i);
  // Without this return, each mouse move within one run would rebuild all the columns.
  if (highlightActive && run.first == highlightFirst && run.second == highlightLast) return;
  highlightFirst = run.first;
  highlightLast = run.second;
  highlightActive = true;
  rebuild();
}

bool SegmentationView::onMouseMove(const Point& pt, unsigned) {
  updateHover(pt);
  return true;
}

void SegmentationView::onMouseLeave() {
  // The run's bounds stay as they are; updateHover tests the flag first, so coming back to the
  // same run lights it again.
  highlightActive = false;
  rebuild();
}

bool SegmentationView::onMouseLeftPress(const Point& pt, unsigned) {
  controller->selectRunAt(pt.x);
  return true;
}

}  // namespace UI
