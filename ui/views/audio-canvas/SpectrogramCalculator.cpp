/*
 * Turns a track's samples into columns of palette indices and paints them, keeping the columns in
 * a sliding cache. calculate settles the settings, then repaints from the cache or lets
 * computeSpectrogram and computeFrames step through the track, analysing frame by frame and
 * painting as columns come in. m_blocks holds one byte per bin and column, m_window tells which
 * track frames those columns stand for, and m_valid which of them are up to date. Palette,
 * transforms and windows have to match m_current, so they are rebuilt when it changes. Calculation
 * and painting return 0 when done, 1 when stopped and 2 on failure.
 */
#include "ui/views/audio-canvas/SpectrogramCalculator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

#include "math/IPPAliases.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/views/audio-canvas/ScaleMath.h"

namespace UI {

namespace {
// Stored levels run from 0 to 254, so the highest level is also the last palette index.
const uint32_t kPaletteSize = 255;
// Turns a natural logarithm of power into decibels: ln(100) = 4.605 times 4.343 gives 20 dB.
const double kTenOverLn10 = 10.0 / std::log(10.0);

// Both ends of a range are inclusive, so 3 to 5 counts as 3 frames. A maximum below the minimum
// means empty; the code writes that as (1, 0).
bool Empty(const SpectrogramCalculator::FrameRange& r) { return r.max < r.min; }
int64_t Count(const SpectrogramCalculator::FrameRange& r) { return Empty(r) ? 0 : r.max - r.min + 1; }

double GuardedLn(double p) { return std::fabs(p) < 1e-36 ? -1e35 : std::log(p); }

// Level normalisation 20 log10(2 / length) in dB.
double LevelOf(double length, double db) {
  // A length of 2048 gives 20 log10(1/1024), about -60.2 dB. The argument db is returned when the
  // quotient is practically zero and has no useful logarithm.
  const double g = 2.0 / length;
  return (g > -1e-36 && g < 1e-36) ? db : 20.0 * std::log10(g);
}

// Sums the power series of the modified Bessel function: term holds (x/2)^j / j!, and its square
// is added. For x = 2 the sum runs 1, 2, 2.25, 2.278 and so on. It ends once a square adds less
// than 1e-10 of the sum, or after 49 steps; x = 0 gives exactly 1.
double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int j = 1; j < 50; ++j) {
    term *= (x / 2.0) / j;
    const double sq = term * term;
    sum += sq;
    if (sq < 1e-10 * sum) break;
  }
  return sum;
}
}  // namespace

SpectrogramCalculator::SpectrogramCalculator(std::shared_ptr<AudioDisplaySource> source,
                                             const SpectrogramSettings& settings, bool composite)
    : AudioCalculator(std::move(source), composite),
      // Settings that would compute nothing (a mode without an analysis, a
      // range of no width) give way to the defaults.
      m_current(settings.isUsable() ? settings : SpectrogramSettings()),
      m_requested(m_current),
      m_magScale(String("MagScale of SpectrogramCalculator")),
      m_queue(false) {
  updatePalette();
  // Neither transforms nor windows exist yet, so both are requested. If the settings exceed the
  // memory budget nothing is built and m_bTooBig stays set until settings that fit arrive.
  rebuildForSettings(true, true);
}

SpectrogramCalculator::~SpectrogramCalculator() = default;

// Receives a channel's power row from inside runChannels, so calls for different channels may
// overlap in time. Nothing is done with it here.
void SpectrogramCalculator::onFramePower(const float*, uint32_t, uint64_t) {}
void SpectrogramCalculator::onFrameSpectrum(const double*, uint32_t, uint64_t) {}

// Estimates working memory from the FFT length: 16 per sample, 32 with reassignment, and in mode 2
// another 4 per sample and overlap step. With length 4096, mode 2, overlap factor 4 and no
// reassignment that is 65536 + 65536 = 131072, which fits from a budget value of about 0.44. The
// estimate is written even when it does not fit; the pointer may be null.
bool SpectrogramCalculator::fitsMemoryBudget(const SpectrogramSettings& s, double* estimate) {
  const double t = s.fftLength();
  double e = t * (s.reassign ? 32.0 : 16.0);
  if (s.mode == 2) e += t * s.overlapFactor() * 4.0;
  if (estimate) *estimate = e;
  return float(s.memoryBudget * 300000.0f) >= float(e);
}

// The vector starts as all ones, so a type without a case stays rectangular, and the Bessel types
// can multiply into it. An empty window is returned before any formula divides by the length.
std::vector<double> SpectrogramCalculator::makeWindow(int32_t type, uint32_t n, bool unitMeanSquare) {
  std::vector<double> w(n, 1.0);
  if (n == 0) return w;
  switch (type) {
    case 1: IPP::WinBartlett_64f(n, w.data()); break;
    case 2: IPP::WinHamming_64f(n, w.data()); break;
    case 3: IPP::WinHann_64f(n, w.data()); break;
    case 4: IPP::WinBlackman_64f(n, w.data(), -0.16f); break;
    case 5:
      IPP::WinHann_64f(n, w.data());
      // Raises the Hann window to the power 1.5. As Hann is a squared sine, the result is a cubed
      // sine.
      for (double& v : w) v = v * std::sqrt(v);
      break;
    case 6:
    case 7:
    case 8: {
      const double beta = type == 6 ? 10.0 : type == 7 ? 15.0 : 20.0;
      // Kaiser windows: r runs from -1 to 1 over the length, so the middle weight is 1 and the
      // ends are 1 / I0(beta). A single sample has half = 0 and takes r = 0 rather than dividing
      // by it; the max keeps rounding from putting a negative number under the root.
      const double half = (n - 1) / 2.0, norm = BesselI0(beta);
      for (uint32_t i = 0; i < n; ++i) {
        const double r = half > 0.0 ? (i - half) / half : 0.0;
        w[i] *= BesselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
      }
      break;
    }
    case 9:
    case 10:
    case 11: {
      // Gaussian windows whose width is a share of the length. With n = 1000 and s = 0.2 the
      // weight falls to 1/e, about 0.37, at 200 samples from the middle. The half-sample shift
      // makes the two sides symmetric.
      const double s = type == 9 ? 0.2 : type == 10 ? 0.16 : 0.12;
      for (uint32_t i = 0; i < n; ++i) {
        const double x = (i + 0.5 - n / 2.0) / (s * n);
        w[i] = std::exp(-x * x);
      }
      break;
    }
    default: break;
  }
  // Scaling to a mean square of 1 makes window shapes comparable in power. A long Hann window has
  // a mean square of 3/8 and is therefore multiplied by about 1.63. If all weights are zero, no
  // scaling is done, as it would divide by zero.
  if (!unitMeanSquare) return w;
  double squares = 0.0;
  for (double v : w) squares += v * v;
  if (squares > 0.0) {
    const double k = std::sqrt(n / squares);
    for (double& v : w) v *= k;
  }
  return w;
}

// Clamping comes before rounding because the logarithm of silence lies far outside what lround can
// return.
uint8_t SpectrogramCalculator::quantise(double power, double scale, double offset) {
  const double v = std::clamp(scale * GuardedLn(power) + offset, 0.0, double(kPaletteSize - 1));
  return uint8_t(std::lround(v));
}

// Rounds to the nearest bin: 1000 Hz at 48000 Hz and length 4096 is 85.33, so bin 85. The negated
// test sends NaN to bin 0 along with zero and negative values. bins must be at least 1, or the
// unsigned bins - 1 wraps.
uint32_t SpectrogramCalculator::binOf(float hz, uint32_t fftLength, float rate, uint32_t bins) {
  const float b = std::round(hz * float(fftLength) / rate);
  if (!(b > 0.0f)) return 0;
  return std::min(uint32_t(b), bins - 1);
}

// Splits the bins among the four window lengths, longest for the lowest frequencies. Each entry
// gives the resolution, the first and last bin taken from it alone, and the bin where the fade to
// the next resolution ends. At 48000 Hz and length 4096 the first is pure over bins 0 to 34 and
// fades until 68, where the second begins and is pure up to 137. The last has its fade end at its
// last pure bin, so it does not fade.
std::vector<SpectrogramCalculator::Region> SpectrogramCalculator::multiresRegions(uint32_t fftLength, float rate) {
  const uint32_t b = fftLength / 2 + 1;
  const auto bin = [&](float hz) { return binOf(hz, fftLength, rate, b); };
  return {{0, bin(0.0f), bin(400.0f), bin(800.0f)},
          {1, bin(800.0f), bin(1600.0f), bin(3200.0f)},
          {2, bin(3200.0f), bin(6400.0f), bin(12800.0f)},
          {3, bin(12800.0f), bin(rate / 2.0f), bin(rate / 2.0f)}};
}

// Tells whether the view is too long for hop-by-hop analysis. With a limit of 60 seconds at 48000
// Hz, more than 2,880,000 visible samples make it an overview; a limit of exactly 1000 switches
// this off.
bool SpectrogramCalculator::isOverview() const {
  const SampleRange v = getViewRange();
  if (!m_current.overview || m_current.overviewSeconds == 1000.0f || v.max < v.min) return false;
  const float rate = getSource() ? getSource()->getSampleRate() : 0.0f;
  return float(v.max - v.min + 1) > rate * m_current.overviewSeconds;
}

// Frames are centred on multiples of the hop, and one is added at or past the end. 1000 samples
// with a hop of 256 give 5 frames, centred at 0, 256, 512, 768 and 1024; an empty track gives 1.
uint64_t SpectrogramCalculator::trackFrames(uint64_t length) const {
  const uint64_t h = m_current.hop();
  return (length + h - 1) / h + 1;
}

// The cache holds the whole track plus some spare columns if the budget allows it, otherwise as
// many columns as fit. A budget value of 10 with two channels of 1025 bins gives 7,000,000 / 2050,
// rounded to 3415, plus 1. The added 1 keeps a tiny budget from producing no column.
uint64_t SpectrogramCalculator::columnCount(uint32_t channels, uint64_t frames) const {
  const double perColumn = double(std::max(channels, 1u)) * m_current.bins();
  const double budget = std::round(double(m_current.memoryBudget) * 700000.0 / perColumn) + 1.0;
  const uint64_t spare = 8ull * m_current.overlapFactor();
  return std::min<uint64_t>(frames + spare, budget > 0.0 ? uint64_t(budget) : 1);
}

SpectrogramCalculator::FrameRange SpectrogramCalculator::getPendingFrames() const {
  SampleRange data, view;
  getPendingRanges(data, view);
  const double h = m_current.hop();
  // The last frame whose centre lies inside the track: 1000 samples with a hop of 256 have 5
  // frames, so this is 3, centred at 768.
  const int64_t lastFrame = int64_t(trackFrames(getLength())) - 2;
  const int64_t first = data.max < data.min ? 0 : int64_t(data.min / uint64_t(h));
  const int64_t last = int64_t(std::ceil(float(getViewRange().max) / float(h)));
  return FrameRange(std::min(first, lastFrame), std::min(last, lastFrame));
}

// Rounds outwards so that partly visible frames count: with a hop of 256, samples 300 to 1000 need
// frames 1 to 4. calculate compares this range with m_valid to decide whether the cache is enough.
SpectrogramCalculator::FrameRange SpectrogramCalculator::getViewFrames() const {
  const SampleRange v = getViewRange();
  const uint64_t h = m_current.hop();
  const int64_t lastFrame = int64_t(trackFrames(getLength())) - 2;
  return FrameRange(std::min(int64_t(v.min / h), lastFrame), std::min(int64_t((v.max + h - 1) / h), lastFrame));
}

void SpectrogramCalculator::updatePalette() {
  m_magScale.setRange(m_current.magRange, false, true);
  m_magScale.setColorMap(unsigned(std::max(m_current.colorMap, 0)));
  // The analyses quantise against this copy of the range, so the stored levels and the colours
  // looked up for them use the same limits.
  m_paletteRange = m_current.magRange;
  m_palette.assign(kPaletteSize, 0);
  m_magScale.setLength(int(kPaletteSize));
  const double lo = m_paletteRange.min, hi = m_paletteRange.max;
  // Entry 0 is the colour of the lower limit and entry 254 that of the upper one. For -90 to 0 dB,
  // entry 127 stands for -45 dB.
  for (uint32_t i = 0; i < kPaletteSize; ++i)
    m_palette[i] = m_magScale.getColorForValue(float(lo + (hi - lo) * i / double(kPaletteSize - 1)));
}

// Every channel gets its own transform, so channels can be analysed at the same time without
// sharing one. Mode 0 uses reassignment slot 2, the slot that createWindows gives the base-size
// window; the other modes use all four slots. The FFT length is the same for all of them, so bin j
// means the same frequency at each resolution.
void SpectrogramCalculator::createTransforms() {
  m_transforms.clear();
  const uint32_t channels = getSource() ? getSource()->getNumChannels() : 0;
  for (uint32_t c = 0; c < channels; ++c) m_transforms.push_back(std::make_shared<FFT>(m_current.fftLength()));
  if (m_current.reassign && m_current.mode == 0) {
    m_reassign[2].doublePrecision = true;
    m_reassign[2].Init(channels, m_current.frameLength(), m_current.fftLength(), m_current.hop(),
                       m_current.reassignLatency());
  } else if (m_current.reassign) {
    for (uint32_t k = 0; k < 4; ++k) {
      m_reassign[k].doublePrecision = true;
      m_reassign[k].Init(channels, m_current.frameLength() >> k, m_current.fftLength(), m_current.hop(),
                         m_current.reassignLatency());
    }
  }
}

// Builds windows of 4 * baseSize samples, halved with each index: a base size of 1024 gives 4096,
// 2048, 1024 and 512. Reassignment gets the unscaled shape, while m_windows keeps the one scaled
// to unit mean square for the plain transforms.
void SpectrogramCalculator::createWindows() {
  const uint32_t n4 = 4 * m_current.baseSize();
  for (int k = 0; k < 4; ++k) {
    const uint32_t n = n4 >> k;
    const int32_t type = m_current.windowType;
    if (type >= 9 && type <= 11) {
      m_reassign[k].SetGaussianWindow(type == 9 ? 0.2f : type == 10 ? 0.16f : 0.12f);
    } else {
      const std::vector<double> plain = makeWindow(type, n, false);
      m_reassign[k].SetWindow(plain.data(), n);
    }
    m_windows[k] = makeWindow(type, n);
  }
}

// Nothing is rebuilt while the settings exceed the budget; m_bTooBig then keeps the calculation
// and painting from running. The tests for empty containers matter after a calculator was created
// over budget: raising the budget later requests neither transforms nor windows, yet both have to
// be built.
void SpectrogramCalculator::rebuildForSettings(bool transforms, bool windows) {
  if (!fitsMemoryBudget(m_current)) {
    m_bTooBig = true;
    return;
  }
  m_bTooBig = false;
  if (transforms || m_transforms.empty()) createTransforms();
  if (windows || m_windows[0].empty()) createWindows();
}

// Compares the new record with the requested one, then the requested one with the one in use, and
// collects what has to be redone. An invalid record leaves everything as it was, with both output
// flags false.
void SpectrogramCalculator::applySettings(const std::vector<uint8_t>& bytes, bool& recomputeData,
                                          bool& repaintView) {
  recomputeData = repaintView = false;
  const checked_value<SpectrogramSettings> given = SpectrogramSettings::fromBytes(bytes);
  if (!given.valid()) return;
  bool transforms = false, windows = false, palette = false, general = false;
  // The flags given to mark stand for, in order: repaint, recompute, transforms, windows, palette,
  // general. They accumulate over both comparisons.
  const auto compare = [&](const SpectrogramSettings& a, const SpectrogramSettings& b, bool withOverview) {
    const auto mark = [&](bool changed, bool repaint, bool recompute, bool t, bool w, bool p, bool g) {
      if (!changed) return;
      repaintView |= repaint;
      recomputeData |= recompute;
      transforms |= t;
      windows |= w;
      palette |= p;
      general |= g;
    };
    mark(a.mode != b.mode, true, true, true, false, false, true);
    // Affects how cached levels are combined into a pixel, not the levels themselves, so a repaint
    // is enough.
    mark(a.maxOverBins != b.maxOverBins, true, false, false, false, false, true);
    mark(a.freqScaleType != b.freqScaleType, true, false, false, false, false, false);
    mark(a.reassign != b.reassign, false, true, true, true, false, true);
    mark(a.autoResolution != b.autoResolution, false, true, true, true, false, true);
    // The cached bytes are levels relative to the magnitude range, so a new range needs a new
    // analysis. A new colour map, below, just needs a new palette and a repaint.
    mark(!scale_math::SameRange(a.magRange, b.magRange), true, true, false, false, true, true);
    mark(a.fftSizeIndex != b.fftSizeIndex, true, true, true, true, false, false);
    mark(a.zeroPadIndex != b.zeroPadIndex, true, true, true, false, false, false);
    mark(a.overlapIndex != b.overlapIndex, true, true, true, false, false, false);
    mark(a.windowType != b.windowType, true, true, false, true, false, true);
    mark(a.colorMap != b.colorMap, true, false, false, false, true, true);
    mark(a.memoryBudget != b.memoryBudget, false, true, false, false, false, true);
    if (withOverview) mark(a.overviewSeconds != b.overviewSeconds, true, true, false, false, false, true);
  };
  compare(given.get(), m_requested, true);
  // Emptying m_valid discards the results while the cache memory stays allocated.
  if (recomputeData) m_valid = FrameRange(1, 0);
  m_requested = given.get();
  // With automatic resolution, m_current may hold sizes that autoResolve chose. A change of
  // nothing but FFT size, padding or overlap then stays in m_requested, where autoResolve picks it
  // up at the next calculation. A change marked general is adopted at once, and so is everything
  // without automatic resolution.
  if (!m_requested.autoResolution || general) {
    compare(m_requested, m_current, false);
    if (recomputeData) m_valid = FrameRange(1, 0);
    m_current = m_requested;
  }
  if (palette) updatePalette();
  rebuildForSettings(transforms, windows);
}

// In a composite display all channels write to the same block and channel 0 has to come first, so
// they run in order. Otherwise each channel has its own block and buffers, and they may run in
// parallel.
void SpectrogramCalculator::runChannels(uint32_t channels, const std::function<void(unsigned)>& item) {
  if (isComposite() || !m_queue.IsConcurrent()) {
    for (unsigned c = 0; c < channels; ++c) item(c);
  } else {
    m_queue.parallelFor(channels, item);
  }
}

// In a composite display channel 0 overwrites what an earlier calculation left in the cell and
// later channels raise it: levels 80 and then 140 leave 140. Were channel 0 not first, its write
// would wipe out the others.
void SpectrogramCalculator::store(uint32_t channel, size_t at, uint8_t value) {
  if (!isComposite()) {
    m_blocks[channel][at] = value;
  } else if (channel == 0) {
    m_blocks[0][at] = value;
  } else {
    m_blocks[0][at] = std::max(m_blocks[0][at], value);
  }
}

// Analyses one frame per channel with a single window and writes its levels to the given column.
// With frame at 0 the length comes from the settings; the overview passes its own length with a
// hop of 0, and explicitCentre is then reported as the position. The length must match
// m_windows[2]. If a transform has another length than the settings ask for, the column is left
// unchanged.
void SpectrogramCalculator::frameSingleRes(uint32_t column, uint32_t channels,
                                           const std::vector<std::vector<double>>& sliding, uint32_t frame,
                                           uint32_t hop, uint64_t explicitCentre) {
  const uint32_t F = frame ? frame : m_current.frameLength(), T = m_current.fftLength(), B = m_current.bins();
  for (const auto& t : m_transforms)
    if (!t || t->Length() != T) return;
  // K is levels per decibel: a range of -90 to 0 dB gives 254 / 90 = 2.82. A power of 1e6 is 60
  // dB; with F = 2048, 60.2 dB is taken off, leaving -0.2 dB, which is 89.8 dB above the lower
  // limit and becomes level 253. The division needs a range of some width.
  const double lo = m_paletteRange.min, hi = m_paletteRange.max, K = (kPaletteSize - 1) / (hi - lo);
  const double scale = kTenOverLn10 * K, offset = (LevelOf(F, -2.0000001e36) - lo) * K;
  const std::vector<double>& window = m_windows[2];
  const uint64_t centre =
      frame && hop == 0 ? explicitCentre : uint64_t(m_current.hop()) * (column + uint64_t(m_window.min));
  runChannels(channels, [&](unsigned c) {
    double* in = m_fftIn[c].data();
    double* spectrum = m_spectrum[c].data();
    for (uint32_t i = 0; i < F; ++i) in[i] = sliding[c][i] * window[i];
    // The buffer still holds the previous result's input length, so the padding is cleared.
    // Padding at the end rather than on both sides changes just the phase, which the power
    // ignores.
    std::fill(in + F, in + T, 0.0);
    m_transforms[c]->Forward(in, spectrum);
    onFrameSpectrum(spectrum, 2 * B, centre);
    const size_t at = size_t(column) * B;
    for (uint32_t j = 0; j < B; ++j) {
      const float power = float(spectrum[2 * j] * spectrum[2 * j] + spectrum[2 * j + 1] * spectrum[2 * j + 1]);
      store(c, at + j, quantise(power, scale, offset));
    }
  });
}

// Feeds the reassignment one hop per frame and stores what comes out R columns earlier, since its
// output lags by that many frames. It carries state from call to call, so frames have to arrive in
// order and without gaps.
void SpectrogramCalculator::frameReassigned(uint32_t column, int64_t pass, uint32_t passFirstColumn,
                                            uint32_t channels, std::vector<std::vector<double>>& sliding) {
  const uint32_t F = m_current.frameLength(), B = m_current.bins(), H = m_current.hop();
  const uint32_t R = m_current.reassignLatency();
  std::vector<double*> in(channels);
  for (uint32_t c = 0; c < channels; ++c) in[c] = sliding[c].data();
  std::vector<std::vector<float>> rows(channels, std::vector<float>(B, 0.0f));
  std::vector<float*> out(channels);
  for (uint32_t c = 0; c < channels; ++c) out[c] = rows[c].data();
  Reassignment& r = m_reassign[2];
  // The first frame of a pass has no history yet, so its older hops are fed first. With F = 2048
  // and H = 512 these start at 0, 512 and 1024; the call below adds the one at 1536, as it does
  // for each later frame.
  if (pass == 0)
    for (uint32_t offset = 0; offset + H < F; offset += H) r.Process(in.data(), out.data(), int(offset), 0);
  r.Process(in.data(), out.data(), int(F - H), 0);
  // The first R outputs belong to columns before this pass, and column - R could wrap below zero.
  if (column < passFirstColumn + R) return;
  const double lo = m_paletteRange.min, hi = m_paletteRange.max, K = (kPaletteSize - 1) / (hi - lo);
  const double scale = kTenOverLn10 * K, offset = (LevelOf(F, -2.0000001e36) - lo) * K;
  const uint64_t centre = uint64_t(H) * (column + uint64_t(m_window.min));
  runChannels(channels, [&](unsigned c) {
    onFramePower(rows[c].data(), B, centre);
    const size_t at = size_t(column - R) * B;
    for (uint32_t j = 0; j < B; ++j) {
      const float p = rows[c][j];
      store(c, at + j, p > 0.0f ? quantise(p, scale, offset) : uint8_t(0));
    }
  });
}

// Advances the four reassignments by one hop and leaves their powers in m_reassigned, at index
// channel * 4 + resolution, for fourPowers to read. It handles all channels at once and therefore
// runs before runChannels.
void SpectrogramCalculator::reassignedPowers(int64_t pass, uint32_t channels,
                                             std::vector<std::vector<double>>& sliding) {
  const uint32_t F = m_current.frameLength(), B = m_current.bins(), H = m_current.hop();
  std::vector<double*> in(channels);
  for (uint32_t c = 0; c < channels; ++c) in[c] = sliding[c].data();
  m_reassigned.assign(size_t(channels) * 4, std::vector<float>(B, 0.0f));
  for (uint32_t k = 0; k < 4; ++k) {
    std::vector<float*> out(channels);
    for (uint32_t c = 0; c < channels; ++c) out[c] = m_reassigned[c * 4 + k].data();
    // The newest hop block of window k's span, centred in the frame.
    const uint32_t offset = F / 2 + ((F / 2) >> k) - H;
    // With F = 4096, H = 256 and k = 1 the window covers samples 1024 to 3071, so its newest hop
    // starts at 2816. On the first pass the hops before that are fed too, to fill the history.
    if (pass == 0)
      for (uint32_t o = offset % H; o < offset; o += H) m_reassign[k].Process(in.data(), out.data(), int(o), 0);
    m_reassign[k].Process(in.data(), out.data(), int(offset), 0);
  }
}

// Fills four power rows for one channel, one per window length, all centred on the same sample:
// with F = 4096 and k = 2 the window has 1024 samples and starts at 1536. The gain 2 / w supplies
// half of the level normalisation; the callers' offsets add the other half, so tones come out at
// comparable levels in all four rows.
void SpectrogramCalculator::fourPowers(unsigned c, const std::vector<std::vector<double>>& sliding, bool reassigned,
                                       float* const* power, uint64_t centre) {
  const uint32_t F = m_current.frameLength(), T = m_current.fftLength(), B = m_current.bins();
  double* in = m_fftIn[c].data();
  double* spectrum = m_spectrum[c].data();
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t w = F >> k, e = (F - w) / 2;
    const double gain = 2.0 / w;
    if (reassigned) {
      const float* r = m_reassigned[c * 4 + k].data();
      for (uint32_t j = 0; j < B; ++j) power[k][j] = r[j] * float(gain);
    } else {
      // The whole buffer is cleared because each window is shorter than the one before it, and
      // samples of the longer one would otherwise remain at both sides.
      std::fill(in, in + T, 0.0);
      for (uint32_t i = 0; i < w; ++i) in[e + i] = sliding[c][e + i] * m_windows[k][i];
      m_transforms[c]->Forward(in, spectrum);
      for (uint32_t j = 0; j < B; ++j)
        power[k][j] = float(spectrum[2 * j] * spectrum[2 * j] + spectrum[2 * j + 1] * spectrum[2 * j + 1]) *
                      float(gain);
    }
    onFramePower(power[k], B, centre);
  }
}

// Builds a column from four window lengths, using long windows for low bins and short ones for
// high bins, with a fade between neighbours.
void SpectrogramCalculator::frameMultires(uint32_t column, int64_t pass, uint32_t passFirstColumn, uint32_t channels,
                                          std::vector<std::vector<double>>& sliding) {
  const uint32_t F = m_current.frameLength(), T = m_current.fftLength(), B = m_current.bins();
  for (const auto& t : m_transforms)
    if (!t || t->Length() != T) return;
  const double lo = m_paletteRange.min, hi = m_paletteRange.max, K = (kPaletteSize - 1) / (hi - lo);
  const double scale = kTenOverLn10 * K;
  double offsets[4];
  // Half the usual normalisation, because the powers were already multiplied by 2 / window length:
  // for 2048 samples each half is -30.1 dB, together -60.2.
  for (int k = 0; k < 4; ++k) offsets[k] = (0.5 * LevelOf(F >> k, -2.00000008e36) - lo) * K;
  const float rate = getSource()->getSampleRate();
  const std::vector<Region> regions = multiresRegions(T, rate);
  const uint64_t centre = uint64_t(m_current.hop()) * (column + uint64_t(m_window.min));
  const bool reassigned = m_current.reassign;
  if (reassigned) reassignedPowers(pass, channels, sliding);
  const uint32_t d = reassigned ? m_current.reassignLatency() : 0;
  // With reassignment the first d results are warm-up or belong to columns before this pass. The
  // analysis still runs for them, since the later results depend on the state it builds up.
  const bool output = pass >= int64_t(d) && column >= passFirstColumn + d;
  runChannels(channels, [&](unsigned c) {
    float* power[4];
    for (int k = 0; k < 4; ++k) power[k] = m_power[c].data() + size_t(k) * B;
    fourPowers(c, sliding, reassigned, power, centre);
    if (!output) return;
    const size_t at = size_t(column - d) * B;
    // The level stays unrounded here, so the fade can mix exact values and round once.
    const auto level = [&](int k, uint32_t i) {
      return std::clamp(scale * GuardedLn(power[k][i]) + offsets[k], 0.0, double(kPaletteSize - 1));
    };
    for (const Region& r : regions) {
      const int k = int(r.resolution);
      for (uint32_t i = r.pureFirst; i <= r.pureLast && i < B; ++i) store(c, at + i, uint8_t(std::lround(level(k, i))));
      if (k == 3 || r.fadeEnd <= r.pureLast) continue;
      // The crossfade ends before its last bin: that bin is the next
      // region's first pure bin, and only that region writes it.
      const uint32_t span = r.fadeEnd - r.pureLast;
      // With a last pure bin of 34 and a fade end of 68, bins 35 to 67 are mixed. The share of the
      // shorter window grows from 0.5 / 34, about 0.01, to 32.5 / 34, about 0.96.
      for (uint32_t j = 1; j < span; ++j) {
        const uint32_t i = r.pureLast + j;
        const double a = level(k, i), b = level(k + 1, i);
        store(c, at + i, uint8_t(std::lround(a + (j - 0.5) / span * (b - a))));
      }
    }
  });
}

// Clears the history of the band mix; computeFrames calls it at the start of each mode 2 run, so
// that no frames of an earlier run enter the sums. With an overlap factor of 4 the ring holds 17
// frames, 8 on either side of the one being written. Rows are indexed by channel * 4 + resolution.
void SpectrogramCalculator::resetBandMix(uint32_t channels) {
  const uint32_t T = m_current.fftLength(), B = m_current.bins();
  const float rate = getSource() ? getSource()->getSampleRate() : 0.0f;
  m_bands.Init(int(channels), 128, T, 2, 0, rate, 0.01f);
  m_bands.SetBandResolution(1);
  m_bands.SetupBinMapping(T);
  const size_t bands = m_bands.GetBandCount();
  m_mixHalf = 2 * m_current.overlapFactor();
  m_mixRing = 2 * m_mixHalf + 1;
  m_mixSlot = 0;
  const size_t rows = size_t(channels) * 4;
  m_mixPower.assign(rows, std::vector<float>(size_t(m_mixRing) * B, 0.0f));
  m_mixSum1.assign(rows, std::vector<double>(size_t(m_mixRing) * bands, 0.0));
  m_mixSum2.assign(rows, std::vector<double>(size_t(m_mixRing) * bands, 0.0));
  m_mixRun1.assign(rows, std::vector<double>(bands, 0.0));
  m_mixRun2.assign(rows, std::vector<double>(bands, 0.0));
}

// Mixes the four resolutions with weights chosen per band, favouring the one whose energy is most
// concentrated over the frames in the ring. As those include M frames after the one written, a
// column is stored M frames late, plus the lag of the reassignment.
void SpectrogramCalculator::frameBandMix(uint32_t column, int64_t pass, uint32_t passFirstColumn, uint32_t channels,
                                         std::vector<std::vector<double>>& sliding) {
  const uint32_t F = m_current.frameLength(), T = m_current.fftLength(), B = m_current.bins();
  for (const auto& t : m_transforms)
    if (!t || t->Length() != T) return;
  if (m_mixPower.size() < size_t(channels) * 4) return;
  const double lo = m_paletteRange.min, hi = m_paletteRange.max, K = (kPaletteSize - 1) / (hi - lo);
  const double scale = kTenOverLn10 * K;
  double offsets[4];
  for (int k = 0; k < 4; ++k) offsets[k] = (0.5 * LevelOf(F >> k, -2.00000008e36) - lo) * K;
  const uint32_t M = m_mixHalf, L = m_mixRing, p = m_mixSlot;
  const uint32_t bands = m_bands.GetBandCount();
  const std::vector<int>& ranges = m_bands.GetBandBinRanges();
  const bool reassigned = m_current.reassign;
  if (reassigned) reassignedPowers(pass, channels, sliding);
  const uint32_t h = reassigned ? m_current.reassignLatency() : 0;
  const bool output = pass >= int64_t(h + M) && column >= passFirstColumn + h + M;
  const uint64_t centre = uint64_t(m_current.hop()) * (column + uint64_t(m_window.min));
  runChannels(channels, [&](unsigned c) {
    float* power[4];
    for (int k = 0; k < 4; ++k) power[k] = m_mixPower[c * 4 + k].data() + size_t(p) * B;
    fourPowers(c, sliding, reassigned, power, centre);
    std::vector<std::vector<float>> bandWeights(4, std::vector<float>(bands, 0.0f));
    for (uint32_t b = 0; b < bands; ++b) {
      const int first = ranges[2 * b], end = ranges[2 * b + 1];
      // A band without bins has nothing to measure; it takes the longest window so its weights
      // still sum to 1.
      if (first >= end) {
        bandWeights[0][b] = 1.0f;
        continue;
      }
      double cost[4];
      for (int k = 0; k < 4; ++k) {
        const size_t row = c * 4 + k;
        double s1 = 0.0, s2 = 0.0;
        for (int j = first; j < end; ++j) {
          s1 += double(std::sqrt(power[k][j]));
          s2 += double(power[k][j]);
        }
        m_mixSum1[row][size_t(p) * bands + b] = s1;
        m_mixSum2[row][size_t(p) * bands + b] = s2;
        double& u1 = m_mixRun1[row][b];
        double& u2 = m_mixRun2[row][b];
        u1 += s1;
        u2 += s2;
        // Adding and subtracting over many frames can leave a sum slightly below zero, and the
        // square root would turn that into NaN.
        const double a = std::max(u1, 0.0), e2 = std::max(u2, 0.0);
        const double ratio = a / (std::sqrt(e2) + 1e-15);
        // This equals the fourth power of the summed amplitudes divided by the summed power. A
        // power of 4 in one cell gives 16 / 4 = 4, while the same power spread over four cells
        // gives 256 / 4 = 64, so a low value means a sharp picture.
        const double raw = ratio * ratio * ratio * ratio * e2;
        // The slot the next frame will overwrite leaves the running sums now, after they were
        // used, so a cost covers exactly the L newest frames. Slots not yet filled hold zero and
        // change nothing.
        const size_t oldest = size_t((p + 1) % L) * bands + b;
        u1 -= m_mixSum1[row][oldest];
        u2 -= m_mixSum2[row][oldest];
        // Shifts the choice with the band number: in band 32 the longest window costs 1.5 times as
        // much and the shortest 0.75 times, while below band 12 the preference turns round.
        // Resolution 2 is not affected.
        cost[k] = raw * (1.0 + (double(b) - 12.0) * (2.0 - k) * 0.05 * 0.25);
      }
      // In silence all costs are zero and dividing by the largest would give NaN. Left at zero,
      // they lead to four equal weights.
      if (cost[0] != 0.0) {
        const double top = std::max(std::max(cost[0], cost[1]), std::max(cost[2], cost[3]));
        for (double& v : cost) v /= top;
      }
      double w[4], sum = 0.0;
      for (int k = 0; k < 4; ++k) {
        const double c2 = cost[k] * cost[k], c4 = c2 * c2;
        // The eighth power makes the choice sharp: a cost of half the largest weighs about 256
        // times as much. The small constant keeps a zero cost from dividing by zero.
        w[k] = 1.0 / (c4 * c4 + 1e-12);
        sum += w[k];
      }
      for (int k = 0; k < 4; ++k) bandWeights[k][b] = float(sum != 0.0 ? w[k] / sum : w[k]);
    }
    if (!output) return;
    std::vector<std::vector<float>> binWeights(4, std::vector<float>(B, 0.0f));
    float* bandRows[4];
    float* binRows[4];
    for (int k = 0; k < 4; ++k) {
      bandRows[k] = bandWeights[k].data();
      binRows[k] = binWeights[k].data();
    }
    m_bands.BandsToBins(bandRows, binRows, 4);
    // The slot written M frames ago: with L = 17, M = 8 and p = 3 this is slot 12. It is the
    // middle of the ring, and column - h - M is its place in the cache.
    const uint32_t o = (p + L - M % L) % L;
    const size_t at = size_t(column - h - M) * B;
    for (uint32_t j = 0; j < B; ++j) {
      double w[4], sum = 0.0;
      for (int k = 0; k < 4; ++k) {
        // Spreading bands over bins may give a weight below zero, which is cut off. The rest is
        // scaled to a sum of 1, or to a quarter each if nothing is left.
        w[k] = std::max(double(binRows[k][j]), 0.0);
        sum += w[k];
      }
      for (int k = 0; k < 4; ++k) w[k] = sum != 0.0 ? w[k] / sum : 0.25;
      double value = 0.0;
      for (int k = 0; k < 4; ++k) {
        const float pw = m_mixPower[c * 4 + k][size_t(o) * B + j];
        // A zero power counts as level 0. Its guarded logarithm would be so far below the others
        // that even a tiny weight would drag the mix to the bottom.
        if (pw > 0.0f) value += w[k] * (scale * GuardedLn(pw) + offsets[k]);
      }
      store(c, at + j, uint8_t(std::lround(std::clamp(value, 0.0, double(kPaletteSize - 1)))));
    }
  });
  // The slot moves on after all channels are done, since they share it.
  m_mixSlot = p + 1 == L ? 0 : p + 1;
}

// Keeps m_valid inside m_window, as columns that slid out of the cache are gone: 100 to 900 with a
// window of 500 to 1500 becomes 500 to 900.
void SpectrogramCalculator::clampValidToWindow() {
  if (Empty(m_window) || Empty(m_valid)) {
    m_valid = FrameRange(1, 0);
    return;
  }
  m_valid = FrameRange(std::max(m_valid.min, m_window.min), std::min(m_valid.max, m_window.max));
  if (Empty(m_valid)) m_valid = FrameRange(1, 0);
}

// Analyses the frames that samples first to last touch, with lead-in and run-out, and paints as it
// goes. A stop request returns 1 at once. A failed read is replaced by silence and the work goes
// on, but the result is then 2.
int SpectrogramCalculator::computeFrames(DIBits* bitmap, uint64_t first, uint64_t last) {
  AudioDisplaySource& source = *getSource();
  const uint32_t channels = source.getNumChannels();
  const uint64_t length = source.getLength();
  const int64_t frames = int64_t(trackFrames(length));
  const int64_t F = m_current.frameLength(), T = m_current.fftLength(), H = m_current.hop();
  const uint32_t B = m_current.bins();
  const bool reassign = m_current.reassign && m_current.mode == 0;
  const bool bandMix = m_current.mode == 2;
  if (bandMix) resetBandMix(channels);
  // Results appear D frames after the frame that completes them, through reassignment lag and band
  // mix look-ahead. resetBandMix has to run first, because it sets m_mixHalf.
  const int64_t D = (m_current.reassign ? int64_t(m_current.reassignLatency()) : 0) + (bandMix ? int64_t(m_mixHalf) : 0);
  if (reassign) m_reassign[2].Reset();
  if (m_current.reassign && m_current.mode != 0)
    for (Reassignment& r : m_reassign) r.Reset();
  const int64_t f0 = int64_t(first / uint64_t(H)), f1 = std::min(frames, int64_t(last / uint64_t(H)) + 1);
  // A changed sample reaches frames on both sides, as far as a window extends, and the delay adds
  // to that. With F = 2048, H = 512 and no delay P is 3, so a change in frame 100 starts the
  // analysis at 97. At the track's end the loop runs D frames further to bring out the delayed
  // columns.
  const int64_t P = D + (F - 1) / H;
  const int64_t k0 = std::max<int64_t>(f0 - P, 0), kEnd = std::min(frames + D, f1 + P);
  const double s1 = getExactSampleAtPixel(1.0f), s0 = getExactSampleAtPixel(0.0f);
  // Number of cached columns kept when the window slides: the frames one pixel spans, plus the
  // delay, plus 64. Painting happens in steps of 64 frames, so columns just analysed may still be
  // waiting to be painted.
  const int64_t G = int64_t(std::ceil(s1 / H - s0 / H)) + D + 64;
  const int width = bitmap ? bitmap->getWidth() : 0;

  SampleRange pendingData, pendingView;
  getPendingRanges(pendingData, pendingView);
  const double pre = pendingData.max < pendingData.min ? 1.0 : double(P * H);
  const TimeScale& time = getTimeScale();
  // The painted pixels reach as far beyond the range as the changed frames do; near the track's
  // start this is cut at half a sample before 0.
  const double from = double(first) < pre ? -0.5 : double(first) - pre - 0.5;
  const checked_value<double> p0 = time.getExactPixelForSample(true, from);
  const checked_value<double> p1 = time.getExactPixelForSample(true, double(last) + pre + 0.5);
  const int64_t c0 = p0.valid() ? std::max<int64_t>(int64_t(p0.get()), 0) : 0;
  const int64_t c1 = p1.valid() ? int64_t(p1.get()) : width;
  m_nLastColumnToPaint = c1;
  int64_t next = c0;

  std::vector<std::vector<double>> sliding(channels, std::vector<double>(size_t(F), 0.0));
  std::vector<double*> heads(channels);
  m_fftIn.assign(channels, std::vector<double>(size_t(T), 0.0));
  m_spectrum.assign(channels, std::vector<double>(size_t(T) + 2, 0.0));
  m_power.assign(channels, std::vector<float>(size_t(B) * 4, 0.0f));
  bool failed = false;
  // Reads count frames at a position into every channel at an offset;
  // frames not delivered stay zero.
  const auto read = [&](uint64_t position, int64_t count, int64_t offset) {
    for (uint32_t c = 0; c < channels; ++c) {
      std::fill(sliding[c].begin() + offset, sliding[c].begin() + offset + count, 0.0);
      heads[c] = sliding[c].data() + offset;
    }
    if (count <= 0) return;
    source.setPosition(position);
    if (!source.readDeinterleaved(uint32_t(count), heads.data())) {
      failed = true;
      // After a failed read the source's position tells how much arrived; what lies behind that is
      // cleared, so no partial data is analysed.
      const int64_t delivered = std::clamp<int64_t>(int64_t(source.getPosition() - position), 0, count);
      for (uint32_t c = 0; c < channels; ++c)
        std::fill(sliding[c].begin() + offset + delivered, sliding[c].begin() + offset + count, 0.0);
    }
  };

  const int64_t steps = std::max<int64_t>(kEnd - k0, 1);
  for (int64_t k = k0; k < kEnd; ++k) {
    if (!reportComputeProgress(false, float(double(k - k0) * 100.0 / double(steps)))) return 1;
    if ((k - k0) % 128 == 0) std::this_thread::yield();
    const int64_t C = Count(m_window);
    if (C == 0) return 1;
    // Frame k lies outside the cache, so the window is moved. With 1000 columns, a margin of 74
    // and k = 1000, the last 74 columns go to the front and the window becomes 926 to 1925.
    // memmove is needed because the two parts can overlap.
    if (k > m_window.max || k < m_window.min) {
      if (k > m_window.max && G < C)
        for (Block& b : m_blocks) std::memmove(b.data(), b.data() + size_t(C - G) * B, size_t(G) * B);
      // With a keep-margin of the whole window or more no column is kept,
      // and the window starts at the frame being written.
      const int64_t start = G < C ? std::max<int64_t>(k - G, 0) : k;
      m_window = FrameRange(start, start + C - 1);
      m_valid = FrameRange(1, 0);
    }
    if (k == k0) {
      for (auto& s : sliding) std::fill(s.begin(), s.end(), 0.0);
      // The first frame is read whole. Frame 0 with F = 2048 would start at sample -1024, so 1024
      // samples are read to offset 1024 and the part before the track stays zero.
      const int64_t s = k * H - F / 2, start = std::max<int64_t>(s, 0);
      read(uint64_t(start), std::min(F - (start - s), std::max<int64_t>(int64_t(length) - start, 0)), start - s);
    } else {
      // Later frames share all but one hop with their predecessor, so the buffer is shifted and
      // just the new samples are read. Past the end of the track the cleared tail serves as
      // silence.
      if (H < F)
        for (auto& s : sliding) std::memmove(s.data(), s.data() + H, size_t(F - H) * sizeof(double));
      const int64_t s = k * H + F / 2 - H;
      const int64_t count = s < int64_t(length) ? std::min(H, int64_t(length) - s) : 0;
      for (auto& buf : sliding) std::fill(buf.begin() + (F - H), buf.end(), 0.0);
      if (count > 0) read(uint64_t(s), count, F - H);
    }
    const uint32_t column = uint32_t(k - m_window.min);
    if (reassign)
      frameReassigned(column, k - k0, uint32_t(std::max<int64_t>(k0 - m_window.min, 0)), channels, sliding);
    else if (m_current.mode == 0)
      frameSingleRes(column, channels, sliding);
    else if (m_current.mode == 1)
      frameMultires(column, k - k0, uint32_t(std::max<int64_t>(k0 - m_window.min, 0)), channels, sliding);
    else if (bandMix)
      frameBandMix(column, k - k0, uint32_t(std::max<int64_t>(k0 - m_window.min, 0)), channels, sliding);
    // Columns count as valid up to k - P. A range that starts inside or at the edge of m_valid is
    // merged with it, any other replaces it, and the result is cut to the window, which may have
    // moved.
    if (k > f0 + P) {
      const FrameRange done(f0, std::min(f1 - 1, k - P));
      if (Empty(m_valid) || f0 < m_valid.min || f0 > m_valid.max)
        m_valid = done;
      else
        m_valid = FrameRange(std::min(m_valid.min, done.min), std::max(m_valid.max, done.max));
      clampValidToWindow();
    }
    m_nLastAnalysed = std::max<int64_t>(k - D, 0);
    // Painting every 64 analysed frames shows progress. The renderer stops at the first pixel
    // column that needs a later frame and leaves in next where to go on.
    if (m_nLastAnalysed % 64 == 0) {
      const int r = renderSpectrogram(bitmap, channels, value_range<int64_t>(next, c1), m_nLastAnalysed, &next);
      if (r) return r;
    }
  }
  if (c1 < next) {
    const bool go = reportRenderProgress(width, false, 100.0f);
    reportComputeProgress(false, 100.0f);
    return !go ? 1 : (failed ? 2 : 0);
  }
  // All frames are in the cache now, so the rest is painted without a frame limit.
  const int r = renderSpectrogram(bitmap, channels, value_range<int64_t>(next, c1), -1, &next);
  if (r) return r;
  reportComputeProgress(false, 100.0f);
  return failed ? 2 : 0;
}

// Paints pixel columns from the cache. A frameLimit of 0 or more stops before the first column
// needing a frame from there on; a negative one means no limit. On both ordinary and stopped exits
// from the painting loop, next tells which column comes next.
int SpectrogramCalculator::renderSpectrogram(DIBits* bitmap, uint32_t channels, value_range<int64_t> columns,
                                             int64_t frameLimit, int64_t* next) {
  if (m_bTooBig) return 1;
  const value_range<float> freq = getFreqScale().getRange();
  if (freq.max < freq.min) return 2;
  const SampleRange view = getViewRange();
  if (view.max < view.min) return 2;
  if (isOverview()) return bitmap ? renderOverview(bitmap, channels) : 1;
  if (m_blocks.empty() || m_blocks[0].empty() || Empty(m_window) || !bitmap) return 1;
  const uint32_t T = m_current.fftLength(), B = m_current.bins();
  const double H = m_current.hop();
  const float rate = getSource()->getSampleRate();
  const value_range<int> lane0 = getLaneRows(0);
  const int rows = lane0.max < lane0.min ? 0 : lane0.max - lane0.min + 1;
  // The bin for each pixel row is worked out once, from the first lane, and reused for all columns
  // and lanes.
  std::vector<uint32_t> centre(size_t(std::max(rows, 0)));
  for (int i = 0; i < rows; ++i) centre[size_t(i)] = binOf(getFreqAtPosition(float(i)), T, rate, B);
  const int width = bitmap->getWidth(), height = bitmap->getHeight();
  const int64_t C = Count(m_window), first = m_window.min;
  const uint32_t lanes = isComposite() ? 1 : channels;
  int64_t x = std::max<int64_t>(columns.min, 0);
  // Combining neighbouring columns needs at least two of them in the cache; with fewer, the
  // nearest-column path below is used.
  if (m_current.maxOverBins && C >= 2) {
    x = renderBlocks(bitmap, lanes, columns, frameLimit, rows);
    // A negative value carries the stopping point: -12 means stopped, with column 11 next. The
    // shift by one keeps column 0 distinguishable from success.
    if (x < 0) {
      *next = -x - 1;
      return 1;
    }
    *next = x;
    m_nColumnsPainted = x;
    const bool go = frameLimit < 0 ? reportRenderProgress(width, false, 100.0f)
                                   : reportRenderProgress(int(x), false, float(x * 100.0 / std::max(width, 1)));
    return go ? 0 : 1;
  }
  for (; x < width && x <= columns.max; ++x) {
    const double exact = getExactSampleAtPixel(float(x)) / H - double(first);
    // Takes the cached column nearest to the pixel's centre. The limits keep the index inside the
    // cache when the pixel lies before or behind it.
    const int64_t j = std::max<int64_t>(std::llround(std::min(exact, double(C - 1))), 0);
    if (frameLimit >= 0 && first + j >= frameLimit) break;
    for (uint32_t c = 0; c < lanes && c < m_blocks.size(); ++c) {
      const value_range<int> lane = getLaneRows(c);
      if (lane.max < lane.min) continue;
      const uint8_t* column = m_blocks[c].data() + size_t(j) * B;
      for (int i = 0; i < rows; ++i) {
        // Position 0 of the frequency scale is the lane's bottom row, so rows are counted upwards.
        const int y = lane.max - i;
        if (y < 0 || y >= height) continue;
        bitmap->setPixel(int(x), y, m_palette[column[centre[size_t(i)]]]);
      }
    }
    m_nColumnsPainted = x + 1;
    if (!reportRenderProgress(int(x + 1), false, float((x + 1) * 100.0 / width))) {
      *next = x + 1;
      return 1;
    }
  }
  *next = x;
  m_nColumnsPainted = x;
  const bool go = frameLimit < 0 ? reportRenderProgress(width, false, 100.0f)
                                 : reportRenderProgress(int(x), false, float(x * 100.0 / std::max(width, 1)));
  return go ? 0 : 1;
}

// Gives each pixel the largest level in the rectangle it covers in bins and frames, so narrow
// peaks survive when many cells share a pixel. Levels at the rectangle's borders are interpolated.
// It needs at least two bins and two cached columns, and returns the next column, or minus that
// column minus 1 when stopped.
int64_t SpectrogramCalculator::renderBlocks(DIBits* bitmap, uint32_t lanes, value_range<int64_t> columns,
                                            int64_t frameLimit, int rows) {
  const uint32_t T = m_current.fftLength(), B = m_current.bins();
  const double H = m_current.hop();
  const float rate = getSource()->getSampleRate();
  const double perHz = double(T) / rate;
  struct Edge {
    double lo, hi;
    uint32_t p, q;
  };
  std::vector<Edge> edges(size_t(std::max(rows, 0)));
  for (int i = 0; i < rows; ++i) {
    const double lo = perHz * std::clamp(double(getFreqAtPosition(float(i) - 0.5f)), 0.0, rate / 2.0);
    const double hi = perHz * std::clamp(double(getFreqAtPosition(float(i) + 0.5f)), 0.0, rate / 2.0);
    // With borders at bins 10.3 and 13.6, p is 10 and q is 13: bins 11 to 13 lie inside, and the
    // borders are interpolated between 10 and 11 and between 13 and 14. The limit B - 2 makes sure
    // that p + 1 and q + 1 exist.
    edges[size_t(i)] = {lo, hi, std::min(uint32_t(lo), B - 2), std::min(uint32_t(hi), B - 2)};
  }
  const int width = bitmap->getWidth(), height = bitmap->getHeight();
  const int64_t C = Count(m_window), first = m_window.min;
  const int64_t lastFrame = int64_t(getLength() / uint64_t(H));
  bool inside = false;
  const int end = getPixelForSample(getLength(), &inside);
  const int64_t e = inside ? end : width;
  int64_t x = std::max<int64_t>(columns.min, 0);
  for (; x < width && x <= e && x <= columns.max; ++x) {
    const double k0 = std::clamp(getExactSampleAtPixel(float(x) - 0.5f) / H - double(first), 0.0, double(C - 1));
    const double k1 = std::clamp(getExactSampleAtPixel(float(x) + 0.5f) / H - double(first), 0.0, double(C - 1));
    // c0 stops at C - 2 because the left border also reads column c0 + 1.
    const int64_t c0 = std::min<int64_t>(C - 2, int64_t(k0)), c1 = std::min<int64_t>(C - 1, int64_t(k1));
    // While the analysis runs, column c1 + 1 must be finished too, as the right border reads it.
    // Without a limit, painting stops behind the track's last frame.
    if (frameLimit >= 0 ? first + c1 + 1 >= frameLimit : first + c1 > lastFrame) break;
    for (uint32_t c = 0; c < lanes && c < m_blocks.size(); ++c) {
      const value_range<int> lane = getLaneRows(c);
      if (lane.max < lane.min) continue;
      const uint8_t* block = m_blocks[c].data();
      const auto cell = [&](int64_t j, uint32_t b) { return double(block[size_t(j) * B + b]); };
      const auto largest = [&](int64_t j, uint32_t p, uint32_t q) {
        double m = 0.0;
        for (uint32_t b = p + 1; b <= q; ++b) m = std::max(m, cell(j, b));
        return m;
      };
      const auto bilinear = [&](int64_t j, double kt, uint32_t b, double bt) {
        const double low = cell(j, b) + bt * (cell(j, b + 1) - cell(j, b));
        const double high = cell(j + 1, b) + bt * (cell(j + 1, b + 1) - cell(j + 1, b));
        return double(std::lround(low + kt * (high - low)));
      };
      // In order: one pixel column is too little work to hand out.
      const auto paintRows = [&](unsigned start, unsigned count) {
        for (unsigned i = start; i < start + count; ++i) {
          const int y = lane.max - int(i);
          if (y < 0 || y >= height) continue;
          const Edge& g = edges[i];
          double m = 0.0;
          // First the whole columns inside the pixel. The interpolation at a bin border is tried
          // when the outer cell exceeds the maximum so far, as otherwise it could not raise it.
          for (int64_t j = c0 + 1; j <= c1; ++j) {
            m = std::max(m, largest(j, g.p, g.q));
            if (cell(j, g.p) > m)
              m = std::max(m, double(std::lround(cell(j, g.p) + (g.lo - g.p) * (cell(j, g.p + 1) - cell(j, g.p)))));
            if (cell(j, g.q + 1) > m)
              m = std::max(m, double(std::lround(cell(j, g.q) + (g.hi - g.q) * (cell(j, g.q + 1) - cell(j, g.q)))));
          }
          // Then the left and right borders, interpolated in time between the largest levels of
          // the two neighbouring columns. The right one is skipped at the cache's last column,
          // which has no neighbour.
          const double o = largest(c0, g.p, g.q), t = largest(c0 + 1, g.p, g.q);
          m = std::max(m, double(std::lround(o + (k0 - c0) * (t - o))));
          const bool right = c1 + 1 < C;
          if (right) {
            const double o2 = largest(c1, g.p, g.q), t2 = largest(c1 + 1, g.p, g.q);
            m = std::max(m, double(std::lround(o2 + (k1 - c1) * (t2 - o2))));
          }
          // Last come the four corners, interpolated in both directions, again just where the
          // outer cell is above the maximum.
          if (cell(c0, g.p) > m) m = std::max(m, bilinear(c0, k0 - c0, g.p, g.lo - g.p));
          if (right && cell(c1 + 1, g.p) > m) m = std::max(m, bilinear(c1, k1 - c1, g.p, g.lo - g.p));
          if (cell(c0, g.q + 1) > m) m = std::max(m, bilinear(c0, k0 - c0, g.q, g.hi - g.q));
          if (right && cell(c1 + 1, g.q + 1) > m) m = std::max(m, bilinear(c1, k1 - c1, g.q, g.hi - g.q));
          bitmap->setPixel(int(x), y, m_palette[size_t(std::clamp(m, 0.0, 254.0))]);
        }
      };
      paintRows(0, unsigned(rows));
    }
    m_nColumnsPainted = x + 1;
    if (!reportRenderProgress(int(x + 1), false, float((x + 1) * 100.0 / width))) return -(x + 1) - 1;
  }
  // Right of the track's end, once the analysis got there, the lanes are
  // the palette's first colour.
  if (frameLimit < 0 || frameLimit >= lastFrame)
    for (int64_t z = x; z < width && z <= columns.max; ++z)
      for (uint32_t c = 0; c < lanes; ++c) {
        const value_range<int> lane = getLaneRows(c);
        for (int y = std::max(lane.min, 0); y <= lane.max && y < height; ++y) bitmap->setPixel(int(z), y, m_palette[0]);
      }
  return x;
}

// Moves the pixels still usable after a scroll and returns the sample range left to paint.
// Returning newView means that nothing was kept and everything is to be painted.
AudioCalculator::SampleRange SpectrogramCalculator::scrollView(const SampleRange& oldView, const SampleRange& newView,
                                                               DIBits* bitmap) {
  if (!bitmap || oldView.max < oldView.min || newView.max < newView.min) return newView;
  SampleRange overlap(std::max(oldView.min, newView.min), std::min(oldView.max, newView.max));
  // Views of different length are a zoom, and shifting pixels cannot change the scale.
  if (overlap.max < overlap.min || oldView.max - oldView.min != newView.max - newView.min) return newView;
  const TimeScale& time = getTimeScale();
  const double shiftSamples = double(oldView.min) - double(newView.min);
  if (m_nColumnsPainted < m_nLastColumnToPaint) {
    // The part the last calculation did not paint is cut from the overlap.
    const double from = time.getExactSampleAtPixel(false, false, double(m_nColumnsPainted)) + shiftSamples;
    const double to = time.getExactSampleAtPixel(false, false, double(m_nLastColumnToPaint)) + shiftSamples;
    const double middle = (from + to) / 2.0, overlapMiddle = (double(overlap.min) + double(overlap.max)) / 2.0;
    // Depending on whether the unpainted stretch lies right or left of the overlap's middle, the
    // overlap is cut to end before it or to begin after it.
    if (middle > overlapMiddle) {
      const double last = std::floor(from) - 1.0;
      if (last < double(overlap.min)) return newView;
      overlap.max = std::min(overlap.max, uint64_t(last));
    } else {
      const double start = std::ceil(to) + 1.0;
      if (start > double(overlap.max)) return newView;
      overlap.min = std::max(overlap.min, uint64_t(start));
    }
  }
  // The shift in pixels, positive when the picture moves right. At 512 samples per pixel, 5120
  // samples are 10 pixels and can be moved; 5200 are 10.16, and moving by whole pixels would
  // misplace the picture, so all of it is repainted.
  const double s = shiftSamples / (double(newView.max - newView.min + 1) / double(time.pixelLength));
  if ((s - std::floor(s)) * (s - std::floor(s)) > 1e-8) return newView;
  const int64_t t = int64_t(std::trunc(s));
  const int width = bitmap->getWidth();
  const int64_t a = std::llround(time.getExactPixelForSample(false, double(overlap.min) - 0.5).get() + 0.5);
  const int64_t b = std::llround(time.getExactPixelForSample(false, double(overlap.max) + 0.5).get() - 0.5);
  // Limits the kept columns to those whose source and target both lie in the bitmap: in a width of
  // 1000, a shift of 10 keeps targets 10 to 999, a shift of -10 keeps targets 0 to 989.
  const int64_t a1 = std::max({t, int64_t(0), a}), b1 = std::min(b, int64_t(width) - 1 + std::min(t, int64_t(0)));
  const uint32_t channels = getSource() ? getSource()->getNumChannels() : 0;
  // Source and target share rows and overlap, hence memmove.
  const auto moveRows = [&](int64_t from, int64_t to, int64_t count) {
    for (uint32_t c = 0; c < channels; ++c) {
      const value_range<int> lane = getLaneRows(c);
      for (int y = std::max(lane.min, 0); y <= lane.max && y < bitmap->getHeight(); ++y)
        std::memmove(bitmap->getRow(y) + to, bitmap->getRow(y) + from, size_t(count) * sizeof(uint32_t));
    }
  };
  if (a1 > 0) {
    // One range can describe a gap on just one side, so a kept part that starts after column 0 has
    // to reach the right edge.
    if (b1 + 1 != width) return newView;
    if (t > 0) {
      if (a1 < t || b1 - t + 1 > width) return newView;
      moveRows(a1 - t, a1, b1 - a1 + 1);
    }
    return SampleRange(newView.min, overlap.min);
  }
  if (t < 0) {
    if (b1 - t + 1 > width) return newView;
    moveRows(-t, 0, b1 + 1);
  }
  return SampleRange(overlap.max, newView.max);
}

// Paints long views with one transform per pixel column, centred on that pixel's sample, instead
// of analysing every hop. The cost then depends on the width of the bitmap and not on the length
// of the track.
int SpectrogramCalculator::renderOverview(DIBits* bitmap, uint32_t channels) {
  const uint32_t N = m_current.baseSize(), T = m_current.fftLength(), B = m_current.bins();
  const float rate = getSource()->getSampleRate();
  const value_range<int> lane0 = getLaneRows(0);
  const int rows = lane0.max < lane0.min ? 0 : lane0.max - lane0.min + 1;
  const bool boxes = m_current.maxOverBins;
  const double perHz = double(T) / rate;
  const size_t rowCount = static_cast<size_t>(std::max(rows, 0));
  std::vector<uint32_t> centre(rowCount);
  std::vector<double> los(rowCount), his(rowCount);
  for (int i = 0; i < rows; ++i) {
    centre[size_t(i)] = binOf(getFreqAtPosition(float(i)), T, rate, B);
    los[size_t(i)] = perHz * std::clamp(double(getFreqAtPosition(float(i) - 0.5f)), 0.0, rate / 2.0);
    his[size_t(i)] = perHz * std::clamp(double(getFreqAtPosition(float(i) + 0.5f)), 0.0, rate / 2.0);
  }
  const int width = bitmap->getWidth(), height = bitmap->getHeight();
  if (!reportComputeProgress(true, 100.0f) || !reportRenderProgress(width, true, 100.0f)) return 1;
  // The cached columns are given up: one column per channel.
  if (m_blocks.size() != channels) m_blocks.resize(channels);
  for (Block& b : m_blocks) b.assign(B, 0);
  // The blocks now hold a single column, reused for each pixel. The empty m_valid makes a later
  // calculation outside the overview analyse its frames again.
  m_window = FrameRange(0, 0);
  m_valid = FrameRange(1, 0);
  AudioDisplaySource& source = *getSource();
  const uint64_t length = source.getLength();
  std::vector<std::vector<double>> sliding(channels, std::vector<double>(N, 0.0));
  std::vector<double*> heads(channels);
  m_fftIn.assign(channels, std::vector<double>(T, 0.0));
  m_spectrum.assign(channels, std::vector<double>(size_t(T) + 2, 0.0));
  const uint32_t lanes = isComposite() ? 1 : channels;
  for (int x = 0; x < width; ++x) {
    const int64_t s = int64_t(getSampleAtPixel(x));
    // Near the start the window reaches before the track: for sample 100 and N = 2048 reading
    // starts at 0 and goes to offset 924, with silence before it.
    const int64_t g = std::max<int64_t>(s - N / 2, 0), offset = g + N / 2 - s;
    const int64_t count = g >= int64_t(length) ? 0 : std::min<int64_t>(int64_t(N) - offset, int64_t(length) - g);
    for (auto& b : sliding) std::fill(b.begin(), b.end(), 0.0);
    if (count > 0) {
      for (uint32_t c = 0; c < channels; ++c) heads[c] = sliding[c].data() + offset;
      source.setPosition(uint64_t(g));
      if (!source.readDeinterleaved(uint32_t(count), heads.data())) return 2;
    }
    frameSingleRes(0, channels, sliding, N, 0, uint64_t(s));
    for (uint32_t c = 0; c < lanes && c < m_blocks.size(); ++c) {
      const value_range<int> lane = getLaneRows(c);
      const uint8_t* col = m_blocks[c].data();
      for (int i = 0; i < rows; ++i) {
        const int y = lane.max - i;
        if (y < 0 || y >= height || lane.max < lane.min) continue;
        double v = col[centre[size_t(i)]];
        // The same maximum over the bins of a pixel row as in renderBlocks, but within one column,
        // so there is nothing to interpolate in time.
        if (boxes) {
          const double lo = los[size_t(i)], hi = his[size_t(i)];
          const uint32_t p = std::min(uint32_t(lo), B - 2), q = std::min(uint32_t(hi), B - 2);
          v = 0.0;
          for (uint32_t b = p + 1; b <= q; ++b) v = std::max(v, double(col[b]));
          if (col[p] > v) v = std::max(v, double(std::lround(col[p] + (lo - p) * (col[p + 1] - col[p]))));
          if (col[q + 1] > v) v = std::max(v, double(std::lround(col[q] + (hi - q) * (col[q + 1] - col[q]))));
        }
        bitmap->setPixel(x, y, m_palette[size_t(std::clamp(v, 0.0, 254.0))]);
      }
    }
    m_nColumnsPainted = x + 1;
    const float done = float((x + 1) * 100.0 / width);
    if (!reportComputeProgress(false, done) || !reportRenderProgress(x + 1, false, done)) return 1;
  }
  return reportRenderProgress(width, false, 100.0f) ? 0 : 1;
}

// Grown memory is zero, the lowest level. An allocation failure passes to computeSpectrogram,
// which catches it.
void SpectrogramCalculator::resizeBlocks(size_t bytes) {
  for (Block& b : m_blocks) b.resize(bytes, 0);
}

void SpectrogramCalculator::alertOutOfMemory() {
  Native::postToMainThread([] {
    Native::showMessage(nullptr, String("Spectrogram error"),
                        String("Out of memory when trying to allocate memory for a spectrogram."), 0, 2);
  });
}

// Decides which samples to analyse, makes the cache large enough, runs computeFrames and extends
// m_valid by the result.
int SpectrogramCalculator::computeSpectrogram(DIBits* bitmap) {
  if (m_bTooBig) return 1;
  AudioDisplaySource& source = *getSource();
  const uint32_t channels = source.getNumChannels();
  const uint64_t length = source.getLength();
  const int64_t frames = int64_t(trackFrames(length));
  const uint64_t H = m_current.hop();
  SampleRange data, view;
  getPendingRanges(data, view);
  const SampleRange visible = getViewRange();

  FrameRange pending = getPendingFrames();
  if (!(data.max < data.min) && !Empty(m_valid) && !Empty(pending)) {
    const int64_t c0 = m_valid.min;
    // Pending data splits the valid frames and one side is kept. Valid 0 to 500 with pending 200
    // to 260 leaves 1 to 199; valid 300 to 500 with pending 100 to 350 leaves 351 to 500.
    if (pending.min > c0)
      m_valid = FrameRange(c0 + 1, std::min(m_valid.max, pending.min - 1));
    else
      m_valid = FrameRange(std::max(c0, pending.max + 1), std::min(m_valid.max, frames - 1));
    if (Empty(m_valid)) m_valid = FrameRange(1, 0);
  }
  pending = getPendingFrames();
  SampleRange range;
  const bool dataInside = !Empty(m_valid) && pending.min >= m_valid.min && pending.max <= m_valid.max;
  if (!(data.max < data.min) && dataInside)
    range = data;
  else if (!(view.max < view.min))
    range = view;
  else
    range = data;
  const double span = visible.max < visible.min ? 0.0 : double(visible.max - visible.min + 1);
  // If much more data is pending than can be seen, just the visible part is analysed: 20 seconds
  // pending in a 10 second view gives the view.
  if (!(data.max < data.min) && double(data.max - data.min + 1) > 1.5 * span) range = visible;

  const bool wholeTrack = length == 0 ? data.max < data.min : (data.min == 0 && data.max + 1 == length);
  // When the whole track is pending, no cached column is worth keeping, and dropping the blocks
  // lets them be allocated for the present length.
  if (wholeTrack) m_blocks.clear();

  const uint64_t C = columnCount(channels, uint64_t(frames));
  const size_t bytes = size_t(C) * m_current.bins();
  if (m_blocks.size() != channels) m_blocks.resize(channels);
  if (channels > 0 && m_blocks[0].size() < bytes) {
    try {
      resizeBlocks(bytes);
    } catch (const std::bad_alloc&) {
      // Swapping with an empty block really gives the memory back, which clear() would not do.
      // Both ranges are emptied because no columns are left.
      for (Block& b : m_blocks) Block().swap(b);
      m_valid = m_window = FrameRange(1, 0);
      alertOutOfMemory();
      return 2;
    }
    // After growing, the columns no longer count as valid, so the range is widened to take in all
    // that is visible.
    m_window = FrameRange(0, int64_t(C) - 1);
    m_valid = FrameRange(1, 0);
    if (range.max < range.min)
      range = visible;
    else if (!(visible.max < visible.min))
      range = SampleRange(std::min(range.min, visible.min), std::max(range.max, visible.max));
  } else if (Count(m_window) != int64_t(C)) {
    m_window = FrameRange(0, int64_t(C) - 1);
  }
  if (range.max < range.min) return 0;

  const int result = computeFrames(bitmap, range.min, range.max);
  if (result) return result;
  const int64_t a0 = int64_t(range.min / H), a1 = std::min(frames, int64_t(range.max / H) + 1) - 1;
  // computeFrames may have moved the window past the first frames, so the merged range is cut to
  // what is still cached.
  if (Empty(m_valid))
    m_valid = FrameRange(a0, a1);
  else if (a1 >= a0)
    m_valid = FrameRange(std::min(m_valid.min, a0), std::max(m_valid.max, a1));
  clampValidToWindow();
  return 0;
}

// Chooses FFT size, zero padding and overlap so that blur in time and in frequency covers a
// similar number of pixels. Returns true if m_current changed; the cache is then invalid and
// transforms and windows are new.
bool SpectrogramCalculator::autoResolve(const DIBits* bitmap) {
  static const double kLobeWidth[] = {2, 3, 3.5, 3.5, 5, 5, 5, 5.5, 6, 5, 5.5, 6};
  // The requested indices are brought into range first, since they serve as exponents below.
  const int32_t r = std::clamp(m_requested.fftSizeIndex, 0, 11);
  const int32_t z0 = std::clamp(m_requested.zeroPadIndex, 0, 7), q0 = std::clamp(m_requested.overlapIndex, 0, 7);
  const double rate = getSource()->getSampleRate();
  const int width = bitmap ? bitmap->getWidth() : getPixelLength();
  const value_range<int> lane = getLaneRows(0);
  const double rows = lane.max < lane.min ? 0.0 : lane.max - lane.min + 1;
  const SampleRange v = getViewRange();
  const double visible = v.max < v.min ? 0.0 : double(v.max - v.min + 1);
  const double span = std::min(visible, std::trunc(rate * 30.0));
  const double nr = double(1u << (5 + r));
  const double L = m_current.mode == 0 ? nr : nr / 2.0;
  const float fA = getFreqAtPosition(float(0.4 * rows));
  // Measures how many pixels a step of rate / L covers at 40 percent of the lane's height. If a
  // position is not valid the fallbacks give a distance of 1 pixel.
  const checked_value<double> a = getPositionForFreq(fA), b = getPositionForFreq(float(fA + rate / L));
  const double pA = a.valid() ? a.get() : 1.0, pB = b.valid() ? b.get() : 0.0;
  const double lobe = 0.7 * kLobeWidth[std::clamp(m_current.windowType, 0, 11)];
  double u = lobe * lobe * std::fabs(pA - pB);
  double o = span > 0.0 ? L * width / span : 0.0;
  const double u1 = u, o1 = o;
  double ha = std::max(u / 2.0, 1.0), hb = std::max(o / 2.0, 1.0);
  int32_t n = r;
  // u is the blur in frequency and o the one in time, both in pixels. Doubling the FFT size halves
  // u and doubles o, and steps are taken until the next would make them meet or cross. From u = 16
  // and o = 2 one step gives 8 and 4, the next would give 8 against 8, so n rises by 1. The other
  // branch does the reverse.
  if (ha > hb && u / 2.0 > 1.0) {
    do {
      o *= 2.0;
      if (!(u > o)) break;
      u /= 2.0;
      ha /= 2.0;
      ++n;
    } while (ha > 1.0);
  } else if (ha < hb && o / 2.0 > 1.0) {
    do {
      u *= 2.0;
      if (!(o > u)) break;
      o /= 2.0;
      hb /= 2.0;
      --n;
    } while (hb > 1.0);
  }
  const int32_t index = std::clamp(n, 0, 11);
  const double scale = std::ldexp(1.0, index - r);
  // Padding starts at the requested index and rises until the blur per step is at most 3 pixels.
  // With u1 = 16 and scale 2 the values are 8, 4 and 2, so it rises twice from 0. Two steps above
  // the request is the most allowed; the overlap below works alike with a limit of 2.
  int32_t z = z0;
  while (z < 7 && !(u1 / (std::ldexp(1.0, z) * scale) <= 3.0)) ++z;
  z = std::min(z, std::min(z0 + 2, 7));
  int32_t q = q0;
  while (q < 7 && !(o1 * scale / std::ldexp(1.0, q) <= 2.0)) ++q;
  q = std::min(q, std::min(q0 + 2, 7));
  // If the size stays the same, padding and overlap stay too, so a small change of the view does
  // not throw the cache away.
  if (index == m_current.fftSizeIndex || index == 0) {
    z = m_current.zeroPadIndex;
    q = m_current.overlapIndex;
  }
  if (index == m_current.fftSizeIndex && z == m_current.zeroPadIndex && q == m_current.overlapIndex) return false;
  m_current.fftSizeIndex = index;
  m_current.zeroPadIndex = z;
  m_current.overlapIndex = q;
  m_valid = FrameRange(1, 0);
  rebuildForSettings(true, true);
  return true;
}

// Entry point of a calculation: settles the settings, then paints from the cache if it covers the
// view, or analyses what is needed.
int SpectrogramCalculator::calculate(DIBits* bitmap) {
  SampleRange data, view;
  getPendingRanges(data, view);
  const SampleRange visible = getViewRange();
  const int width = bitmap ? bitmap->getWidth() : 0;
  // Without a visible range or within-budget settings the bitmap is cleared, and progress is still
  // reported from start to finish. The result is 0 only if no data was pending.
  if (visible.max < visible.min || m_bTooBig) {
    if (bitmap && bitmap->getPixels())
      std::memset(bitmap->getPixels(), 0, size_t(bitmap->getStride()) * bitmap->getHeight() * 4);
    const bool go = reportComputeProgress(true, 100.0f) && reportRenderProgress(width, true, 100.0f) &&
                    reportComputeProgress(false, 100.0f) && reportRenderProgress(width, false, 100.0f);
    return !go ? 1 : (data.max < data.min ? 0 : 1);
  }
  bool changed = false;
  if (m_current.autoResolution) {
    changed = autoResolve(bitmap);
  } else if (m_requested != m_current) {
    m_current = m_requested;
    m_valid = FrameRange(1, 0);
    updatePalette();
    rebuildForSettings(true, true);
    changed = true;
  }
  const FrameRange frames = getViewFrames();
  // The overview also goes straight to painting, as it reads its own samples. Otherwise the cache
  // serves when the settings did not change, no data is pending and the visible frames are all
  // valid.
  const bool cached = isOverview() || (!changed && data.max < data.min && !Empty(m_valid) &&
                                       frames.min >= m_valid.min && frames.max <= m_valid.max);
  if (!cached) {
    if (!reportComputeProgress(true, 100.0f) || !reportRenderProgress(width, true, 100.0f)) return 1;
    return computeSpectrogram(bitmap);
  }
  // No analysis runs on this path, so the counters of an earlier one are reset.
  m_nLastAnalysed = -1;
  m_nColumnsPainted = -1;
  value_range<int64_t> columns(0, -1);
  if (!(view.max < view.min)) {
    const checked_value<double> a = getTimeScale().getExactPixelForSample(true, double(view.min) - 0.5);
    const checked_value<double> b = getTimeScale().getExactPixelForSample(true, double(view.max) + 0.5);
    // Rounded outwards so that partly covered pixel columns are painted too. With no pending view
    // the range stays 0 to -1, which paints no columns from the cache.
    columns.min = a.valid() && a.get() > 0.0 ? int64_t(std::floor(a.get())) : 0;
    columns.max = b.valid() ? int64_t(std::ceil(b.get())) : -1;
  }
  m_nLastColumnToPaint = columns.max;
  if (!reportComputeProgress(true, 100.0f) || !reportComputeProgress(false, 100.0f) ||
      !reportRenderProgress(width, true, 100.0f))
    return 1;
  int64_t next = 0;
  return renderSpectrogram(bitmap, getSource()->getNumChannels(), columns, -1, &next);
}

}  // namespace UI
