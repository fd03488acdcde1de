/*
 * Plots streamed audio as a stereo image and paints it as a Lissajous or polar display. Each batch
 * of results is conditioned and marked sample by sample in a grid of float cells, and older marks
 * fade a few rows at a time. Drawing later turns the grid into bitmap pixels and adds the guide
 * lines; mode 2 goes through its own level analysis instead. In a cell, a positive value is
 * brightness, 0 is empty and -1 is a clipped sample. Layout sizes the grid and bitmap, so it must
 * come before plotting, and clearing resets the state that the modes share.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Vectorscope/Vectorscope.h"

#include <algorithm>
#include <cmath>

#include "PluginCore/Plugin.h"
#include "PluginCore/PluginDSPSet.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/DSPSet.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/PhaseMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Varnel.h"
#include "controller/Param.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/Text.h"

namespace UI {
inline namespace Varnel {

namespace {

constexpr float kPi = 3.14159265358979323846f;
using RootParams = ::DSP::Varnel::Varnel;

// Adapts a plugin to the host interface. A null plugin reads as sample rate 0, transport state 0
// and not processing; the pointer is not owned.
class PluginServices : public VectorscopeHost {
 public:
  explicit PluginServices(Plugin* plugin) : plugin_(plugin) {}
  float sampleRate() override { return plugin_ ? plugin_->GetSampleRate() : 0.0f; }
  int transportState() override { return plugin_ ? plugin_->GetTransportState() : 0; }
  bool isProcessing() override { return plugin_ && plugin_->IsProcessing(); }

 private:
  Plugin* plugin_;
};

Vectorscope::Streamer* findStreamer(Plugin* plugin) {
  if (!plugin) return nullptr;
  const ::DSP::PluginDSPSet::ElementMap& elements = plugin->GetDSPSet().GetElements();
  const auto it = elements.find(String(::DSP::VarnelPlugin::DSPSet::kAudioStreamer));
  // An element of another type under this name also gives null, and construct() then runs without
  // a source.
  return it == elements.end() ? nullptr : dynamic_cast<Vectorscope::Streamer*>(it->second);
}

uint32_t premultiplied(uint32_t color, unsigned a) {
  if (a == 0) return 0;
  // Dividing by 256 instead of 255 would darken a full channel here: (255 * 255 + 128) >> 8 is
  // 254. At a = 128 the same channel gives 128.
  if (a == 255) return color;
  const uint32_t r = (((color >> 16) & 0xFF) * a + 128) >> 8;
  const uint32_t g = (((color >> 8) & 0xFF) * a + 128) >> 8;
  const uint32_t b = ((color & 0xFF) * a + 128) >> 8;
  return (uint32_t(a) << 24) | (r << 16) | (g << 8) | b;
}

}  // namespace

Vectorscope::Vectorscope(Frame* frame, Window* parent, String name, Plugin* plugin, RootElement* root,
                         PhaseElement* phase, int /*variant*/)
    : Window(frame, parent, name), ownedHost_(new PluginServices(plugin)), host_(ownedHost_.get()), phase_(phase),
      root_(root) {
  construct(findStreamer(plugin));
}

// The host is borrowed: host_ is used in layout-independent calls such as draw and
// onTransportTick, so it must outlive the view.
Vectorscope::Vectorscope(Frame* frame, Window* parent, String name, VectorscopeHost& host, Streamer* streamer,
                         RootElement* root, PhaseElement* phase)
    : Window(frame, parent, name), host_(&host), phase_(phase), root_(root) {
  construct(streamer);
}

void Vectorscope::construct(Streamer* streamer) {
  streamer_ = streamer;
  // Starting from the current transport state keeps a view opened during playback from being
  // cleared by its first tick.
  wasPlaying_ = host_->transportState() == 2;

  const unsigned channels = channelCount();
  channelCopies_.resize(channels);
  midSide_.resize(channels);
  curve_.assign(kBins, 0.0f);
  peakHold_.assign(kBins, 0.0f);
  powered_.assign(kBins, 0.0f);
  histogram_.assign(kBins, 0.0);
  smoothed_.assign(kBins, 0.0);
  xTable_.assign(kBins, 0.0f);
  yTable_.assign(kBins, 0.0f);
  scratch_.assign(kBins, 0.0f);
  polygonX_.assign(kBins + 2, 0.0f);
  polygonY_.assign(kBins + 2, 0.0f);
  // A 1 x 1 placeholder gives the drawing code a bitmap to query before the first layout.
  bitmap_ = Native::DIBSection::create(Size(1, 1), 1.0f);

  const float fs = host_->sampleRate();
  // S is fs / 256, so the coefficients derived from it count time in steps of 256 samples. At
  // 48000 S is 187.5 and histogramDecay_ is exp(-1 / 18.75), about 0.948. With fs = 0 the
  // exponents become minus infinity: decays are 0 and the attack and release are 1.
  const float S = fs * 0.00390625f;
  normPeakDecay_ = std::exp(-1.0f / (0.8f * fs));
  peakDecay_ = std::exp(-1.0f / (0.1f * fs));
  histogramDecay_ = std::exp(-1.0f / (0.1f * S));
  holdDecay_ = std::exp(-1.0f / (15.0f * S));
  polarNormAttack_ = 1.0f - std::exp(-1.0f / (0.05f * S));
  polarNormRelease_ = 1.0f - std::exp(-1.0f / S);
  int32_t half = fs > 0.0f ? int32_t(0.01f * fs) : 0;
  if (half <= 0) half = 1;
  smoothers_.Configure(4, half, 0.0);
  // The first argument comes out as 0, 4096, 8192 and 12287, which spaces the four smoothers about
  // a quarter of 16384 apart.
  for (unsigned i = 0; i < 4; ++i) smoothers_[i].SetPasses(uint32_t(std::floor(i * 16383.0 / 4.0 + 0.5)), 16384);
  const ::DSP::Enveloper settings;
  envelopers_.assign(4, settings);
  // A nine-point raised cosine whose weights sum to 1, so smoothing with it keeps the level. The
  // half-step offset keeps the end weights above zero: about 0.007 at the ends and 0.222 in the
  // middle.
  for (unsigned i = 0; i < 9; ++i) kernel_[i] = (1.0f - std::cos((float(i) + 0.5f) * 2.0f * kPi / 9.0f)) / 9.0f;

  Text* label = new Text(getFrame(), this, String("Mono Label"), String("Mono"), checked_value<unsigned int>(),
                         LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                         checked_value<String>(), false);
  label->setProperty<unsigned int>(String("Color"), kMonoLabelColor);
  label->setDynamicLayout(LayoutAlwaysSaved);
  label->hide();

  if (streamer_) {
    // The handler is connected before delivery starts, so no batch can arrive without a receiver.
    streamer_->resultSignal.connect(
        this, [this](Streamer* s, const std::vector<StreamerResult*>& batch) { onResults(s, batch); });
    streamer_->StartDelivery();
  }
  // The dot modes share one grid but map samples to it differently, so marks from the old mode
  // would be wrong in the new one.
  if (Controller::EnumParam* m = root_->GetEnumController(String("Vectorscope Mode")))
    m->valueChanged.connect(this, [this](const unsigned int&) { clearDisplay(); });
}

Vectorscope::~Vectorscope() {
  if (streamer_) streamer_->StopDelivery();
}

unsigned Vectorscope::mode() const { return root_->GetEnumParam(::DSP::kUIThread, RootParams::kVectorscopeMode); }

unsigned Vectorscope::channelCount() const { return root_->GetNumChannels(); }

float Vectorscope::cell(int row, int column) const {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return 0.0f;
  return rowTable_[size_t(row)][column];
}

// ---- Layout, input, clearing -----------------------------------------------

void Vectorscope::layoutChildren() {
  const Rect& r = getRect();
  // The rectangle's right and bottom edges are inclusive. A width of 204 gives W_ = 200 and H_ =
  // 100.
  const int width = r.right - r.left + 1, height = r.bottom - r.top + 1;
  // An oversized rectangle leaves the previous layout, including tooSmall_, in force.
  if (width > kMaxSide || height > kMaxSide) return;
  W_ = width - 4;
  H_ = int(float(W_) * 0.5f);
  // The row count may shrink, and a cursor left past the end would make fadeRows() fail.
  rowCursor_ = 0;
  // A rectangle of no height has no rows to size.
  if (W_ < 20 || H_ < 20 || height < 1) {
    tooSmall_ = true;
    return;
  }
  tooSmall_ = false;
  rows_ = height;
  columns_ = width;
  // resize() keeps old cells, which a new width would shift to other columns. The clearDisplay()
  // at the end zeroes them; if it returns early the grid was already blank, and added cells start
  // at 0.
  intensity_.resize(size_t(height) * size_t(width), 0.0f);
  rowTable_.resize(size_t(height));
  // The row pointers lead into intensity_ and must be rebuilt after each resize, which may move
  // its storage.
  for (int i = 0; i < height; ++i) rowTable_[size_t(i)] = intensity_.data() + size_t(i) * size_t(width);
  bitmap_ = Native::DIBSection::create(Size(W_, W_), 1.0f);
  const float radius = float(W_ / 2 + 1);
  for (unsigned j = 0; j < kBins; ++j) {
    // Bins fan over the upper half circle: j = 0 points left at -90 degrees, j = 254 straight up,
    // and j = 508 would point right.
    const float t = float(j) * kPi / 508.0f - kPi / 2.0f;
    xTable_[j] = std::sin(t) * radius;
    yTable_[j] = -radius * std::cos(t);
  }
  clearDisplay();
}

bool Vectorscope::onMouseLeftPress(const Point&, unsigned) {
  clearDisplay();
  return true;
}

bool Vectorscope::onMouseRightPress(const Point&, unsigned) {
  rightClicked();
  return true;
}

void Vectorscope::clearDisplay() {
  // Repeated calls cost nothing and cause no repaint until onResults() lowers the flag again.
  if (cleared_) return;
  cleared_ = true;
  ++clears_;
  std::fill(intensity_.begin(), intensity_.end(), 0.0f);
  std::fill(curve_.begin(), curve_.end(), 0.0f);
  std::fill(histogram_.begin(), histogram_.end(), 0.0);
  std::fill(peakHold_.begin(), peakHold_.end(), 0.0f);
  for (size_t i = 0; i < channelCopies_.size() && i < midSide_.size(); ++i) {
    if (channelCopies_[i].empty() || midSide_[i].empty()) continue;
    std::fill(channelCopies_[i].begin(), channelCopies_[i].end(), 0.0f);
    std::fill(midSide_[i].begin(), midSide_[i].end(), 0.0f);
  }
  for (Ormelin::RunningHann<double>& s : smoothers_) s.Reset();
  std::fill(std::begin(peakDetectors_), std::end(peakDetectors_), 0.0f);
  for (::DSP::Enveloper& e : envelopers_) e.Reset();
  // Starting the peak at 0.25 limits the first auto-normalise gain to about 4, instead of the huge
  // gain a zero peak would give.
  normPeak_ = 0.25f;
  polarNormLevel_ = 1.0f;
  // Forces updateFade() to recompute even if the block length is unchanged, since the mode or grid
  // size may differ now.
  decayDirty_ = true;
  invalidate();
}

void Vectorscope::onTransportTick() {
  const bool playing = host_->transportState() == 2;
  const bool processing = host_->isProcessing();
  // Clears only on the change into playing while processing. If playback begins before processing
  // does, the clear waits until both hold.
  if (!wasPlaying_ && playing && processing) clearDisplay();
  wasPlaying_ = playing && processing;
}

// ---- Intake -----------------------------------------------------------------

void Vectorscope::onResults(Streamer*, const std::vector<StreamerResult*>& batch) {
  if (batch.empty() || tooSmall_) return;
  // Blanking while hidden keeps a stale picture from appearing when the view is shown again.
  if (!isShowing()) {
    clearDisplay();
    return;
  }
  cleared_ = false;
  // The last record's length is used for the whole batch, then cut to what each channel holds: 512
  // frames with a 480-sample channel plots 480.
  blockLength_ = batch.back()->frames;
  const unsigned C = channelCount();
  const float* data[8] = {};
  const unsigned maxChannels = unsigned(sizeof(data) / sizeof(data[0]));
  for (const StreamerResult* record : batch) {
    if (record->frames == 0) continue;
    if (C == 0 || C > maxChannels || record->channels.size() < C || blockLength_ <= 0) continue;
    // Only what the record holds is read.
    size_t n = size_t(blockLength_);
    for (unsigned c = 0; c < C; ++c) {
      data[c] = record->channels[c].data();
      n = std::min(n, record->channels[c].size());
    }
    if (n == 0) continue;
    switch (mode()) {
      case 0:
        plotLissajous(unsigned(n), data);
        break;
      case 1:
        plotPolarSample(unsigned(n), data);
        break;
      case 2:
        analysePolarLevel(unsigned(n), data);
        break;
      default:
        break;
    }
  }
  invalidate();
}

// ---- Dot modes ----------------------------------------------------------------

void Vectorscope::updateFade(unsigned n, int D, bool history) {
  if (n == lastBlockLength_ && !decayDirty_) return;
  const float SR = root_->GetSampleRate();
  if (SR > 0.0f && D > 0) {
    // Enough rows per block to visit the whole grid about 30 times a second. For n = 512, 204 rows
    // and 48000 Hz that is 65.28, rounded up to 66. The 64-bit product avoids overflow.
    const uint64_t product = uint64_t(n) * uint64_t(rows_) * 30u;
    rowsPerCall_ = int(std::ceil(float(product) / SR));
    const float g = history ? 2.0f : 0.1f;
    // g is roughly the fade's time constant in seconds, with D standing in for the row count. With
    // the numbers above and D = 200, the factor per visit is about 0.72, or 0.98 with history.
    rowDecay_ = std::exp(-1.0f / (SR * float(rowsPerCall_) / float(uint64_t(D) * n) * g));
  } else {
    rowsPerCall_ = 0;
  }
  lastBlockLength_ = n;
  decayDirty_ = false;
}

bool Vectorscope::fadeRows(bool history) {
  const float floor = history ? 0.001f : 0.0f;
  for (int k = 0; k < rowsPerCall_; ++k) {
    const int q = rowCursor_;
    if (q < 0 || q >= rows_) return false;
    float* row = rowTable_[size_t(q)];
    for (int c = 0; c < W_; ++c) {
      float v = row[c];
      // Clip marks are negative and so never fade; they stay until the display is cleared.
      if (v > 0.0f) {
        v *= rowDecay_;
        // With history on, a faded cell settles at 0.001 and remains visible; otherwise it drops
        // to 0 and disappears.
        if (v < 0.001f) v = floor;
        row[c] = v;
      }
    }
    rowCursor_ = q + 1 == rows_ ? 0 : q + 1;
  }
  return true;
}

bool Vectorscope::condition(float& l, float& r, bool autoNormalise) {
  // A sample that is no number draws as silence, not as a dot at the corner.
  if (l != l) l = 0.0f;
  if (r != r) r = 0.0f;
  bool clipped = false;
  // Infinities are clamped here too, so the peak tracked below never exceeds 1 once samples
  // arrive.
  if (l > 1.0f) l = 1.0f, clipped = true;
  if (l < -1.0f) l = -1.0f, clipped = true;
  if (r > 1.0f) r = 1.0f, clipped = true;
  if (r < -1.0f) r = -1.0f, clipped = true;
  // The stored peak decays once per sample pair, so the second channel is compared without another
  // decay.
  normPeak_ = std::max(std::fabs(r), normPeak_ * normPeakDecay_);
  normPeak_ = std::max(std::fabs(l), normPeak_);
  if (normPeak_ < 1e-5f) normPeak_ = 0.0f;
  if (autoNormalise && !clipped) {
    // The small offset avoids dividing by zero in silence. With a peak of 0.25, a sample of 0.1
    // becomes about 0.4. Clipped pairs skip this and keep their clamped values.
    const float k = 1.0f / (normPeak_ + 1e-5f);
    l *= k;
    r *= k;
    if (std::fabs(l) < 1e-20f) l = 0.0f;
    if (std::fabs(r) < 1e-20f) r = 0.0f;
    if (std::fabs(l) > 1.0f || std::fabs(r) > 1.0f) {
      const float m = std::max(std::fabs(l), std::fabs(r));
      normPeak_ *= m;
      l /= m;
      r /= m;
    }
  }
  return clipped;
}

void Vectorscope::mark(int row, int column, bool clipped) {
  float& c = rowTable_[size_t(row)][column];
  if (clipped)
    c = -1.0f;
  else if (c != -1.0f)
    c = 1.0f;
}

void Vectorscope::plotLissajous(unsigned n, const float* const* data) {
  const bool history = root_->GetBoolParam(::DSP::kUIThread, RootParams::kVectorscopeHistory);
  updateFade(n, H_, history);
  if (!fadeRows(history)) return;
  const bool autoNormalise = root_->GetBoolParam(::DSP::kUIThread, RootParams::kVectorscopeAutoNormalize);
  const bool stereo = channelCount() > 1;
  const float A = float(H_ - 1) * 0.25f;
  for (unsigned i = 0; i < n; ++i) {
    float l = data[0][i];
    float r = stereo ? data[1][i] : data[0][i];
    const bool clipped = condition(l, r, autoNormalise);
    // Rotates the pair by 45 degrees so that equal channels form a vertical line. With H_ = 100, A
    // is 24.75: l = 1, r = 0 gives x = 25 and y = 24, and the H_ / 2 added when marking makes the
    // column 75.
    int x = H_ / 2 + int(std::lround(A * (r - l)));
    int y = H_ - 1 - H_ / 2 - int(std::lround(A * (r + l)));
    x = std::min(std::max(x, 1), W_ - 1);
    y = std::min(std::max(y, 1), W_ - 1);
    // Before the first layout W is 0 and the clamp gives -1.
    if (y < 0 || y >= rows_) return;
    mark(y, x + H_ / 2, clipped);
  }
}

void Vectorscope::plotPolarSample(unsigned n, const float* const* data) {
  const bool history = root_->GetBoolParam(::DSP::kUIThread, RootParams::kVectorscopeHistory);
  updateFade(n, W_, history);
  if (!fadeRows(history)) return;
  const bool autoNormalise = root_->GetBoolParam(::DSP::kUIThread, RootParams::kVectorscopeAutoNormalize);
  const bool stereo = channelCount() > 1;
  for (unsigned i = 0; i < n; ++i) {
    float l = data[0][i];
    float r = stereo ? data[1][i] : data[0][i];
    const bool clipped = condition(l, r, autoNormalise);
    float theta = std::atan2(r - l, r + l);
    // Folds the lower half plane onto the upper one, so a sample and its negative land on the same
    // spot: l = r = -1 gives pi, which becomes 0.
    if (std::fabs(theta) > kPi / 2.0f) theta -= kPi;
    // The sum of the two magnitudes is twice the louder channel, so rho is W_ / 2 times that
    // channel's level. With W_ = 200, l = 1, r = 0 lies at -45 degrees and radius 100, which is
    // column 29, row 28.
    float rho = float(W_) * 0.25f * (std::fabs(r + l) + std::fabs(r - l));
    if (clipped) rho = std::min(rho, float(W_ / 2));
    int column = W_ / 2 + int(std::rint(std::sin(theta) * rho));
    column = std::min(std::max(column, 0), W_ + 1);
    int row = W_ - 1 - W_ / 2 - int(std::rint(std::cos(theta) * rho));
    row = std::min(std::max(row, 0), W_ + 4);
    if (row < 0 || row >= rows_) return;
    mark(row, column, clipped);
  }
}

// ---- Drawing ----------------------------------------------------------------

void Vectorscope::draw(DrawContext& dc) {
  if (tooSmall_) return;
  // The exchange reads and lowers the flag in one step, so one raised reset clears once and a
  // reset raised meanwhile is not lost.
  if (phase_ && phase_->resetRaised.exchange(false, std::memory_order_acq_rel)) clearDisplay();
  switch (mode()) {
    case 0:
      drawLissajous(dc);
      break;
    case 2:
      drawPolarLevel(dc);
      break;
    default:
      drawPolarSample(dc);
      break;
  }
}

void Vectorscope::convertIntensity(bool history, bool active) {
  if (!history && !active) return;
  const float e = history ? 200.0f : 255.0f;
  const int rows = std::min(rows_, bitmap_->getHeight());
  const int columns = std::min(W_, bitmap_->getWidth());
  for (int y = 0; y < rows; ++y) {
    const float* cells = rowTable_[size_t(y)];
    uint32_t* pixels = bitmap_->row(y);
    for (int x = 0; x < columns; ++x) {
      const float v = cells[x];
      if (v > 0.0f) {
        int l = int(e);
        if (active) {
          // Fresh dots stand out: v = 1 gives opacity 255, while v = 0.5 without history gives 89.
          // With history a cell at 0.001 still gets 55, the same opacity all positive cells get
          // when processing stops.
          const float w = v > 0.99f ? v : v > 0.98f ? 0.29f * v + 0.7f : 0.7f * v;
          l = std::min(std::max(int(std::rint(e - w * e)), 0), 255);
        }
        pixels[x] = premultiplied(kTraceColor, unsigned(255 - l));
      } else {
        pixels[x] = v < 0.0f ? kClipColor : 0u;
      }
    }
  }
}

void Vectorscope::drawLissajous(DrawContext& dc) {
  const bool history = root_->GetBoolParam(::DSP::kUIThread, RootParams::kVectorscopeHistory);
  const bool active = host_->isProcessing();
  if (history || active) {
    convertIntensity(history, active);
  } else {
    const int rows = std::min(rows_, bitmap_->getHeight());
    // With neither history nor processing, convertIntensity() would leave old pixels in place, so
    // they are blanked here.
    for (int y = 0; y < rows; ++y) std::fill(bitmap_->row(y), bitmap_->row(y) + bitmap_->getWidth(), 0u);
  }
  dc.drawDIBSection(bitmap_, Rect(0, W_ - 1, 0, H_ - 1), Point(3, 1), true, 255);

  const Point origin = dc.getOrigin();
  dc.setOrigin(Point(origin.x + 2, origin.y));
  // For H = 100 the diamond's corners are (100, 1), (51, 51), (150, 51) and (100, 100); the two
  // faint lines cross inside it.
  const int H = H_, c = 1 + int(0.5f * float(H)), h32 = int(1.5f * float(H)), q3 = (3 * H) / 4;
  const Point P1(H, 1), P2(c, c), P3(h32, c), P4(H, H);
  dc.drawLine(Point(H - 1, 2), Point(c + 1, c - 1), kGridColor, false, 50);
  dc.drawLine(P2, P4, kGridColor, false, 50);
  dc.drawLine(Point(H + 1, H - 1), Point(P3.x - 1, c + 1), kGridColor, false, 50);
  dc.drawLine(P3, P1, kGridColor, false, 50);
  dc.drawLine(Point(H / 4 + H / 2 + 2, q3), Point(H / 2 + q3, H / 4 + 2), kFaintGridColor, false, 50);
  dc.drawLine(Point(H / 2 + q3, q3), Point(H / 4 + H / 2 + 2, H / 4 + 2), kFaintGridColor, false, 50);
  // The 2 pixel shift applies to the grid only and must be undone before the base class draws.
  dc.setOrigin(origin);
  Window::draw(dc);
}

void Vectorscope::drawPolarSample(DrawContext& dc) {
  const bool history = root_->GetBoolParam(::DSP::kUIThread, RootParams::kVectorscopeHistory);
  const bool active = host_->isProcessing();
  if (history || active) {
    convertIntensity(history, active);
    dc.drawDIBSection(bitmap_, Rect(0, W_ - 1, 0, W_ - 1), Point(2, 2), true, 255);
  }
  {
    // The inner block ends the renderer's life before the base class draws.
    AGGInlineRenderer renderer(String("Vectorscope Polar Mode Renderer"), &dc);
    drawPolarGrid(dc, renderer);
  }
  Window::draw(dc);
}

void Vectorscope::drawPolarGrid(DrawContext& dc, AGGInlineRenderer& renderer) {
  const String paletteName("TouchscreenPrimaryColor");
  const int a = W_ / 2, rim = a + 1;
  // The horizontal and vertical reach of the 45 degree lines, just inside the rim. W_ = 200 gives
  // rim 101 and k = 70.
  const int k = int(std::floor(float(rim) / 1.4142135f + 0.5f)) - 1;
  const unsigned char alpha = static_cast<unsigned char>(getEffectiveAlpha() / 3);
  dc.drawLine(Point(a + 2, a + 2), Point(a + 2 + k, a + 2 - k), getPaletteColor(paletteName).value_or(0u), false,
              alpha);
  dc.drawLine(Point(a + 1, a + 1), Point(a + 2 - k, a + 2 - k), getPaletteColor(paletteName).value_or(0u), false,
              alpha);
  const uint32_t arc = (getPaletteColor(paletteName).value_or(0u) & 0xFFFFFFu) | (uint32_t(alpha) << 24);
  // An angle worth 1.5 pixels along the rim; it carries both ends of the arc slightly below the
  // half circle, toward the base line.
  const float gap = 1.5f / float(rim);
  renderer.drawArc(arc, float(a) + 2.5f, float(a) + 2.5f, 1.7f, float(a) + 1.5f, -gap, kPi + gap, 0.85f);
  dc.drawLine(Point(2, a + 3), Point(2 * a + 2, a + 3), getPaletteColor(paletteName).value_or(0u), false, alpha);
}

}  // namespace Varnel
}  // namespace UI
