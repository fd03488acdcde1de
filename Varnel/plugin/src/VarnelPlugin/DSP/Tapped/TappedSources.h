#pragma once

// The spectrogram's pipelines for sources tapped from other instances: per
// attached source an element host, an FFT pool and a sink whose private
// streaming-spectrogram meter runs on the registry's delivery thread. The
// meters' results reach the UI thread through their result commands, which
// service() completes once per display tick. Also the source lookups the
// spectrogram makes by token and name. UI thread only.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/StreamingSpectrogram.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Tapped/MeterDataSink.h"

namespace Ormelin {
namespace DSP {
namespace Meter {

class TappedSources {
 public:
  typedef StreamingSpectrogram::StreamingSpectrogram Spectrogram;
  typedef StreamingSpectrogram::StreamingSpectrogramMeterResult Result;
  typedef MeterDataSink<Spectrogram> Sink;
  typedef std::function<void(Spectrogram*, const std::vector<Result*>&)> ResultHandler;
  typedef std::function<void(Spectrogram*)> MeterHandler;

  // Neither the registry nor the own meter is owned; the registry may be
  // null (no bundle: nothing is ever attached). Every tapped meter's results
  // go to onResults. The clock (ms) serves tests.
  TappedSources(::DSP::Meter::MeterDataRegistry* registry, Spectrogram* ownMeter, ResultHandler onResults,
                MeterDataSinkAdaptorImpl::Clock clock = MeterDataSinkAdaptorImpl::Clock());
  // Detaches every source in increasing id order, then lets the pools and
  // hosts go.
  ~TappedSources();
  TappedSources(const TappedSources&) = delete;
  TappedSources& operator=(const TappedSources&) = delete;

  // Builds the source's pipeline (replacing one it has) and starts its
  // results; the tapped meter, or null when the source has no sample rate
  // or no channels.
  Spectrogram* attachSource(unsigned id);
  // Stops the source's results, calls beforeRelease with its meter (the
  // widget takes the meter's plane away), and drops the sink. The element
  // host and pool stay until the id is attached again. Nothing without a
  // pipeline.
  void detachSource(unsigned id, const MeterHandler& beforeRelease = MeterHandler());
  // Once per display tick: each pipeline's commands and results.
  void service();
  // The own meter's "Spectrogram FFT Size" and "Spectrogram FFT Overlap" to
  // every tapped meter.
  void copyFFTSettings();

  Spectrogram* getMeter(unsigned id) const;
  std::shared_ptr<Sink> getSink(unsigned id) const;
  std::shared_ptr<MeterElementHost> getHost(unsigned id) const;
  std::shared_ptr<Util::FFTPool> getPool(unsigned id) const;
  std::vector<unsigned> getAttachedSources() const;

  // The sources the registry lists now, in its order.
  std::vector<uint32_t> getSources() const;
  // The first listed source whose "SerializationToken" is the token;
  // invalid for an empty token or when none has it.
  checked_value<unsigned> findSourceByToken(const String& token) const;
  // The source's "SerializationToken"; empty when it has none.
  String getSourceToken(unsigned id) const;
  // The source's "Name"; "Sondrel [id]" for a source not listed or without one.
  String getSourceName(unsigned id) const;

 private:
  void copyFFTSettings(Spectrogram& meter);

  ::DSP::Meter::MeterDataRegistry* registry_;
  Spectrogram* own_;
  ResultHandler onResults_;
  MeterDataSinkAdaptorImpl::Clock clock_;
  std::map<unsigned, std::shared_ptr<MeterElementHost>> hosts_;
  std::map<unsigned, std::shared_ptr<Util::FFTPool>> pools_;
  std::map<unsigned, std::shared_ptr<Sink>> sinks_;
};

}  // namespace Meter
}  // namespace DSP
}  // namespace Ormelin
