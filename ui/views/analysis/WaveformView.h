#pragma once

// One channel of a metered signal as a filled band between the per-block
// minima and maxima of the last seconds of audio, new blocks entering at the
// right edge.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "dsp/meters/AudioStreamer.h"
#include "ui/core/Window.h"
#include "ui/views/analysis/MeterUI.h"

namespace UI {

class TimeScale;

class WaveformView : public Window, public MeterUI<DSP::Meter::AudioStreamer::MinMaxResult> {
 public:
  typedef DSP::Meter::AudioStreamer::MinMaxResult Result;

  // One received block.
  struct HistoryEntry {
    int64_t endPosition = 0;    // write position after the block was added
    std::vector<float> maxima;  // per channel, linear, full scale 1.0
    std::vector<float> minima;
  };

  WaveformView(Frame* frame, Window* parent, const String& name, DSP::Meter::MeterResultDelegate<Result>* delegate,
               unsigned int sampleRate, unsigned int channelIndex, bool autoScroll);
  ~WaveformView() override;

  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  void onResults(const std::vector<Result*>& results, checked_value<unsigned int> index) override;

  // Empties the history; new blocks enter startOffset samples behind the
  // right edge.
  void clear();
  // Moves the history n samples to the left.
  void scrollBy(uint32_t samples);
  // Moves the write position to p and every entry by the same difference.
  void setPosition(int64_t position);
  void setOffset(int32_t samples);
  void rebuildOutline();
  // A new sample rate: the time scale spans historySeconds of it (an empty
  // view for a rate of 0 or less).
  void setSampleRate(float rate);

  const std::vector<float>& getOutlineX() const { return outlineX; }
  const std::vector<float>& getOutlineY() const { return outlineY; }
  unsigned int getChannelIndex() const { return channelIndex; }
  int64_t getWritePosition() const { return writePosition; }
  int32_t getStartOffset() const { return startOffset; }
  bool getAutoScroll() const { return autoScroll; }
  const std::deque<HistoryEntry>& getHistory() const { return historyEntries; }
  float getSampleRate() const { return sampleRate; }
  const TimeScale& getTimeScale() const { return *timeScale; }
  unsigned int getWaveformColor() const { return waveformColor; }
  // Blocks that did not hold the drawn channel: their time passed, nothing
  // of them was kept.
  uint64_t getRefusedBlocks() const { return refusedBlocks; }
  // Blocks dropped without a scroll because more than two spans of newer
  // audio had arrived after them (see dropOverflow).
  uint64_t getOverflowedBlocks() const { return overflowedBlocks; }

 private:
  // Age of an entry and its pixel; unset when the entry is not drawn.
  checked_value<double> pixelOf(const HistoryEntry& entry) const;
  int64_t scaleLength() const;
  // Drops every entry in front of the last one whose position is negative.
  void dropEntriesBeforeLastNegative();
  void dropOverflow();

  std::vector<float> outlineX;
  std::vector<float> outlineY;
  unsigned int channelIndex;
  int64_t writePosition = 0;
  int32_t startOffset = 0;

 public:
  float historySeconds = 6.0f;

 private:
  bool autoScroll;
  std::deque<HistoryEntry> historyEntries;
  float sampleRate;
  std::unique_ptr<TimeScale> timeScale;
  unsigned int waveformColor = 0x80FFFFFFu;
  uint64_t refusedBlocks = 0;
  uint64_t overflowedBlocks = 0;
};

}  // namespace UI
