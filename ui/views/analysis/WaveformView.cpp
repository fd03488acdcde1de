#include "ui/views/analysis/WaveformView.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/DrawContext.h"
#include "ui/views/audio-canvas/TimeScale.h"

namespace UI {

namespace {
const char* const kWaveformColor = "Waveform Color";
}  // namespace

WaveformView::WaveformView(Frame* frame, Window* parent, const String& name,
                           DSP::Meter::MeterResultDelegate<Result>* delegate, unsigned int rate, unsigned int channel,
                           bool scrollItself)
    : Window(frame, parent, name),
      MeterUI<Result>(this, delegate, KeepNone, name, Hook(), Hook(), Hook(), Hook()),
      channelIndex(channel),
      autoScroll(scrollItself),
      sampleRate(static_cast<float>(rate)) {
  timeScale = std::make_unique<TimeScale>(String("%1 TimeScale").Arg(name), 0, 0, true);
  const uint64_t length = static_cast<uint64_t>(sampleRate * historySeconds);
  timeScale->setLength(length);
  timeScale->setViewRange(length ? TimeScale::SampleRange(0, length - 1) : TimeScale::SampleRange(1, 0), false);

  waveformColor = 0x80FFFFFFu;
  addStyledProperty<unsigned int>(String(kWaveformColor), Util::PropertyTypeName::Color(), 0x80FFFFFFu);
  getPropertyChangedSignal(String(kWaveformColor)).connect(this, [this]() {
    waveformColor = getProperty<unsigned int>(String(kWaveformColor)).value_or(0u);
    invalidate();
  });
  setDynamicLayout(LayoutFactoryMade);
}

WaveformView::~WaveformView() = default;

void WaveformView::setSampleRate(float rate) {
  const double samples = static_cast<double>(rate) * static_cast<double>(historySeconds);
  // A negative, NaN or endless span has no samples.
  const uint64_t length = samples >= 1.0 && samples < 1e15 ? static_cast<uint64_t>(samples) : 0u;
  timeScale->setLength(length);
  timeScale->setViewRange(length ? TimeScale::SampleRange(0, length - 1) : TimeScale::SampleRange(1, 0), true);
  sampleRate = rate;
  invalidate();
}

int64_t WaveformView::scaleLength() const { return static_cast<int64_t>(timeScale->length); }

void WaveformView::draw(DrawContext& dc) {
  rebuildOutline();
  AGGInlineRenderer renderer(String("WaveformView renderer"), &dc);
  if (!outlineX.empty())
    renderer.fillPolygon(outlineX.data(), outlineY.data(), static_cast<unsigned int>(outlineX.size()), waveformColor);
}

void WaveformView::layoutChildren() {
  timeScale->setPixelLength(getWidth());
  rebuildOutline();
  invalidate();
}

void WaveformView::onResults(const std::vector<Result*>& results, checked_value<unsigned int> /*index*/) {
  for (const Result* r : results) {
    writePosition += r->frameCount;
    // A block without the drawn channel keeps its time but not its values,
    // so that every kept entry holds that channel.
    if (r->maximums.size() <= channelIndex || r->minimums.size() <= channelIndex) {
      ++refusedBlocks;
      continue;
    }
    HistoryEntry entry;
    entry.endPosition = writePosition;
    entry.maxima = r->maximums;
    entry.minima = r->minimums;
    historyEntries.push_back(std::move(entry));
  }
  if (autoScroll && writePosition > scaleLength()) scrollBy(static_cast<uint32_t>(writePosition - scaleLength()));
  if (!autoScroll) dropOverflow();
  invalidate();
}

void WaveformView::clear() {
  historyEntries.clear();
  outlineX.clear();
  outlineY.clear();
  writePosition = scaleLength() - startOffset;
  invalidate();
}

void WaveformView::dropEntriesBeforeLastNegative() {
  size_t lastNegative = 0;
  bool found = false;
  for (size_t i = 0; i < historyEntries.size(); ++i) {
    if (historyEntries[i].endPosition < 0) {
      lastNegative = i;
      found = true;
    }
  }
  if (found) historyEntries.erase(historyEntries.begin(), historyEntries.begin() + static_cast<std::ptrdiff_t>(lastNegative));
}

// Without auto-scroll only the owner's scrolls remove entries; if they stop
// while blocks keep arriving, the history would grow without end. A block
// followed by more than two spans of newer audio goes, keeping one in front
// as a scroll does: any scroll that brings the newest audio within a span of
// the right edge leaves it beyond the left edge.
void WaveformView::dropOverflow() {
  const int64_t oldest = writePosition - 2 * scaleLength();
  while (historyEntries.size() > 1 && historyEntries[1].endPosition < oldest) {
    historyEntries.pop_front();
    ++overflowedBlocks;
  }
}

void WaveformView::scrollBy(uint32_t samples) {
  if (writePosition > scaleLength()) writePosition -= samples;
  for (HistoryEntry& e : historyEntries) e.endPosition -= samples;
  dropEntriesBeforeLastNegative();
}

void WaveformView::setPosition(int64_t position) {
  const int64_t d = position - writePosition;
  writePosition = position;
  for (HistoryEntry& e : historyEntries) e.endPosition += d;
  dropEntriesBeforeLastNegative();
}

void WaveformView::setOffset(int32_t samples) {
  startOffset = samples;
  writePosition -= samples;
}

checked_value<double> WaveformView::pixelOf(const HistoryEntry& entry) const {
  const int64_t age = scaleLength() - entry.endPosition;
  if (age <= 0) return checked_value<double>();
  return timeScale->getExactPixelForSample(true, static_cast<double>(age));
}

void WaveformView::rebuildOutline() {
  const size_t n = historyEntries.size();
  if (n < 3) return;
  outlineX.clear();
  outlineY.clear();
  const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
  const float middle = h * 0.5f;
  auto add = [this](float x, float y) {
    outlineX.push_back(x);
    outlineY.push_back(y);
  };
  if (historyEntries.back().endPosition <= 0) {
    add(w + 0.5f, middle + 1.0f);
    add(0.0f, middle + 1.0f);
    add(0.0f, middle);
    add(w + 0.5f, middle);
    return;
  }
  const unsigned int c = channelIndex;
  // Upper edge, newest first; the oldest entry only opens the lower edge.
  float lastX = -0.5f;
  for (size_t i = n - 1; i >= 1; --i) {
    const HistoryEntry& e = historyEntries[i];
    const checked_value<double> p = pixelOf(e);
    if (!p.valid()) continue;
    lastX = static_cast<float>(p.get() + 0.5);
    add(lastX, middle - (h * e.maxima[c]) * 0.5f);
  }
  // The one-pixel centre bar left of the oldest drawn block.
  add(lastX, middle + 1.0f);
  add(0.0f, middle + 1.0f);
  add(0.0f, middle);
  add(lastX, middle);
  for (size_t i = 0; i < n; ++i) {
    const HistoryEntry& e = historyEntries[i];
    const checked_value<double> p = pixelOf(e);
    if (!p.valid()) continue;
    add(static_cast<float>(p.get() + 0.5), middle + 1.0f - (h * e.minima[c]) * 0.5f);
  }
}

}  // namespace UI
