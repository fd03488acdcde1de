/*
 * Renders a selection through an element offline, block by block, and hands the result to the
 * host. ElementImpl::ProcessOffline holds the processing mutex, runs the queued commands and calls
 * ProcessRegions, which gathers polygons that lie close in time into groups and passes each group
 * to ProcessRegion. That method pulls source samples through a read-ahead window, runs Process,
 * recombines dry and processed signal when the region limits the band, fades the edges and writes
 * the frames shifted back by the total delay. A false answer at any level ends the rendering. In a
 * Region, x counts samples and y is frequency.
 */
#include "dsp/element/ElementOffline.h"

#include <algorithm>
#include <cmath>

#include "TsBase/Util/Exception.h"
#include "dsp/kernels/RegionBands.h"
#include "dsp/element/ElementImpl.h"

namespace DSP {

// ---- Region ----

Region::Region(const PolygonBag& bag, float fadeTimeMs, float transitionTime)
    : bag_(bag), fadeTimeMs_(fadeTimeMs), transitionTime_(std::min(2.0f, std::max(0.001f, transitionTime))) {}

std::shared_ptr<Region> Region::Rectangle(int64_t first, int64_t last, double low, double high, float fadeTimeMs) {
  // An inverted range gives a region without polygons. Its first and last sample are invalid, so
  // ProcessRegion finds length 0 and runs no block.
  if (last < first) return std::make_shared<Region>(PolygonBag(), fadeTimeMs);
  const double x0 = static_cast<double>(first), x1 = static_cast<double>(last);
  std::vector<PolygonBag::Loop> loops{
      {FloatPoint(x0, low), FloatPoint(x1, low), FloatPoint(x1, high), FloatPoint(x0, high), FloatPoint(x0, low)}};
  std::vector<PolygonBag::Polygon> polygons(1);
  polygons[0].outerLoop = 0;
  return std::make_shared<Region>(PolygonBag(polygons, loops), fadeTimeMs);
}

// Rounds outwards, as GetLastSample does: x from 10.2 to 20.7 gives samples 10 to 21, both
// inclusive. Only this end is clamped here, to 0; ProcessRegion clips the last sample to the
// source length.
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

// Looks at the bounds only, not at the shape, so the answer means full coverage only for a
// rectangle; ProcessRegion asks IsSingleRectangle first. At 48000 Hz the band must reach from 0 to
// 24000.
bool Region::CoversWholeBand(float sampleRate) const {
  const value_range<double>& y = bag_.GetYBounds();
  return y.min <= 0.0 && y.max >= sampleRate * 0.5;
}

// Polygons name their loops by index, so the copied loops are renumbered: a polygon with outer
// loop 3 and inner loop 5 gets 0 and 1 when it is copied first. Indices beyond the bag are
// skipped; fade and transition time carry over.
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
  // The pointers go stale as soon as the channel vectors are resized or reassigned.
  std::vector<float*> out;
  for (auto& c : channels) out.push_back(c.data());
  return out;
}

// Sample `start` lands at index `margin` in each channel, even where the margin reaches before the
// source. With start 100 and margin 256, reading begins at sample 0 and is stored from index 156,
// so sample 100 sits at 256. Whatever the source cannot supply stays zero.
void ReadRenderRangeWithMargin(ElementImpl& element, unsigned margin, RenderTail& tail, ElementOfflineHost& host,
                               int64_t& start, int64_t& count) {
  host.GetRenderRange(start, count);
  const unsigned n = element.GetNumChannels();
  tail.channels.assign(n, std::vector<float>(static_cast<size_t>(count) + 2 * margin, 0.0f));
  const int64_t from = std::max<int64_t>(0, start - margin);
  const size_t skip = static_cast<size_t>(margin - (start - from));
  const int64_t total = host.GetLength();
  // Left part, range and right margin, cut at the end of the source; a negative result counts as
  // nothing to read.
  const int64_t readCount = std::max<int64_t>(0, std::min<int64_t>(count + margin + (start - from), total - from));
  std::vector<float*> ptrs;
  for (auto& c : tail.channels) ptrs.push_back(c.data() + skip);
  if (readCount > 0) host.ReadSource(from, static_cast<unsigned>(readCount), ptrs.data());
}

// Expects the layout of ReadRenderRangeWithMargin with the same margin: the margins are dropped
// and only the range itself is written.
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
  // Commands run before the settings are asked for, so that the rendering sees their effect; the
  // mutex taken above is what RunDSPCommands requires.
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

// Time extent of one polygon's outer loop in samples, with the polygon's index in the bag, which
// survives the sorting.
struct Span {
  unsigned polygon;
  int64_t start;
  int64_t end;
};

int64_t RoundHalfAway(double v) { return static_cast<int64_t>(std::llround(v)); }

}  // namespace

// Polygons far apart are rendered as separate regions, so the stretch between them is not
// processed. Those close together share one pass, and with it the element's state.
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
      // The extent search below starts from the first point, so a polygon with an empty outer loop
      // is left out.
      if (outer.empty()) continue;
      double lo = outer[0].x, hi = outer[0].x;
      for (const FloatPoint& p : outer) {
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
      }
      spans.push_back({i, RoundHalfAway(lo), RoundHalfAway(hi)});
    }
    std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    // Two seconds plus the latency. At 48000 Hz without latency, spans 0 to 50000 and 200000 to
    // 210000 are 150000 apart, more than 96000, and form two groups.
    const double gap = 2.0 * rate + latency;
    std::vector<std::vector<unsigned>> members;
    int64_t previousEnd = 0;
    for (size_t k = 0; k < spans.size(); ++k) {
      if (k == 0 || static_cast<double>(spans[k].start - previousEnd) > gap) members.emplace_back();
      members.back().push_back(spans[k].polygon);
      // An early long span can outlast later ones: after 0 to 100000, a span 10 to 20 must not
      // pull the end back to 20. The first span sets the end itself, since the initial 0 is no
      // real end.
      previousEnd = k == 0 ? spans[k].end : std::max(previousEnd, spans[k].end);
    }
    for (const auto& m : members) groups.push_back(selection->Subset(m));
  } else {
    // The selection may be null here; ProcessRegion then takes the host's whole render range.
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
  // Each group's share of the progress is its length plus one latency. Lengths 1000 and 3000 with
  // latency 500 total 5000, so the first runs from 0 to 0.3 and the second from 0.3 to 1.
  double total = static_cast<double>(n) * latency;
  for (int64_t l : lengths) total += static_cast<double>(l);
  double before = 0.0;
  for (size_t j = 0; j < n; ++j) {
    // What the element still holds from one region must not sound in the next. The first region
    // starts without a reset here.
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

// kTimeOnly replaces the full band between two edge fades, kCrossover serves a single rectangle
// that limits the band, and kSpectral serves every other shape.
enum class RenderMode { kTimeOnly, kCrossover, kSpectral };

// A window of the offline host's source, refilled when a read falls outside.
class ReadaheadCache {
 public:
  // A source shorter than 65536 samples fits the window whole. window_ must stay declared before
  // data_, whose size is taken from it.
  ReadaheadCache(ElementOfflineHost& host, unsigned channels, int64_t total)
      : host_(host),
        total_(total),
        window_(static_cast<unsigned>(std::min<int64_t>(std::max<int64_t>(total, 0), 65536))),
        data_(channels, std::vector<float>(window_, 0.0f)),
        ptrs_(channels) {}

  // Advances the caller's channel pointers, which must be set again before further use. A read
  // across the window's end is copied in pieces: 1000 frames at 65000 in a window starting at 0
  // give 536, then 464 after a refill at 65536.
  void Read(int64_t position, unsigned count, float** channels) {
    while (count > 0) {
      if (position < start_ || position >= start_ + filled_) Fill(position);
      // Past the end of the source the rest of the destination is left untouched, so the caller
      // clears it beforehand.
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
    // The window starts at the missed position and keeps nothing before it, which suits reads that
    // move forward.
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
  // A transition of 0.05 s at 48000 Hz asks for 1680 points and gets 2048.
  const double wanted = 0.7 * transitionTime * rate;
  unsigned n = 8;
  while (n < wanted && n < (1u << 24)) n <<= 1;
  return n;
}

}  // namespace

bool ElementImpl::ProcessRegion(ElementOfflineHost& host, const std::shared_ptr<Region>& region,
                                const String& label, float progressFrom, float progressTo) {
  const float rate = GetSampleRate();
  const int64_t total = host.GetLength();
  // This pair describes an empty range, and it stands when the region has no valid samples.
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
    // At most half the region, so the head and tail fades cannot overlap: 10 ms at 48000 Hz is 480
    // samples, but a region of 100 gets 50.
    fade = std::max<int64_t>(0, std::min<int64_t>(fade, length / 2));
  }
  const unsigned blockSize = std::max(1u, GetMaxBlockSize());
  const unsigned latency = GetLatency(kDSPThread);
  const unsigned channels = GetNumChannels();

  // Band modes: the splitting adds its own delay.
  std::unique_ptr<RegionBands> bands;
  // Half of the fade lies outside the region, which centres it on the edge unless the source ends
  // there.
  int64_t extension = mode == RenderMode::kTimeOnly ? fade / 2 : 0;
  unsigned smoothing = 0;
  if (mode != RenderMode::kTimeOnly) {
    host.SetProgressText(String("Initializing crossover"));
    RegionBandSetup setup;
    setup.kind = mode == RenderMode::kCrossover ? RegionBandSetup::Kind::kCrossover : RegionBandSetup::Kind::kSpectral;
    setup.channels = channels;
    setup.sampleRate = rate;
    setup.maxBlockSize = blockSize;
    setup.length = BandSplitLength(region->GetTransitionTime(), rate);
    const value_range<double> band = region->GetFrequencyRange();
    setup.low = static_cast<float>(band.min);
    setup.high = static_cast<float>(band.max);
    setup.processedLatency = latency;
    // Only a pointer is stored; the caller's shared pointer keeps the polygons alive during the
    // call.
    setup.shape = &region->GetPolygonBag();
    bands = MakeRegionBands(setup);
    if (!bands) TS_THROW(::Exception::Base, String("No band splitting for this region"));
    if (mode == RenderMode::kSpectral) {
      const unsigned hop = std::max(1u, bands->GetHop());
      // Counted in quarter hops. Fade 512 and hop 256 give 8 + 2 = 10, and the extension below
      // becomes 640: the fade plus half a hop.
      smoothing = static_cast<unsigned>(std::lround(4.0 * static_cast<double>(fade) / hop)) + 2;
      extension = static_cast<int64_t>(smoothing) * hop / 4;
    }
  }
  const int64_t renderStart = std::max<int64_t>(0, first - extension);
  const int64_t renderEnd = std::min<int64_t>(std::max<int64_t>(total - 1, 0), last + extension);
  // The length is tested too, because kSpectral extends even an empty region: with hop 256 and no
  // fade, 0 to -1 would grow to 0 to 127.
  const int64_t renderLength = renderEnd >= renderStart && length > 0 ? renderEnd - renderStart + 1 : 0;
  if (bands) bands->Start(renderStart, smoothing);
  // Output frame k of a block belongs to input time position + k - delay.
  const int64_t delay = static_cast<int64_t>(latency) + (bands ? bands->GetDelay() : 0u);

  std::vector<std::vector<float>> headDry, tailDry;
  std::vector<float*> ptrs(channels);
  // In kSpectral the band stage gets the smoothing instead, so no edge fade is applied on top.
  const int64_t fadeLength = mode != RenderMode::kSpectral ? std::min<int64_t>(fade, renderLength) : 0;
  if (fadeLength > 0) {
    headDry.assign(channels, std::vector<float>(static_cast<size_t>(fadeLength), 0.0f));
    tailDry.assign(channels, std::vector<float>(static_cast<size_t>(fadeLength), 0.0f));
    for (unsigned c = 0; c < channels; ++c) ptrs[c] = headDry[c].data();
    host.ReadSource(renderStart, static_cast<unsigned>(fadeLength), ptrs.data());
    for (unsigned c = 0; c < channels; ++c) ptrs[c] = tailDry[c].data();
    host.ReadSource(renderEnd - fadeLength + 1, static_cast<unsigned>(fadeLength), ptrs.data());
  }

  host.SetProgressText(String("Running %1%2").Arg(GetDisplayName() ? *GetDisplayName() : GetName()).Arg(label));

  // Raised-cosine crossfade between dry and processed samples, with weights that sum to 1. For a
  // fade of 4 the dry share at the head is about 0.96, 0.69, 0.31, 0.04, and the tail mirrors it.
  // The frames must lie within renderStart to renderEnd, since both dry buffers are indexed from
  // there without an upper check on the tail.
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

  // Streams the rendering block by block: memory stays at a few blocks
  // whatever the length.
  const int64_t needed = renderLength + delay;
  // Rounded up, with the delay included so that the last frames are flushed out: length 1000,
  // delay 300 and block size 512 need 1300 frames, hence 3 blocks.
  const int64_t blocks = renderLength > 0 ? (needed + blockSize - 1) / blockSize : 0;
  std::vector<std::vector<float>> block(channels, std::vector<float>(blockSize, 0.0f));
  std::vector<std::vector<float>> dry(bands ? channels : 0, std::vector<float>(blockSize, 0.0f));
  std::vector<float*> blockPtrs(channels), dryPtrs(dry.size());
  for (size_t c = 0; c < dry.size(); ++c) dryPtrs[c] = dry[c].data();
  ReadaheadCache cache(host, channels, total);
  for (int64_t i = 0; i < blocks; ++i) {
    host.SetProgress(progressFrom + static_cast<float>(i) / static_cast<float>(blocks) * (progressTo - progressFrom));
    if (host.ShouldStop()) return false;
    const int64_t position = renderStart + i * blockSize;
    for (unsigned c = 0; c < channels; ++c) {
      // Frames beyond the source must be silence, as they push the delayed end of the signal out.
      std::fill(block[c].begin(), block[c].end(), 0.0f);
      blockPtrs[c] = block[c].data();
    }
    const int64_t inRange = std::max<int64_t>(0, total - position);
    const unsigned readFrames = static_cast<unsigned>(std::min<int64_t>(blockSize, inRange));
    if (readFrames) {
      cache.Read(position, readFrames, blockPtrs.data());
      // The cache moved these pointers while copying.
      for (unsigned c = 0; c < channels; ++c) blockPtrs[c] = block[c].data();
    }
    // Process works in place, so the dry signal has to be saved first.
    for (size_t c = 0; c < dry.size(); ++c) std::copy(block[c].begin(), block[c].end(), dry[c].begin());

    // The end is exclusive: with renderEnd 999 and position 512 it falls at frame 488 of the
    // block.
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
    // Only with status 0 may the last block be shorter, though never shorter than what was read.
    // If 276 of the needed frames remain and the source supplies 76, it runs 276.
    if (ComputeStatus() == 0) {
      const int64_t remaining = needed - i * static_cast<int64_t>(blockSize);
      frames = static_cast<unsigned>(std::min<int64_t>(blockSize, std::max<int64_t>(remaining, readFrames)));
    }
    Process(frames, blockPtrs.data());
    // An analysis-only element still sees every block, but nothing is written.
    if (!produces) continue;
    if (bands) bands->Process(frames, dryPtrs.data(), blockPtrs.data(), blockPtrs.data());

    // With delay 300, block size 512 and a range of 0 to 999, the first block stands for -300 to
    // 211 and writes 0 to 211 from offset 300. The next writes 212 to 723 and the last 724 to 999.
    // A block that lies wholly within the delay writes nothing.
    const int64_t outStart = std::max<int64_t>(position - delay, renderStart);
    const int64_t outEnd = std::min<int64_t>(position - delay + frames - 1, renderEnd);
    if (outEnd < outStart) continue;
    const size_t offset = static_cast<size_t>(outStart - (position - delay));
    const int64_t count = outEnd - outStart + 1;
    for (unsigned c = 0; c < channels; ++c) blockPtrs[c] = block[c].data() + offset;
    applyEdgeFades(outStart, count, blockPtrs);
    if (!host.WriteOutput(outStart, static_cast<unsigned>(count), blockPtrs.data())) return false;
  }
  host.SetProgress(progressTo);
  // A stop requested during the last block still counts as a stop.
  return !host.ShouldStop();
}

}  // namespace DSP
