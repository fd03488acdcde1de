#include "dsp/chain/wrappers/MultibandElementWrapper.h"

#include <algorithm>
#include <cstring>

#include "dsp/element/ElementStateBlock.h"

namespace DSP {

namespace {

std::vector<uint8_t> SaveState(Element& element) {
  std::vector<uint8_t> bytes(GetStateBlockSize(element));
  if (!WriteStateBlock(element, array_ref<uint8_t>(bytes.data(), bytes.size()))) bytes.clear();
  return bytes;
}

bool RestoreState(Element& element, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return false;
  return ReadStateBlock(element, array_ref<const uint8_t>(bytes.data(), bytes.size()));
}

}  // namespace

MultibandElementWrapper::MultibandElementWrapper(ElementHost* host, const String& name, float sampleRate,
                                                 ChannelConfig config, const ElementFactory& factory,
                                                 const Options& options)
    : ElementDispatcher(host, name, config, 0, 0, sampleRate, options.numBands),
      numBands_(options.numBands),
      bandBypass_(new bool[options.numBands]()),
      bandSolo_(new bool[options.numBands]()),
      savedStates_(options.numBands) {
  if (!factory) throw std::bad_function_call();
  const unsigned n = options.numBands;
  registerBoolParam(0, "Global Bypass", options.defaultGlobalBypass, &globalBypass_);
  registerEnumParam(1, "Num Bands", value_range<unsigned>(0, n), n, nullptr, &numBands_);

  unsigned index = 2;
  for (unsigned l = 0; l < n && (l == 0 || !singleElement_); ++l) {
    const String elementName = name + String(" Band %1").Arg(String::Number(l));
    std::shared_ptr<ElementDispatcher> element = factory(host, elementName, sampleRate, config);
    if (!element) throw std::bad_function_call();
    singleElement_ = element->GetNumBuses() > 1;
    bandElements_.push_back(element);
    AttachElement(element.get());
    const String prefix = singleElement_ ? String() : String("Band %1 ").Arg(String::Number(l));
    for (unsigned k = 0; k < element->GetNumParams(); ++k) {
      const String paramName = element->GetParamName(k);
      registerForwardedParam(index++, prefix + paramName, element.get(), paramName);
    }
  }
  for (unsigned k = 0; k < n; ++k) {
    bandBypass_[k] = options.defaultBandBypass;
    registerBoolParam(index + k, String("Band %1 Bypass").Arg(String::Number(k)), options.defaultBandBypass,
                      &bandBypass_[k], [this, k](bool on) {
                        if (on) ClearBandDelays(k);
                      });
  }
  for (unsigned j = 0; j < n; ++j) {
    bandSolo_[j] = options.defaultBandSolo;
    registerBoolParam(index + n + j, String("Band %1 Solo").Arg(String::Number(j)), options.defaultBandSolo,
                      &bandSolo_[j]);
  }

  bypassDelays_.resize(n);
  for (unsigned d = 0; d < n; ++d) {
    ElementDispatcher* e = BandElement(d);
    const unsigned maxLatency = e ? e->GetMaxLatency() : 0;
    const unsigned latency = e ? e->GetLatency(kDSPThread) : 0;
    bypassDelays_[d].assign(GetNumChannels(), DelayLine(sampleRate, 0.0f));
    for (DelayLine& delay : bypassDelays_[d]) {
      delay.SetMaxDelaySamples(std::max(maxLatency, latency));
      delay.SetDelaySamples(latency);
    }
  }
  finishParamRegistration();
}

MultibandElementWrapper::~MultibandElementWrapper() = default;

ElementDispatcher* MultibandElementWrapper::BandElement(unsigned band) const {
  if (singleElement_) return bandElements_.empty() ? nullptr : bandElements_[0].get();
  return band < bandElements_.size() ? bandElements_[band].get() : nullptr;
}

void MultibandElementWrapper::ClearBandDelays(unsigned band) {
  if (band >= bypassDelays_.size()) return;
  for (DelayLine& delay : bypassDelays_[band]) delay.Reset();
}

unsigned MultibandElementWrapper::ComputeLatency(ElementThreadID thread) {
  unsigned latency = 0;
  for (const auto& e : bandElements_) latency = std::max(latency, e->GetLatency(thread));
  return latency;
}

unsigned MultibandElementWrapper::ComputeMaxLatency() {
  unsigned latency = 0;
  for (const auto& e : bandElements_) latency = std::max(latency, e->GetMaxLatency());
  return latency;
}

void MultibandElementWrapper::ResetDSP() {
  for (const auto& e : bandElements_) e->Reset();
  // A reset starts every band from silence: nothing bypassed before it may
  // come out of the alignment delays afterwards.
  for (unsigned band = 0; band < bypassDelays_.size(); ++band) ClearBandDelays(band);
}

void MultibandElementWrapper::ProcessBusBlock(unsigned bus, unsigned frames, float** channels) {
  if (!singleElement_ && bus >= bandElements_.size()) return;
  if (bus >= bypassDelays_.size()) return;
  const unsigned channelCount = GetNumChannels();

  bool anySolo = false;
  const unsigned active = std::min<unsigned>(numBands_, static_cast<unsigned>(bypassDelays_.size()));
  for (unsigned b = 0; b < active; ++b) anySolo = anySolo || bandSolo_[b];
  if (anySolo && !bandSolo_[bus]) {
    for (unsigned c = 0; c < channelCount; ++c) std::fill(channels[c], channels[c] + frames, 0.0f);
    return;
  }

  if (!bandBypass_[bus]) {
    const bool scanned = IsInputScanned();
    ElementDispatcher& e = *bandElements_[singleElement_ ? 0 : bus];
    if (singleElement_ && scanned) e.ProcessBusScanned(bus, frames, channels);
    else if (singleElement_) e.ProcessBus(bus, frames, channels);
    else if (scanned) e.ProcessScanned(frames, channels);
    else e.Process(frames, channels);
    return;
  }

  const unsigned latency = ComputeLatency(kDSPThread);
  for (unsigned c = 0; c < channelCount; ++c) {
    DelayLine& delay = bypassDelays_[bus][c];
    delay.SetDelaySamples(latency);
    delay.Process(frames, channels[c]);
  }
}

bool MultibandElementWrapper::RemoveBand(ElementThreadID thread, unsigned band) {
  if (!CanActOnThread(thread)) return false;
  const unsigned n = GetEnumParam(thread, 1);
  bool ok = true;
  if (singleElement_) {
    for (unsigned i = band; i + 1 < n; ++i) CopyBandParams(i + 1, i, thread);
  } else {
    const unsigned count = std::min<unsigned>(n, static_cast<unsigned>(bandElements_.size()));
    for (unsigned i = 0; i < count; ++i) savedStates_[i] = SaveState(*bandElements_[i]);
    unsigned target = 0;
    for (unsigned i = 0; i < count && ok; ++i) {
      if (i == band) continue;
      ok = RestoreState(*bandElements_[target++], savedStates_[i]);
    }
  }
  if (n > 0) SetParamValue(thread, String("Num Bands"), ParamValue(n - 1));
  return ok;
}

bool MultibandElementWrapper::InsertBand(ElementThreadID thread, unsigned band) {
  if (!CanActOnThread(thread)) return false;
  if (singleElement_) return true;
  const unsigned n = GetEnumParam(thread, 1);
  const unsigned count = std::min<unsigned>(n, static_cast<unsigned>(bandElements_.size()));
  for (unsigned i = 0; i < count; ++i) savedStates_[i] = SaveState(*bandElements_[i]);
  if (band < bandElements_.size()) {
    Element& e = *bandElements_[band];
    std::vector<uint8_t> defaults(GetDefaultStateBlockSize(e));
    if (!WriteDefaultStateBlock(e, array_ref<uint8_t>(defaults.data(), defaults.size())) ||
        !RestoreState(e, defaults))
      return false;
  }
  unsigned source = 0;
  for (unsigned target = 0; target < bandElements_.size() && source < count; ++target) {
    if (target == band) continue;
    if (!RestoreState(*bandElements_[target], savedStates_[source++])) return false;
  }
  return true;
}

void MultibandElementWrapper::CopyBandParams(unsigned from, unsigned to, ElementThreadID thread) {
  if (!singleElement_ || bandElements_.empty()) return;
  const auto* mapper = dynamic_cast<const MultibandParamMapper*>(bandElements_[0].get());
  if (!mapper) return;
  const unsigned first = mapper->GetFirstBandParamIndex();
  const unsigned count = mapper->GetNumParamsPerBand();
  for (unsigned t = first; t < first + count; ++t) {
    const unsigned source = mapper->GetBandParamIndex(from, t) + 2;
    const unsigned target = mapper->GetBandParamIndex(to, t) + 2;
    if (source >= GetNumParams() || target >= GetNumParams()) continue;
    SetParamValue(thread, GetParamName(target), GetParamValue(thread, GetParamName(source)));
  }
}

}  // namespace DSP
