#pragma once

// The recent history of one scalar meter stream as a line scrolling from
// right to left over the span of its waveform child, on a magnitude axis
// with a ruler at the left edge.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "dsp/meters/AudioStreamer.h"
#include "dsp/meters/MeterResultTransport.h"
#include "ui/core/Window.h"
#include "ui/views/analysis/MeterUI.h"
#include "ui/views/audio-canvas/MagScale.h"

namespace DSP {
class ElementImpl;
}

namespace UI {

class AudioCanvas;
class MagRuler;
class TimeScale;
class WaveformView;

class MultiTrace : public Window, public MeterUI<DSP::Meter::TraceResult> {
 public:
  typedef DSP::Meter::TraceResult Result;
  typedef DSP::Meter::AudioStreamer::MinMaxResult MinMaxResult;

  struct HistoryEntry {
    int64_t endPosition = 0;  // write position after the value was added
    float value = 0.0f;
  };

  // The element and the min/max delegate must not be null and must outlive
  // the view.
  MultiTrace(Frame* frame, Window* parent, String name, DSP::ElementImpl* element,
             DSP::Meter::MeterResultDelegate<Result>* traceDelegate,
             DSP::Meter::MeterResultDelegate<MinMaxResult>* minMaxDelegate, bool alignWaveform);
  ~MultiTrace() override;

  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  void onResults(const std::vector<Result*>& results, checked_value<unsigned int> index) override;

  // Empties the history; new values enter latency samples before the right
  // edge.
  void reset(bool clearWaveform);
  void setMagScaleType(MagScaleType type);
  void setMagRange(const value_range<float>& range);
  void setMeterEnabled(bool on);
  void setWaveformVisible(bool on);
  void setRulerVisible(bool on);
  void setLatency(int samples);
  // The waveform view takes the rate first; the trace's time scale then
  // spans the waveform view's range.
  void setSampleRate(float rate);

  const std::deque<HistoryEntry>& getHistory() const { return history; }
  WaveformView* getWaveformView() const { return waveformView; }
  const std::vector<float>& getTraceX() const { return traceX; }
  const std::vector<float>& getTraceY() const { return traceY; }
  checked_value<unsigned int> getPrimaryColor() const { return primaryColor; }
  checked_value<unsigned int> getSecondaryColor() const { return secondaryColor; }
  bool getSplitColorHorizontally() const { return splitColorHorizontally; }
  bool getDrawCenterLine() const { return drawCenterLine; }
  checked_value<unsigned int> getCenterLineColor() const { return centerLineColor; }
  float getSampleRate() const { return sampleRate; }
  TimeScale& getTimeScale() const { return *timeScale; }
  MagScale& getMagScale() const { return *magScale; }
  MagRuler* getMagRuler() const { return magRuler.get(); }
  bool isMeterEnabled() const { return meterEnabled; }
  int64_t getWritePosition() const { return writePosition; }
  int32_t getLatency() const { return latency; }

  void rebuildTrace();

 private:
  void applyMagRanges();
  void trimHistory();
  int64_t scaleLength() const;

  std::deque<HistoryEntry> history;
  uint32_t batchCount = 0;
  WaveformView* waveformView = nullptr;
  std::vector<float> traceX;
  std::vector<float> traceY;
  checked_value<unsigned int> primaryColor;
  checked_value<unsigned int> secondaryColor;
  bool splitColorHorizontally = false;
  bool drawCenterLine = true;
  checked_value<unsigned int> centerLineColor{0x0052585Du};
  float sampleRate = 0.0f;
  std::shared_ptr<TimeScale> timeScale;
  std::shared_ptr<MagScale> magScale;
  std::shared_ptr<MagRuler> magRuler;
  std::shared_ptr<AudioCanvas> audioCanvas;
  bool meterEnabled = true;
  int64_t writePosition = 0;
  int32_t latency = 0;
  bool alignWaveform;
  DSP::ElementImpl* element;
};

}  // namespace UI
