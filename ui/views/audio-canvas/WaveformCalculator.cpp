/*
 * Turns a track's samples into what a waveform view draws: low/high pairs per pixel column, and
 * when zoomed in also sample dots and an interpolated curve. calculate drives the work:
 * buildBlockCache first condenses the pending data into one pair per block of kBlock samples, then
 * computeColumns fills the columns from that cache or from freshly read samples, and render draws
 * them. The cache must come first, because zoomed-out columns are built from it alone. Steps
 * return 0 for done, 1 for cancelled and 2 for a failure.
 */
#include "ui/views/audio-canvas/WaveformCalculator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TsBase/Util/CheckedMath.h"

namespace UI {

namespace {

bool emptyRange(const value_range<uint64_t>& r) { return r.max < r.min; }

// Only widens lo and hi, so the caller seeds both, usually with the first sample.
void minMax(const float* s, size_t n, float& lo, float& hi) {
  for (size_t i = 0; i < n; ++i) {
    lo = std::min(lo, s[i]);
    hi = std::max(hi, s[i]);
  }
}

// A sample as the waveform draws it: NaN is silence, and an infinite or
// absurd one is held at the sane range, beyond any lane's full scale, so
// that every pair, dot and curve point stays a finite number.
float drawnSample(float x) {
  if (x != x) return 0.0f;
  const float limit = static_cast<float>(Util::kMaxSaneSample);
  return x > limit ? limit : (x < -limit ? -limit : x);
}

// Splits interleaved frames into channel buffers; a composite of several
// source channels becomes their mean in the first buffer.
void splitFrames(const float* in, size_t frames, uint32_t channels, bool composite, std::vector<std::vector<float>>& out,
                 size_t offset) {
  // A composite of a single channel takes the plain copy below, which gives the same result as a
  // mean of one.
  if (composite && channels >= 2) {
    const float k = 1.0f / static_cast<float>(channels);
    for (size_t i = 0; i < frames; ++i) {
      float sum = 0;
      // Each sample is cleaned before it is added, so one NaN or infinity cannot spoil the mean of
      // the other channels.
      for (uint32_t c = 0; c < channels; ++c) sum += drawnSample(in[i * channels + c]);
      out[0][offset + i] = sum * k;
    }
    return;
  }
  for (uint32_t c = 0; c < channels && c < out.size(); ++c)
    for (size_t i = 0; i < frames; ++i) out[c][offset + i] = drawnSample(in[i * channels + c]);
}

}  // namespace

WaveformCalculator::WaveformCalculator(std::shared_ptr<AudioDisplaySource> source, const WaveformSettings& settings,
                                       bool composite)
    : AudioCalculator(std::move(source), composite),
      m_settings(settings),
      m_interpolator(255, settings.interpolationLength) {}

WaveformCalculator::~WaveformCalculator() = default;

uint32_t WaveformCalculator::laneCount() const {
  // A composite has its one lane even without a source.
  if (isComposite()) return 1;
  return getSource() ? getSource()->getNumChannels() : 0;
}

void WaveformCalculator::applySettings(const std::vector<uint8_t>& bytes, bool& recomputeData, bool& repaintView) {
  recomputeData = repaintView = false;
  // A record that is too short is ignored and both flags stay false.
  if (bytes.size() < sizeof(WaveformSettings)) return;
  WaveformSettings next;
  std::memcpy(&next, bytes.data(), sizeof next);
  // cur refers to m_settings itself, so the comparisons have to be finished before next is
  // assigned; afterwards both sides would be equal.
  const WaveformSettings& cur = m_settings;
  const uint32_t a[] = {cur.backgroundColor, cur.zeroLineColor, cur.dotColor, cur.reservedColor1,
                        cur.gradientTopColor, cur.gradientCenterColor, cur.gradientBottomColor, cur.reservedColor2,
                        cur.curveColor, cur.altGradientTopColor, cur.altGradientCenterColor,
                        cur.altGradientBottomColor};
  const uint32_t b[] = {next.backgroundColor, next.zeroLineColor, next.dotColor, next.reservedColor1,
                        next.gradientTopColor, next.gradientCenterColor, next.gradientBottomColor,
                        next.reservedColor2, next.curveColor, next.altGradientTopColor,
                        next.altGradientCenterColor, next.altGradientBottomColor};
  const bool lengthChanged = next.interpolationLength != cur.interpolationLength;
  repaintView = lengthChanged || next.detail != cur.detail || !std::equal(std::begin(a), std::end(a), b);
  m_settings = next;
  // Rebuilding the interpolator is kept for a real change of length, as colours and detail do not
  // affect it.
  if (lengthChanged) m_interpolator.build(255, next.interpolationLength);
}

// The largest magnitude over the cached pairs: (-0.8, 0.5) counts as 0.8. Blocks not yet computed
// hold zeros and take part, so only a cache without blocks gives no value.
checked_value<float> WaveformCalculator::getPeak() const {
  bool any = false;
  float peak = 0;
  for (const auto& channel : m_blocks)
    for (const Pair& p : channel) {
      any = true;
      peak = std::max(peak, std::max(std::abs(p.first), std::abs(p.second)));
    }
  if (!any) return {};
  return peak;
}

int WaveformCalculator::calculate(DIBits* bitmap) {
  // A failure only clears this flag and drawing goes on with what is there; a cancelled step ends
  // the call at once with 1.
  bool ok = true;
  m_nFailedReads = 0;
  const int width = bitmap ? bitmap->getWidth() : 0;
  const int height = bitmap ? bitmap->getHeight() : 0;
  auto clear = [&] {
    if (bitmap && width > 0 && height > 0)
      for (int y = 0; y < height; ++y) std::fill(bitmap->getRow(y), bitmap->getRow(y) + width, 0u);
  };
  if (m_settings.oversampledPeaks) clear();
  if (!reportRenderProgress(width, true, 100)) return 1;
  value_range<uint64_t> data, view;
  getPendingRanges(data, view);
  // An empty pending data range means the cache is kept as it stands.
  if (!emptyRange(data)) {
    const int r = buildBlockCache(bitmap);
    if (r == 1) {
      reportRenderProgress(width, false, 100);
      return 1;
    }
    if (r >= 2) ok = false;
  }
  // Without a bitmap of at least two pixels there is nothing to draw, but the block cache has been
  // brought up to date by now.
  if (width < 0 || height < 0 || static_cast<int64_t>(width) * height < 2) return 0;
  if (emptyRange(getViewRange())) {
    clear();
    return ok ? 0 : 2;
  }
  const int c = computeColumns(width);
  if (c == 1) {
    reportRenderProgress(width, false, 100);
    return 1;
  }
  if (c >= 2) ok = false;
  render(bitmap);
  if (!reportRenderProgress(width, false, 100)) return 1;
  return ok ? 0 : 2;
}

// Pulls a pair's zero end to the nearest non-zero sample, so that exact zeros do not stretch a bar
// to the zero line. Samples -0.5, 0, -0.2 turn (-0.5, 0) into (-0.5, -0.2), and 0, 0.3, 0.6 turn
// (0, 0.6) into (0.3, 0.6). A pair with two zeros or none is left alone, as is one whose samples
// are all zero.
void WaveformCalculator::skipZeros(Pair& pair, const float* s, int n) {
  if ((pair.first == 0) == (pair.second == 0)) return;
  if (pair.first < 0) {
    float best = -INFINITY;
    for (int i = 0; i < n; ++i)
      if (s[i] != 0) best = std::max(best, s[i]);
    if (best != -INFINITY) pair.second = best;
  } else {
    float best = INFINITY;
    for (int i = 0; i < n; ++i)
      if (s[i] != 0) best = std::min(best, s[i]);
    if (best != INFINITY) pair.first = best;
  }
}

// Finds the low and high of the interpolated signal over the n gaps from s[0] to s[n], with q
// steps to a gap. The caller must provide readable samples beyond both ends for the interpolator.
// With n 0 and no block flag, the result is just s[0] twice.
WaveformCalculator::Pair WaveformCalculator::oversampledPeak(const float* s, int n, int q, bool block) const {
  float lo = s[0], hi = s[0];
  auto see = [&](float v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  };
  const double step = 1.0 / q;
  // A block also looks three steps to the left of its first sample, since the signal may peak
  // between two blocks.
  if (block)
    for (int j = 1; j <= 3; ++j) see(m_interpolator.interpolate(s, -j * step));
  for (int k = 0; k < n; ++k) {
    const float a = m_interpolator.interpolate(s, k + step);
    const float b = m_interpolator.interpolate(s, k + 1 - step);
    const float sLo = std::min(s[k], s[k + 1]), sHi = std::max(s[k], s[k + 1]);
    // The points next to the two samples serve as a probe. If both lie between the sample values,
    // the gap is taken to hold no overshoot and its inner points are skipped. Between two samples
    // of 0.9, a probe of 0.95 falls outside, so the whole gap is examined.
    if (!(std::min(a, b) >= sLo && std::max(a, b) <= sHi)) {
      see(a);
      see(b);
      for (int j = 2; j <= q - 2; ++j) see(m_interpolator.interpolate(s, k + j * step));
    }
    see(s[k]);
    see(s[k + 1]);
  }
  if (block)
    for (int j = 1; j <= 3; ++j) see(m_interpolator.interpolate(s, n - 1 + j * step));
  return {lo, hi};
}

int WaveformCalculator::buildBlockCache(DIBits*) {
  reportComputeProgress(true, 100);
  if (m_spDonor) {
    auto* donor = dynamic_cast<WaveformCalculator*>(m_spDonor.get());
    if (!donor) return 2;
    // A donor's finished blocks are copied instead of reading the source again; being its own
    // donor needs no copy.
    if (donor != this) m_blocks = donor->m_blocks;
    reportComputeProgress(false, 100);
    return 0;
  }
  const std::shared_ptr<AudioDisplaySource>& src = getSource();
  if (!src) return 2;
  const uint64_t length = src->getLength();
  const uint32_t srcChannels = src->getNumChannels();
  const int m = m_settings.oversampledPeaks ? m_interpolator.getHalfLength() : 0;
  // Rounded up so that a partial last block counts, and at least 1 even for an empty track.
  const uint64_t blocks = std::max<uint64_t>(1, (length + kBlock - 1) / kBlock);
  const uint32_t channels = isComposite() ? 1 : srcChannels;
  value_range<uint64_t> data, view;
  getPendingRanges(data, view);
  uint64_t f = data.min / kBlock;
  // The block after the range's last one is redone as well, held to the end of the track.
  uint64_t l = std::min(blocks - 1, data.max / kBlock + 1);
  // A cache more than twice the needed size is dropped and rebuilt in full. With 100 cached
  // blocks, a need of 49 rebuilds, while a need of 50 only shortens the lists.
  if (!m_blocks.empty() && 2 * blocks < m_blocks[0].size()) {
    m_blocks.clear();
    f = 0;
    l = blocks - 1;
  }
  // A pending range that starts past the end still redoes the last block.
  if (f > l) f = l;
  m_blocks.resize(channels);
  // Resizing keeps the pairs already computed; added blocks start as silence.
  for (auto& c : m_blocks) c.resize(static_cast<size_t>(blocks), Pair(0.0f, 0.0f));

  const size_t chunkBlocks = 128;
  // Room for m samples before the chunk and m + 1 after it. The extra one is the sample following
  // the last block, which oversampledPeak reads as s[n].
  const size_t windowLen = chunkBlocks * kBlock + 2 * m + 1;
  std::vector<float> interleaved(windowLen * std::max<uint32_t>(srcChannels, 1));
  std::vector<std::vector<float>> window(std::max<uint32_t>(srcChannels, 1), std::vector<float>(windowLen));
  bool ok = true;
  for (uint64_t s = f; s <= l; s += chunkBlocks) {
    const uint64_t n = std::min<uint64_t>(chunkBlocks, l + 1 - s);
    // Cancelling here leaves the blocks of the finished chunks in the cache.
    if (!reportComputeProgress(false, static_cast<float>((s - f) * 100 / (l + 1 - f)))) return 1;
    // Window positions before the track or past its end, and frames a read
    // did not deliver, are silence.
    for (auto& w : window) std::fill(w.begin(), w.end(), 0.0f);
    const int64_t first = static_cast<int64_t>(s * kBlock) - m;
    const int64_t end = static_cast<int64_t>((s + n) * kBlock) + m + 1;  // exclusive
    const int64_t readFrom = std::max<int64_t>(first, 0);
    const int64_t readTo = std::min<int64_t>(end, static_cast<int64_t>(length));
    // After a failed read no further one is tried: the remaining chunks are stored as silence and
    // the result is 2.
    if (ok && readTo > readFrom && srcChannels > 0) {
      const uint32_t count = static_cast<uint32_t>(readTo - readFrom);
      std::fill(interleaved.begin(), interleaved.begin() + size_t(count) * srcChannels, 0.0f);
      src->setPosition(static_cast<uint64_t>(readFrom));
      if (!src->readInterleaved(count, interleaved.data())) {
        ok = false;
        ++m_nFailedReads;
      }
      // The offset keeps samples in place when the window starts before the track. For the first
      // chunk, first is -m and reading starts at 0, so the data lands at index m.
      splitFrames(interleaved.data(), count, srcChannels, isComposite(), window, size_t(readFrom - first));
    }
    for (uint64_t b = 0; b < n; ++b) {
      for (uint32_t c = 0; c < channels; ++c) {
        // Skips the left margin of m samples to reach the first sample of block b.
        const float* blockStart = window[c].data() + b * kBlock + m;
        Pair p;
        if (m_settings.oversampledPeaks) {
          p = oversampledPeak(blockStart, kBlock, 8, true);
        } else {
          p = Pair(blockStart[0], blockStart[0]);
          minMax(blockStart, kBlock, p.first, p.second);
        }
        if (m_settings.skipZeros) skipZeros(p, blockStart, kBlock);
        m_blocks[c][static_cast<size_t>(s + b)] = p;
      }
    }
  }
  reportComputeProgress(false, 100);
  return ok ? 0 : 2;
}

int WaveformCalculator::computeColumns(int width) {
  const value_range<uint64_t> v = getViewRange();
  if (emptyRange(v) || width < 1) return 2;
  // The view's ends are inclusive, hence the + 1.
  const uint64_t count = v.max - v.min + 1;
  const double spp = static_cast<double>(count) / width;
  const uint32_t lanes = laneCount();
  // Cleared up front, so an early return leaves empty lists and not those of the previous view.
  m_columns.assign(lanes, {});
  m_dots.assign(lanes, {});
  m_curves.assign(lanes, {});
  const bool detail = m_settings.detail;
  const bool over = m_settings.oversampledPeaks;

  // Far enough out, the cached blocks replace reading samples. 2,000,000 samples on 1000 pixels
  // are 2000 per pixel: without detail that uses the cache, with detail the samples are read.
  if (spp >= (detail ? 4096.0 : 1024.0)) {
    m_fBarBlend = 1.0f;
    const double start = static_cast<double>(v.min) / kBlock;
    const double range = static_cast<double>(count) / kBlock;
    for (uint32_t lane = 0; lane < lanes && lane < m_blocks.size(); ++lane) {
      const std::vector<Pair>& cache = m_blocks[lane];
      std::vector<Pair>& out = m_columns[lane];
      out.resize(static_cast<size_t>(width));
      for (int i = 0; i < width; ++i) {
        const uint64_t b0 = static_cast<uint64_t>(std::ceil(start + i * range / width));
        // Column i ends at the very value at which column i + 1 starts, so no block is counted
        // twice or lost between two columns.
        uint64_t b1 = static_cast<uint64_t>(std::ceil(start + (i + 1) * range / width));
        b1 = std::min<uint64_t>(b1, cache.size());
        if (b0 >= cache.size()) {
          out[i] = Pair(0.0f, 0.0f);
          continue;
        }
        // Starts inverted, so that the first block taken replaces both ends.
        Pair p(1e12f, -1e12f);
        bool any = false;
        for (uint64_t b = b0; b < b1; ++b) {
          // With skipZeros, blocks whose low is 0 do not count; a column left with none is drawn
          // as silence.
          if (m_settings.skipZeros && cache[b].first == 0) continue;
          any = true;
          p.first = std::min(p.first, cache[b].first);
          p.second = std::max(p.second, cache[b].second);
        }
        if (m_settings.skipZeros && !any) p = Pair(0.0f, 0.0f);
        out[i] = p;
      }
    }
    return 0;
  }

  const double N = detail ? 0.025 : 0.25;
  // O is pixels per sample, the inverse of spp. Bars fade out as it rises from 0.2 * N to N.
  // Without detail, N is 0.25: at 0.05 the blend is 1, at 0.15 o is 0.5 and the blend about 0.29,
  // and from just above 0.25 it is 0.
  const double O = static_cast<double>(width) / static_cast<double>(count);
  double o;
  if (O <= 0.2 * N)
    o = 0;
  else if (O >= N + 1e-12)
    o = 1;
  else
    o = (O - 0.2 * N) / (N + 1e-12 - 0.2 * N);
  m_fBarBlend = static_cast<float>(1.0 - std::sqrt(o));
  m_fAlpha = 255.0f;
  m_nDotSize = O > 60 ? 4 : O > 30 ? 3 : O > 16 ? 2 : O > 8 ? 1 : 0;
  // A margin is read only where values are interpolated, for the curve or for oversampled peaks;
  // plain minima and maxima need none.
  const int h = (O > N || over) ? m_interpolator.getHalfLength() : 0;

  const std::shared_ptr<AudioDisplaySource>& src = getSource();
  const uint64_t length = src ? src->getLength() : 0;
  {
    value_range<uint64_t> data, view;
    getPendingRanges(data, view);
    if (emptyRange(view)) view = data;
    if (!emptyRange(view) && length) {
      // Interpolated values near a changed sample depend on it too, so the pending view grows by
      // half the taps plus one on each side, held inside the track.
      const uint64_t grow = m_interpolator.getTapCount() / 2 + 1;
      view.min = view.min > grow ? view.min - grow : 0;
      view.max = std::min(length - 1, view.max + grow);
    }
    setPendingRanges(data, view);
  }
  if (!src) return 2;
  const uint64_t readFrom = v.min > static_cast<uint64_t>(h) ? v.min - h : 0;
  src->setPosition(readFrom);
  // A view starting at or past the track's end is no error; the lanes just stay empty.
  if (src->getPosition() >= length) return 0;

  const uint32_t srcChannels = src->getNumChannels();
  const size_t bufLen = static_cast<size_t>(count) + 2 * h + 1;
  std::vector<std::vector<float>> samples(std::max<uint32_t>(srcChannels, 1), std::vector<float>(bufLen, 0.0f));
  const uint64_t readTo = std::min<uint64_t>(v.max + h + 1, length);  // exclusive
  bool ok = true;
  if (readTo > readFrom && srcChannels > 0) {
    const uint32_t n = static_cast<uint32_t>(readTo - readFrom);
    std::vector<float> interleaved(size_t(n) * srcChannels, 0.0f);
    if (!src->readInterleaved(n, interleaved.data())) {
      ok = false;
      ++m_nFailedReads;
    }
    // Places the first frame read relative to v.min - h. With v.min 10 and h 32, reading starts at
    // 0 and the data lands at index 22; the 22 positions before it stay silent.
    const size_t offset = static_cast<size_t>(static_cast<int64_t>(readFrom) - (static_cast<int64_t>(v.min) - h));
    splitFrames(interleaved.data(), n, srcChannels, isComposite(), samples, offset);
  }

  for (uint32_t lane = 0; lane < lanes; ++lane) {
    const float* s = samples[lane].data() + h;  // s[0] is the view's first sample
    if (!(over && O > N)) {
      std::vector<Pair>& out = m_columns[lane];
      out.resize(static_cast<size_t>(width));
      const int q = std::clamp(static_cast<int>(2 * std::nearbyint(4 * O)), 4, 32);
      for (int z = 0; z < width; ++z) {
        // Neighbouring columns share their boundary sample, which keeps the bars connected. With
        // 1000 samples on 100 pixels, column 0 covers 0..10 and column 1 covers 10..20.
        const int64_t a =
            static_cast<int64_t>(std::nearbyint(std::max(0.0, z * static_cast<double>(count) / width - 0.5)));
        int64_t b = std::min<int64_t>(static_cast<int64_t>(count) - 1,
                                      static_cast<int64_t>(std::nearbyint((z + 1) * static_cast<double>(count) / width - 0.5)));
        // With more columns than samples the end could fall before the start; each column then
        // keeps at least one sample.
        b = std::max(a, b);
        Pair p;
        if (over) {
          // b - a counts gaps, not samples, because oversampledPeak also looks at the sample
          // closing the last gap.
          p = oversampledPeak(s + a, static_cast<int>(b - a), q, false);
        } else {
          p = Pair(s[a], s[a]);
          minMax(s + a, static_cast<size_t>(b - a + 1), p.first, p.second);
        }
        if (m_settings.skipZeros) skipZeros(p, s + a, static_cast<int>(b - a + 1));
        out[static_cast<size_t>(z)] = p;
      }
    }
    // Dots appear only when samples are more than 3 pixels apart, each at its sample's centre.
    if (O > 3 && !over) {
      auto& dots = m_dots[lane];
      dots.reserve(static_cast<size_t>(count));
      for (uint64_t i = 0; i < count; ++i)
        dots.emplace_back(static_cast<int32_t>(std::nearbyint((i + 0.5) * width / static_cast<double>(count) - 0.5)),
                          s[i]);
    }
    if (O > N && !over) {
      // Curve points per sample grow with the zoom, held to an even number from 4 to 32: O of 1
      // gives 8, O of 0.3 gives 4 and O of 10 gives 32.
      int k = static_cast<int>(std::nearbyint(8 * O));
      k -= k % 2;
      k = std::clamp(k, 4, 32);
      auto& curve = m_curves[lane];
      // The additional point closes the curve at the right edge: p runs from -0.5 to count - 0.5,
      // so x runs from -0.5 to width - 0.5.
      const uint64_t points = static_cast<uint64_t>(k) * count + 1;
      curve.reserve(static_cast<size_t>(points));
      for (uint64_t j = 0; j < points; ++j) {
        const double p = static_cast<double>(j) / k - 0.5;
        const float x = static_cast<float>((p + 0.5) * width / static_cast<double>(count) - 0.5);
        float value = m_interpolator.interpolate(s, p);
        // With skipZeros the curve drops to 0 wherever a neighbouring sample is exactly 0, so
        // interpolation does not ring into silence. Positions outside the buffer count as
        // non-zero.
        if (m_settings.skipZeros) {
          const double lo = std::floor(p), hi = std::ceil(p);
          auto at = [&](double i) { return i >= -h && i < static_cast<double>(count) + h ? s[static_cast<int64_t>(i)] : 1.0f; };
          if (at(lo) == 0 || at(hi) == 0) value = 0;
        }
        curve.emplace_back(x, value);
      }
    }
  }
  return ok ? 0 : 2;
}

// Reuses drawn pixels after a scroll by moving the lane rows sideways, and returns the samples
// still to be drawn. Returning newView means nothing was moved and the full view has to be drawn;
// that is the answer when the widths differ, the views do not overlap or the shift is not a whole
// number of pixels.
value_range<uint64_t> WaveformCalculator::scrollView(const value_range<uint64_t>& oldView,
                                                     const value_range<uint64_t>& newView, DIBits* bitmap) {
  const int width = bitmap && bitmap->getWidth() > 0 ? bitmap->getWidth() : getPixelLength();
  if (emptyRange(oldView) || emptyRange(newView) || width <= 0 || !bitmap) return newView;
  const uint64_t count = newView.max - newView.min + 1;
  if (oldView.max - oldView.min + 1 != count) return newView;
  const uint64_t lo = std::max(oldView.min, newView.min), hi = std::min(oldView.max, newView.max);
  if (lo > hi) return newView;
  const double spp = static_cast<double>(count) / width;
  const double shift = (static_cast<double>(oldView.min) - static_cast<double>(newView.min)) / spp;
  const double frac = shift - std::nearbyint(shift);
  // Compares squares, so the shift may be off a whole pixel by at most 0.0001; a larger error
  // would leave the moved part out of line with newly drawn columns.
  if (frac * frac > 1e-8) return newView;
  const int s = static_cast<int>(std::nearbyint(shift));
  const int p0 = getPixelForSample(lo), p1 = getPixelForSample(hi);
  const int lanes = getLaneCount();
  auto eachLaneRow = [&](auto move) {
    for (int lane = 0; lane < lanes; ++lane) {
      const value_range<int> rows = getLaneRows(static_cast<unsigned>(lane));
      for (int y = std::max(rows.min, 0); y <= rows.max && y < bitmap->getHeight(); ++y) move(bitmap->getRow(y));
    }
  };
  if (p0 == 0 && s < 0) {
    const int a = -s;
    const int n = std::min(p1 + 1, width - a);
    // Source and target overlap within the row, which memmove allows and memcpy does not.
    if (n > 0) eachLaneRow([&](uint32_t* row) { std::memmove(row, row + a, size_t(n) * sizeof(uint32_t)); });
    // Starts at the last shared sample, not after it, because its pixel column may also hold new
    // samples. On 100 pixels, going from 0..999 to 50..1049 is a shift of -5: the rows move 5
    // pixels left and 999..1049 is returned.
    return value_range<uint64_t>(hi, newView.max);
  }
  if (p1 == width - 1 && s > 0) {
    const int n = std::min(p1 - p0 + 1, width - s);
    if (n > 0) eachLaneRow([&](uint32_t* row) { std::memmove(row + s, row, size_t(n) * sizeof(uint32_t)); });
    return value_range<uint64_t>(newView.min, lo);
  }
  return newView;
}

}  // namespace UI
