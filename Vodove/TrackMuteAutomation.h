#pragma once

#include <cstdint>
#include <list>
#include <utility>
#include <vector>

#include "TsBase/Util/CheckedValue.h"

namespace Atomic {
class CommandPipeLow;
}

namespace Vodove {

// What the audio side of an envelope reads of the engine's transport (the
// engine answers on the audio thread).
class EngineAutomationTransport {
 public:
  virtual ~EngineAutomationTransport() = default;
  virtual uint64_t getAutomationPlayPosition() const = 0;
  virtual checked_value<uint64_t> getAutomationStopSample() const = 0;
  // Valid when max >= min.
  virtual value_range<uint64_t> getAutomationLoopRange() const = 0;
};

class EngineAutomationEnvelopeUI {
 public:
  virtual ~EngineAutomationEnvelopeUI() = default;
  virtual void setRange(value_range<uint64_t> range, uint8_t state) = 0;
  virtual bool clearOnSections(value_range<uint64_t> range) = 0;
  virtual void recordMute(bool on, double gridInterval) = 0;
  virtual checked_value<uint64_t> nextPointAt(uint64_t position) const = 0;
  virtual bool stateAt(uint64_t position) const = 0;
  virtual void getRanges(std::vector<std::pair<uint64_t, uint64_t>>& out, value_range<uint64_t> range,
                         uint8_t state) const = 0;
  virtual void setFromRanges(const std::vector<std::pair<uint64_t, uint64_t>>& ranges, uint8_t state) = 0;
};

struct EngineAutomationStateChange {
  uint32_t offset = 0;
  uint8_t state = 0;
};

class EngineAutomationEnvelopeAudio {
 public:
  virtual ~EngineAutomationEnvelopeAudio() = default;
  virtual bool isIdle() const = 0;
  virtual void seek(uint64_t position) = 0;
  // out is cleared first; the caller reserves room (one change per point in
  // the block plus two), so that the audio thread does not allocate.
  virtual void process(unsigned frames, std::vector<EngineAutomationStateChange>& out) = 0;
};

class SetTrackMuteEnvelopeCommand;
class MuteAutomationRecordCommand;

// A track's mute envelope: a step function over the engine timeline. The UI
// thread edits its points and sends each new list whole to the audio thread.
class EngineAutomationEnvelope : public EngineAutomationEnvelopeUI,
                                 public EngineAutomationEnvelopeAudio,
                                 private noncopyable {
 public:
  struct Point {
    uint64_t position = 0;
    uint8_t state = 0;
    bool operator==(const Point& o) const { return position == o.position && state == o.state; }
  };
  using StateChange = EngineAutomationStateChange;
  using Points = std::list<Point>;

  // pipe may be null (nothing is sent; tests and an engine not yet built).
  EngineAutomationEnvelope(EngineAutomationTransport* engine, Atomic::CommandPipeLow* pipe, uint8_t initialState);
  ~EngineAutomationEnvelope() override;

  void setRange(value_range<uint64_t> range, uint8_t state) override;
  bool clearOnSections(value_range<uint64_t> range) override;
  void recordMute(bool on, double gridInterval) override;
  checked_value<uint64_t> nextPointAt(uint64_t position) const override;
  bool stateAt(uint64_t position) const override;
  void getRanges(std::vector<std::pair<uint64_t, uint64_t>>& out, value_range<uint64_t> range,
                 uint8_t state) const override;
  void setFromRanges(const std::vector<std::pair<uint64_t, uint64_t>>& ranges, uint8_t state) override;

  bool isIdle() const override;
  void seek(uint64_t position) override;
  void process(unsigned frames, std::vector<StateChange>& out) override;

  const Points& getPoints() const { return uiPoints_; }
  uint8_t getInitialState() const { return initialState_; }
  // Audio side, for the engine and tests.
  const Points& getAudioPoints() const { return audioPoints_; }
  bool isRecording() const { return recordingActive_ != 0; }
  uint64_t getCursorPosition() const { return cursorPosition_; }
  bool isCursorValid() const { return cursorValid_ != 0; }

 private:
  friend class SetTrackMuteEnvelopeCommand;
  friend class MuteAutomationRecordCommand;

  void sendPoints();
  // Audio side: swaps in a new list and re-seeks the cursor.
  void swapAudioPoints(Points& points);
  uint8_t cursorState() const;

  EngineAutomationTransport* engine_;
  Atomic::CommandPipeLow* pipe_;
  uint8_t initialState_;
  Points uiPoints_;
  Points audioPoints_;
  // The point in effect; audioPoints_.end() stands for the list head.
  Points::iterator cursor_;
  uint64_t cursorPosition_ = 0;
  uint8_t cursorValid_ = 0;
  uint64_t recordCountdown_ = 0;
  uint8_t recordingState_ = 0;
  uint8_t recordingActive_ = 0;
  checked_value<uint64_t> recordStop_;
};

// Fades a track in and out over the shared mute ramps.
class EngineAutomationGainElement {
 public:
  enum State : uint32_t { kAudible = 0, kFadingOut = 1, kMuted = 2, kFadingIn = 3 };

  // 0.5 ms sine ramps for the rate.
  static void makeMuteRamps(std::vector<float>& rising, std::vector<float>& falling, double sampleRate);

  void init(const std::vector<float>* rising, const std::vector<float>* falling);
  void update(bool muted);
  void apply(unsigned channels, unsigned frames, float* const* buffers);

  State getState() const { return static_cast<State>(state_); }
  uint32_t getPosition() const { return position_; }

 private:
  uint32_t length_ = 0;
  const std::vector<float>* rising_ = nullptr;
  const std::vector<float>* falling_ = nullptr;
  uint32_t position_ = 0;
  uint32_t state_ = 0;
};

}  // namespace Vodove
