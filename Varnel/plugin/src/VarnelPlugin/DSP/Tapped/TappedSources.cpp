/*
 * Builds one analysis pipeline per tapped source and keeps its host, pool and sink in maps under
 * the source id. attachSource() reads the rate and channel count from the registry, builds the
 * parts, copies the FFT settings and posts the meter's result command; service() then drives the
 * UI side of each pipeline. detachSource() drops only the sink, so sinks_ alone decides what is
 * attached. The lookups ask the registry anew on each call, because ids can change while tokens
 * stay.
 */
#include "Varnel/plugin/src/VarnelPlugin/DSP/Tapped/TappedSources.h"

#include <cmath>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/LevelMeter.h"
#include "math/FFTPool.h"

namespace Ormelin {
namespace DSP {
namespace Meter {

// Counts 1 to 6 map to 0 to 5 and 8 has the code 6 to itself; 7 and 9 to 24 are shifted by 4, so 7
// gives 11 and 24 gives 28. Zero, negative and larger counts give 29, which yields a meter of no
// channels.
unsigned LayoutCodeForChannelCount(int count) {
  if (count >= 1 && count <= 6) return unsigned(count - 1);
  if (count == 8) return 6;
  if (count == 7 || (count >= 9 && count <= 24)) return unsigned(count + 4);
  return 29;
}

TappedSources::TappedSources(::DSP::Meter::MeterDataRegistry* registry, Spectrogram* ownMeter,
                             ResultHandler onResults, MeterDataSinkAdaptorImpl::Clock clock)
    : registry_(registry), own_(ownMeter), onResults_(std::move(onResults)), clock_(std::move(clock)) {}

TappedSources::~TappedSources() {
  // Walks a copied id list, since detachSource() erases from sinks_ on each pass.
  for (unsigned id : getAttachedSources()) detachSource(id);
  sinks_.clear();
  pools_.clear();
  hosts_.clear();
}

TappedSources::Spectrogram* TappedSources::attachSource(unsigned id) {
  // The old pipeline goes before the new source data is checked, so a failed re-attach leaves the
  // id detached. No MeterHandler runs here: a caller that must let go of the old meter has to
  // detach first.
  if (sinks_.count(id)) detachSource(id);
  if (!registry_) return nullptr;
  const float rate = registry_->GetSamplingRate(id);
  const int channels = registry_->GetChannelCount(id);
  // Nothing to analyse, and no hop or time line to place columns on.
  if (!::DSP::Meter::MeterDataSinkBase::IsMeasurable(rate, channels)) return nullptr;

  // Host and sink get the same clock, so both judge silence on one time line.
  auto host = std::make_shared<MeterElementHost>(own_ ? own_->GetHost() : nullptr, clock_);
  auto pool = std::make_shared<Util::FFTPool>(String("Sondrel %1 FFT Pool").Arg(id));
  const ::DSP::ChannelConfig config = ChannelConfigForLayoutCode(LayoutCodeForChannelCount(channels));
  auto sink = std::make_shared<Sink>(registry_, id, host, rate, config, pool, clock_);
  Spectrogram& meter = sink->GetMeter();
  copyFFTSettings(meter);
  hosts_[id] = host;
  pools_[id] = pool;
  sinks_[id] = sink;
  // Posted before the handler is connected: with no delivery yet the command runs at once, and
  // that first pass does not reach onResults_.
  if (MeterCommand<StreamingSpectrogram::StreamingSpectrogramMess>* command = meter.MakeResultCommand())
    sink->GetAdaptor().PostCommand(command);
  if (onResults_) {
    // The lambda holds its own copy of the handler and not this object.
    ResultHandler handler = onResults_;
    meter.resultSignal.connect(
        [handler](Spectrogram* m, const std::vector<Result*>& results) { handler(m, results); });
  }
  return &meter;
}

void TappedSources::detachSource(unsigned id, const MeterHandler& beforeRelease) {
  auto it = sinks_.find(id);
  if (it == sinks_.end()) return;
  // Keeps the sink and its meter alive through the callback and the erase, until this function
  // returns.
  const std::shared_ptr<Sink> sink = it->second;
  // From here the meter neither processes nor moves results; the command is
  // freed with the adaptor's queues.
  sink->GetMeter().StopDelivery();
  if (beforeRelease) beforeRelease(&sink->GetMeter());
  // Erases by id because beforeRelease may have changed the map and left the iterator stale.
  sinks_.erase(id);
}

void TappedSources::service() {
  // Copies: a result handler may detach sources while this runs.
  std::vector<std::shared_ptr<Sink>> sinks;
  sinks.reserve(sinks_.size());
  for (const auto& s : sinks_) sinks.push_back(s.second);
  // A sink detached by a handler is still visited here, but its meter was stopped; one attached
  // meanwhile waits for the next tick.
  for (const auto& sink : sinks) {
    sink->GetAdaptor().ServiceUI();
    sink->GetMeter().UpdateUI();
  }
}

void TappedSources::copyFFTSettings(Spectrogram& meter) {
  if (!own_) return;
  for (unsigned index : {unsigned(Spectrogram::kFFTSize), unsigned(Spectrogram::kFFTOverlap)})
    meter.SetEnumParam(::DSP::kUIThread, index, own_->GetEnumParam(::DSP::kUIThread, index));
}

void TappedSources::copyFFTSettings() {
  for (const auto& s : sinks_) copyFFTSettings(s.second->GetMeter());
}

TappedSources::Spectrogram* TappedSources::getMeter(unsigned id) const {
  auto it = sinks_.find(id);
  return it == sinks_.end() ? nullptr : &it->second->GetMeter();
}

// The caller shares ownership, so a sink held this way outlives detachSource().
std::shared_ptr<TappedSources::Sink> TappedSources::getSink(unsigned id) const {
  auto it = sinks_.find(id);
  return it == sinks_.end() ? nullptr : it->second;
}

// A non-null host does not mean the source is attached, as detaching leaves it in place.
std::shared_ptr<MeterElementHost> TappedSources::getHost(unsigned id) const {
  auto it = hosts_.find(id);
  return it == hosts_.end() ? nullptr : it->second;
}

std::shared_ptr<Util::FFTPool> TappedSources::getPool(unsigned id) const {
  auto it = pools_.find(id);
  return it == pools_.end() ? nullptr : it->second;
}

std::vector<unsigned> TappedSources::getAttachedSources() const {
  std::vector<unsigned> ids;
  for (const auto& s : sinks_) ids.push_back(s.first);
  return ids;
}

std::vector<uint32_t> TappedSources::getSources() const {
  return registry_ ? registry_->GetSources() : std::vector<uint32_t>();
}

checked_value<unsigned> TappedSources::findSourceByToken(const String& token) const {
  // getSourceToken() returns an empty string for a source without a token; looking that up must
  // not match anything.
  if (token.IsEmpty() || !registry_) return checked_value<unsigned>();
  for (uint32_t id : registry_->GetSources()) {
    const std::map<String, String> properties = registry_->GetProperties(id);
    auto it = properties.find(String("SerializationToken"));
    if (it != properties.end() && it->second == token) return checked_value<unsigned>(id);
  }
  return checked_value<unsigned>();
}

String TappedSources::getSourceToken(unsigned id) const {
  if (!registry_) return String();
  const std::map<String, String> properties = registry_->GetProperties(id);
  auto it = properties.find(String("SerializationToken"));
  return it == properties.end() ? String() : it->second;
}

String TappedSources::getSourceName(unsigned id) const {
  if (registry_) {
    for (uint32_t listed : registry_->GetSources()) {
      if (listed != id) continue;
      const std::map<String, String> properties = registry_->GetProperties(id);
      auto it = properties.find(String("Name"));
      if (it != properties.end()) return it->second;
      // The id is listed but has no name, so it gets the same fallback as an unlisted one: id 7
      // becomes "Sondrel [7]".
      break;
    }
  }
  return String("Sondrel [%1]").Arg(id);
}

}  // namespace Meter
}  // namespace DSP
}  // namespace Ormelin
