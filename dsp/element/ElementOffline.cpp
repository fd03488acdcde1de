#include "dsp/element/ElementOffline.h"

#include <algorithm>
#include <cmath>

#include "dsp/element/ElementImpl.h"
#include "math/IPPFFT.h"

namespace DSP {

// ---- Region ----

Region::Region(const PolygonBag& bag, float fadeTimeMs, float transitionTime)
    : bag_(bag), fadeTimeMs_(fadeTimeMs), transitionTime_(std::min(2.0f, std::max(0.001f, transitionTime))) {}

checked_value<int64_t> Region::GetFirstSample() const {
  const value_range<double>& x = bag_.GetXBounds();
  if (!HasPolygons() || x.min > x.max) return checked_value<int64_t>();
  return checked_value<int64_t>(std::max<int64_t>(0, static_cast<int64_t>(std::floor(x.min))));
}

checked_value<int64_t> Region::GetLastSample() const {
  const value_range<double>& x = bag_.GetXBounds();
  if (!HasPolygons() || x.min > x.max) return checked_value<int64_t>();
  return checked_value<int64_t>(static_cast<int64_t>(std::ceil(x.max)));
}

bool Region::IsSingleRectangle() const { return bag_.GetPolygons().size() == 1 && bag_.IsRectangle(0); }

bool Region::CoversWholeBand(float sampleRate) const {
  const value_range<double>& y = bag_.GetYBounds();
  return y.min <= 0.0 && y.max >= sampleRate * 0.5;
}

std::shared_ptr<Region> Region::Subset(const std::vector<unsigned>& polygons) const {
  std::vector<PolygonBag::Polygon> outPolygons;
  std::vector<PolygonBag::Loop> outLoops;
  for (unsigned index : polygons) {
    if (index >= bag_.GetPolygons().size()) continue;
    const PolygonBag::Polygon& p = bag_.GetPolygons()[index];
    PolygonBag::Polygon q;
    outLoops.push_back(bag_.GetLoops()[p.outerLoop]);
    q.outerLoop = static_cast<unsigned>(outLoops.size() - 1);
    for (unsigned inner : p.innerLoops) {
      outLoops.push_back(bag_.GetLoops()[inner]);
      q.innerLoops.push_back(static_cast<unsigned>(outLoops.size() - 1));
    }
    outPolygons.push_back(q);
  }
  return std::make_shared<Region>(PolygonBag(outPolygons, outLoops), fadeTimeMs_, transitionTime_);
}

// ---- Render tails ----

std::vector<float*> RenderTail::Pointers() {
  std::vector<float*> out;
  for (auto& c : channels) out.push_back(c.data());
  return out;
}

void ReadRenderRangeWithMargin(ElementImpl& element, unsigned margin, RenderTail& tail, ElementOfflineHost& host,
                               int64_t& start, int64_t& count) {
  host.GetRenderRange(start, count);
  const unsigned n = element.GetNumChannels();
  tail.channels.assign(n, std::vector<float>(static_cast<size_t>(count) + 2 * margin, 0.0f));
  const int64_t from = std::max<int64_t>(0, start - margin);
  const size_t skip = static_cast<size_t>(margin - (start - from));
  const int64_t total = host.GetLength();
  const int64_t readCount = std::max<int64_t>(0, std::min<int64_t>(count + margin + (start - from), total - from));
  std::vector<float*> ptrs;
  for (auto& c : tail.channels) ptrs.push_back(c.data() + skip);
  if (readCount > 0) host.ReadSource(from, static_cast<unsigned>(readCount), ptrs.data());
}

bool WriteRenderRangeWithMargin(ElementOfflineHost& host, int64_t start, int64_t count, unsigned margin,
                                RenderTail& tail) {
  std::vector<float*> ptrs;
  for (auto& c : tail.channels) ptrs.push_back(c.data() + margin);
  return host.WriteOutput(start, static_cast<unsigned>(count), ptrs.data());
}

// ---- Element side ----

void ElementImpl::GetRegionSettings(unsigned& preRoll, bool& flag) {
  preRoll = 32;
  flag = true;
}

bool ElementImpl::ProcessOffline(ElementOfflineHost& host) {
  Atomic::ScopedLock lock(GetHost() ? GetHost()->GetProcessingMutex() : nullptr);
  RunDSPCommands();
  unsigned preRoll = 0;
  bool flag = false;
  GetRegionSettings(preRoll, flag);
  host.SetRegionSettings(preRoll, flag);
  if (ShouldProcess()) InvalidateReset();
  bool result = false;
  try {
    result = ProcessRegions(host);
  } catch (...) {
    ClearTransportOverride();
    throw;
  }
  ClearTransportOverride();
  return result;
}

namespace {

struct Span {
  unsigned polygon;
  int64_t start;
  int64_t end;
};

int64_t RoundHalfAway(double v) { return static_cast<int64_t>(std::llround(v)); }

}  // namespace

bool ElementImpl::ProcessRegions(ElementOfflineHost& host) {
  int64_t start = 0, count = 0;
  host.GetRenderRange(start, count);
  if (count == 0) return true;

  std::shared_ptr<Region> selection = host.GetRegion();
  std::vector<std::shared_ptr<Region>> groups;
  std::vector<int64_t> lengths;
  const unsigned latency = GetLatency(kDSPThread);
  const float rate = GetSampleRate();
  if (selection && selection->HasPolygons()) {
    const PolygonBag& bag = selection->GetPolygonBag();
    std::vector<Span> spans;
    for (unsigned i = 0; i < bag.GetPolygons().size(); ++i) {
      const PolygonBag::Loop& outer = bag.GetLoops()[bag.GetPolygons()[i].outerLoop];
      if (outer.empty()) continue;
      double lo = outer[0].x, hi = outer[0].x;
      for (const FloatPoint& p : outer) {
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
      }
      spans.push_back({i, RoundHalfAway(lo), RoundHalfAway(hi)});
    }
    std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    const double gap = 2.0 * rate + latency;
    std::vector<std::vector<unsigned>> members;
    int64_t previousEnd = 0;
    for (size_t k = 0; k < spans.size(); ++k) {
      if (k == 0 || static_cast<double>(spans[k].start - previousEnd) > gap) members.emplace_back();
      members.back().push_back(spans[k].polygon);
      previousEnd = k == 0 ? spans[k].end : std::max(previousEnd, spans[k].end);
    }
    for (const auto& m : members) groups.push_back(selection->Subset(m));
  } else {
    groups.push_back(selection);
  }

  for (const auto& g : groups) {
    int64_t length = count;
    if (g) {
      const checked_value<int64_t> first = g->GetFirstSample(), last = g->GetLastSample();
      length = first.valid() && last.valid() && last.get() >= first.get() ? last.get() - first.get() + 1 : 0;
    }
    lengths.push_back(length);
  }
  const size_t n = groups.size();
  double total = static_cast<double>(n) * latency;
  for (int64_t l : lengths) total += static_cast<double>(l);
  double before = 0.0;
  for (size_t j = 0; j < n; ++j) {
    if (j > 0) {
      if (ResetFullyBetweenRegions()) Reset();
      else ResetBuffers();
    }
    const float from = total > 0 ? static_cast<float>((before + j * static_cast<double>(latency)) / total) : 0.0f;
    before += static_cast<double>(lengths[j]);
    const float to = total > 0 ? static_cast<float>((before + (j + 1) * static_cast<double>(latency)) / total) : 1.0f;
    const String label = n == 1 ? String("") : String(" (region %1/%2)").Arg(static_cast<unsigned>(j + 1))
                                                                          .Arg(static_cast<unsigned>(n));
    if (!ProcessRegion(host, groups[j], label, from, to)) return false;
  }
  return true;
}

namespace {

enum class RenderMode { kTimeOnly, kCrossover, kSpectral };

// A window of the offline host's source, refilled when a read falls outside.
class ReadaheadCache {
 public:
  ReadaheadCache(ElementOfflineHost& host, unsigned channels, int64_t total)
      : host_(host),
        total_(total),
        window_(static_cast<unsigned>(std::min<int64_t>(std::max<int64_t>(total, 0), 65536))),
        data_(channels, std::vector<float>(window_, 0.0f)),
        ptrs_(channels) {}

  void Read(int64_t position, unsigned count, float** channels) {
    while (count > 0) {
      if (position < start_ || position >= start_ + filled_) Fill(position);
      if (filled_ == 0) return;
      const unsigned n = static_cast<unsigned>(std::min<int64_t>(count, start_ + filled_ - position));
      for (size_t c = 0; c < data_.size(); ++c)
        std::copy(data_[c].begin() + (position - start_), data_[c].begin() + (position - start_) + n, channels[c]);
      for (size_t c = 0; c < data_.size(); ++c) channels[c] += n;
      position += n;
      count -= n;
    }
  }

 private:
  void Fill(int64_t position) {
    start_ = position;
    filled_ = static_cast<unsigned>(std::max<int64_t>(0, std::min<int64_t>(window_, total_ - position)));
    for (size_t c = 0; c < data_.size(); ++c) ptrs_[c] = data_[c].data();
    if (filled_) host_.ReadSource(position, filled_, ptrs_.data());
  }

  ElementOfflineHost& host_;
  int64_t total_;
  unsigned window_;
  std::vector<std::vector<float>> data_;
  std::vector<float*> ptrs_;
  int64_t start_ = 0;
  unsigned filled_ = 0;
};

// Smallest power of two of at least 8 points and at least 0.7 x the
// transition time.
unsigned BandSplitLength(float transitionTime, float rate) {
  const double wanted = 0.7 * transitionTime * rate;
  unsigned n = 8;
  while (n < wanted && n < (1u << 24)) n <<= 1;
  return n;
}

unsigned Log2(unsigned n) {
  unsigned order = 0;
  while ((1u << order) < n) ++order;
  return order;
}

// Band-limited rendering: out = dry + (processed - dry) x mask, the mask
// applied per bin of a 75 %-overlap short-time transform (square-root Hann
// analysis and synthesis windows). Frames are centred on
// renderStart - n / 2 + j * hop.
class BandRenderer {
 public:
  BandRenderer(unsigned n, float rate) : n_(n), hop_(n / 4), rate_(rate), window_(n), frame_(n + 2) {
    for (unsigned i = 0; i < n; ++i) window_[i] = static_cast<float>(std::sqrt(0.5 - 0.5 * std::cos(2.0 * M_PI * i / n)));
    IPP::FFTInitAlloc_R_32f(&fft_, Log2(n));
  }
  ~BandRenderer() { IPP::FFTFree_R_32f(fft_); }
  BandRenderer(const BandRenderer&) = delete;
  BandRenderer& operator=(const BandRenderer&) = delete;

  unsigned GetHop() const { return hop_; }
  unsigned Bins() const { return n_ / 2 + 1; }
  size_t FrameCount(size_t length) const { return (length + n_) / hop_ + 1; }
  double FrameCentre(int64_t renderStart, size_t j) const {
    return static_cast<double>(renderStart) - n_ / 2.0 + static_cast<double>(j) * hop_ + n_ / 2.0;
  }

  // diff: processed - dry over the rendering (length samples); masks: one row
  // of Bins() weights per frame. Adds the masked difference to out.
  void Apply(const float* diff, size_t length, const std::vector<std::vector<float>>& masks, float* out) {
    const int64_t half = n_ / 2;
    for (size_t j = 0; j < masks.size(); ++j) {
      const int64_t start = static_cast<int64_t>(j) * hop_ - half;
      bool any = false;
      for (unsigned i = 0; i < n_; ++i) {
        const int64_t t = start + i;
        frame_[i] = t >= 0 && t < static_cast<int64_t>(length) ? diff[t] * window_[i] : 0.0f;
        any = any || frame_[i] != 0.0f;
      }
      if (!any) continue;
      IPP::FFTFwd_RToCCS_32f(frame_.data(), frame_.data(), fft_);
      const std::vector<float>& mask = masks[j];
      for (unsigned b = 0; b < Bins(); ++b) {
        frame_[2 * b] *= mask[b];
        frame_[2 * b + 1] *= mask[b];
      }
      IPP::FFTInv_CCSToR_32f(frame_.data(), frame_.data(), fft_);
      for (unsigned i = 0; i < n_; ++i) {
        const int64_t t = start + i;
        if (t >= 0 && t < static_cast<int64_t>(length)) out[t] += 0.5f * frame_[i] * window_[i];
      }
    }
  }

  void FillMask(const PolygonBag::ScanLine& column, std::vector<float>& mask) const {
    mask.assign(Bins(), 0.0f);
    column.FillBinWeights(n_, mask.data(), rate_);
  }

 private:
  unsigned n_, hop_;
  float rate_;
  std::vector<float> window_;
  std::vector<float> frame_;
  IPP::FFTState_Float* fft_ = nullptr;
};

// Smooths each bin's mask over 2k + 1 frames with Hann weights.
void SmoothMasks(std::vector<std::vector<float>>& masks, unsigned k) {
  if (masks.empty() || k == 0) return;
  const size_t frames = masks.size(), bins = masks[0].size();
  std::vector<double> weights(2 * k + 1);
  for (unsigned i = 0; i < weights.size(); ++i) weights[i] = 0.5 - 0.5 * std::cos(2.0 * M_PI * (i + 1) / (2 * k + 2));
  std::vector<std::vector<float>> out(frames, std::vector<float>(bins, 0.0f));
  for (size_t j = 0; j < frames; ++j) {
    for (size_t b = 0; b < bins; ++b) {
      double sum = 0.0, norm = 0.0;
      for (unsigned i = 0; i < weights.size(); ++i) {
        const int64_t f = static_cast<int64_t>(j) + i - k;
        const double v = f >= 0 && f < static_cast<int64_t>(frames) ? masks[f][b] : 0.0;
        sum += weights[i] * v;
        norm += weights[i];
      }
      out[j][b] = static_cast<float>(sum / norm);
    }
  }
  masks.swap(out);
}

}  // namespace

bool ElementImpl::ProcessRegion(ElementOfflineHost& host, const std::shared_ptr<Region>& region,
                                const String& label, float progressFrom, float progressTo) {
  const float rate = GetSampleRate();
  const int64_t total = host.GetLength();
  int64_t first = 0, last = -1;
  if (region) {
    const checked_value<int64_t> f = region->GetFirstSample(), l = region->GetLastSample();
    if (f.valid() && l.valid()) {
      first = f.get();
      last = std::min<int64_t>(l.get(), total - 1);
    }
  } else {
    int64_t start = 0, count = 0;
    host.GetRenderRange(start, count);
    first = start;
    last = std::min<int64_t>(start + count, total) - 1;
  }
  const int64_t length = last >= first ? last - first + 1 : 0;
  const bool produces = ProducesOutput();

  RenderMode mode = RenderMode::kTimeOnly;
  if (produces && region && region->HasPolygons()) {
    if (!region->IsSingleRectangle()) mode = RenderMode::kSpectral;
    else if (!region->CoversWholeBand(rate)) mode = RenderMode::kCrossover;
  }

  int64_t fade = 0;
  if (produces && region) {
    fade = RoundHalfAway(region->GetFadeTime() * 0.001 * rate);
    fade = std::max<int64_t>(0, std::min<int64_t>(fade, length / 2));
  }
  const unsigned blockSize = std::max(1u, GetMaxBlockSize());
  const unsigned latency = GetLatency(kDSPThread);
  const unsigned channels = GetNumChannels();

  std::unique_ptr<BandRenderer> bands;
  int64_t extension = fade / 2;
  unsigned smoothing = 0;
  if (mode != RenderMode::kTimeOnly) {
    host.SetProgressText(String("Initializing crossover"));
    bands.reset(new BandRenderer(BandSplitLength(region->GetTransitionTime(), rate), rate));
    if (mode == RenderMode::kSpectral) {
      // k counts quarter hops; the smoother runs over whole frames.
      const unsigned k = static_cast<unsigned>(std::lround(4.0 * fade / bands->GetHop())) + 2;
      extension = static_cast<int64_t>(k) * bands->GetHop() / 4;
      smoothing = std::max(1u, (k + 2) / 4);
    }
  }
  const int64_t renderStart = std::max<int64_t>(0, first - extension);
  const int64_t renderEnd = std::min<int64_t>(std::max<int64_t>(total - 1, 0), last + extension);
  const int64_t renderLength = renderEnd >= renderStart && length > 0 ? renderEnd - renderStart + 1 : 0;
  const bool edgeFades = mode != RenderMode::kSpectral;

  std::vector<std::vector<float>> headDry, tailDry;
  std::vector<float*> ptrs(channels);
  const int64_t fadeLength = edgeFades ? std::min<int64_t>(fade, renderLength) : 0;
  if (fadeLength > 0) {
    headDry.assign(channels, std::vector<float>(static_cast<size_t>(fadeLength), 0.0f));
    tailDry.assign(channels, std::vector<float>(static_cast<size_t>(fadeLength), 0.0f));
    for (unsigned c = 0; c < channels; ++c) ptrs[c] = headDry[c].data();
    host.ReadSource(renderStart, static_cast<unsigned>(fadeLength), ptrs.data());
    for (unsigned c = 0; c < channels; ++c) ptrs[c] = tailDry[c].data();
    host.ReadSource(renderEnd - fadeLength + 1, static_cast<unsigned>(fadeLength), ptrs.data());
  }

  host.SetProgressText(String("Running %1%2").Arg(GetDisplayName() ? *GetDisplayName() : GetName()).Arg(label));

  // Band modes keep the processed rendering to combine it afterwards.
  std::vector<std::vector<float>> processed;
  if (bands) processed.assign(channels, std::vector<float>(static_cast<size_t>(renderLength), 0.0f));

  auto applyEdgeFades = [&](int64_t outStart, int64_t count, const std::vector<float*>& out) {
    for (int64_t t = outStart; t < outStart + count && fadeLength > 0; ++t) {
      const int64_t head = t - renderStart;
      const int64_t tail = t - (renderEnd - fadeLength + 1);
      const size_t k = static_cast<size_t>(t - outStart);
      for (unsigned c = 0; c < channels; ++c) {
        float& y = out[c][k];
        if (head < fadeLength) {
          const double w = 0.5 + 0.5 * std::cos((head + 0.5) * M_PI / static_cast<double>(fadeLength));
          y = static_cast<float>(w * headDry[c][static_cast<size_t>(head)] + (1.0 - w) * y);
        }
        if (tail >= 0) {
          const double w = 0.5 - 0.5 * std::cos((tail + 0.5) * M_PI / static_cast<double>(fadeLength));
          y = static_cast<float>(w * tailDry[c][static_cast<size_t>(tail)] + (1.0 - w) * y);
        }
      }
    }
  };

  const int64_t needed = renderLength + latency;
  const int64_t blocks = renderLength > 0 ? (needed + blockSize - 1) / blockSize : 0;
  std::vector<std::vector<float>> block(channels, std::vector<float>(blockSize, 0.0f));
  std::vector<float*> blockPtrs(channels);
  ReadaheadCache cache(host, channels, total);
  const float processingShare = bands ? 0.8f : 1.0f;
  for (int64_t i = 0; i < blocks; ++i) {
    host.SetProgress(progressFrom + processingShare * static_cast<float>(i) / static_cast<float>(blocks) *
                                        (progressTo - progressFrom));
    if (host.ShouldStop()) return false;
    const int64_t position = renderStart + i * blockSize;
    for (unsigned c = 0; c < channels; ++c) {
      std::fill(block[c].begin(), block[c].end(), 0.0f);
      blockPtrs[c] = block[c].data();
    }
    const int64_t inRange = std::max<int64_t>(0, total - position);
    const unsigned readFrames = static_cast<unsigned>(std::min<int64_t>(blockSize, inRange));
    if (readFrames) {
      cache.Read(position, readFrames, blockPtrs.data());
      for (unsigned c = 0; c < channels; ++c) blockPtrs[c] = block[c].data();
    }

    const int64_t endInBlock = renderEnd + 1 - position;
    SetInputPositions(BlockPosition(0, i == 0),
                      endInBlock >= 0 && endInBlock <= static_cast<int64_t>(blockSize)
                          ? BlockPosition(static_cast<int>(endInBlock), true)
                          : BlockPosition(0, false));
    TransportInfo transport;
    transport.kind = 1;
    transport.valid = 1;
    transport.samplePosition = position;
    transport.playing = true;
    SetTransportOverride(transport);

    unsigned frames = blockSize;
    if (ComputeStatus() == 0) {
      const int64_t remaining = needed - i * static_cast<int64_t>(blockSize);
      frames = static_cast<unsigned>(std::min<int64_t>(blockSize, std::max<int64_t>(remaining, readFrames)));
    }
    Process(frames, blockPtrs.data());

    if (!produces) continue;
    // Output sample k of the block belongs to input time position + k - latency.
    const int64_t outStart = std::max<int64_t>(position - latency, renderStart);
    const int64_t outEnd = std::min<int64_t>(position - latency + frames - 1, renderEnd);
    if (outEnd < outStart) continue;
    const size_t offset = static_cast<size_t>(outStart - (position - latency));
    const int64_t count = outEnd - outStart + 1;
    for (unsigned c = 0; c < channels; ++c) blockPtrs[c] = block[c].data() + offset;
    if (bands) {
      for (unsigned c = 0; c < channels; ++c)
        std::copy(blockPtrs[c], blockPtrs[c] + count, processed[c].begin() + (outStart - renderStart));
      continue;
    }
    applyEdgeFades(outStart, count, blockPtrs);
    if (!host.WriteOutput(outStart, static_cast<unsigned>(count), blockPtrs.data())) return false;
  }

  if (bands && renderLength > 0) {
    // Masks per frame: the covered share of every bin at the frame's centre.
    const size_t frames = bands->FrameCount(static_cast<size_t>(renderLength));
    std::vector<PolygonBag::ScanLine> columns;
    for (size_t j = 0; j < frames; ++j) {
      double x = bands->FrameCentre(renderStart, j);
      if (mode == RenderMode::kCrossover) x = 0.5 * (region->GetPolygonBag().GetXBounds().min +
                                                     region->GetPolygonBag().GetXBounds().max);
      columns.emplace_back(x);
    }
    PolygonBag::ScanColumnsOnce(region->GetPolygonBag(), columns);
    std::vector<std::vector<float>> masks(frames);
    for (size_t j = 0; j < frames; ++j) bands->FillMask(columns[j], masks[j]);
    SmoothMasks(masks, smoothing);

    // Start from the dry signal and add the masked difference.
    std::vector<std::vector<float>> out(channels, std::vector<float>(static_cast<size_t>(renderLength), 0.0f));
    for (unsigned c = 0; c < channels; ++c) ptrs[c] = out[c].data();
    host.ReadSource(renderStart, static_cast<unsigned>(renderLength), ptrs.data());
    std::vector<float> diff(static_cast<size_t>(renderLength));
    for (unsigned c = 0; c < channels; ++c) {
      for (size_t t = 0; t < diff.size(); ++t) diff[t] = processed[c][t] - out[c][t];
      bands->Apply(diff.data(), diff.size(), masks, out[c].data());
      host.SetProgress(progressFrom + (0.8f + 0.2f * (c + 1) / channels) * (progressTo - progressFrom));
      if (host.ShouldStop()) return false;
    }
    for (int64_t at = 0; at < renderLength; at += blockSize) {
      const int64_t count = std::min<int64_t>(blockSize, renderLength - at);
      for (unsigned c = 0; c < channels; ++c) ptrs[c] = out[c].data() + at;
      applyEdgeFades(renderStart + at, count, ptrs);
      if (!host.WriteOutput(renderStart + at, static_cast<unsigned>(count), ptrs.data())) return false;
    }
  }
  host.SetProgress(progressTo);
  return !host.ShouldStop();
}

}  // namespace DSP
