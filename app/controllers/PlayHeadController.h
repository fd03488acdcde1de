#pragma once

// Where to draw the play head at a display tick: the engine's per-block
// transport reports, consumed on the UI thread and interpolated between
// from the wall clock.

#include <cstdint>

#include <boost/function.hpp>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Trackable.h"
#include "Vodove/Engine.h"

namespace AudioEngine {
class AudioEngine;
}

namespace UIControllers {

class PlayHeadController : public Trackable {
 public:
  typedef Vodove::PlayHeadHistoryEntry TransportReport;

  explicit PlayHeadController(AudioEngine::AudioEngine* engine);
  ~PlayHeadController();
  PlayHeadController(const PlayHeadController&) = delete;
  PlayHeadController& operator=(const PlayHeadController&) = delete;

  checked_value<unsigned long long> getDisplayPosition();
  // Drops every pending report; the next position comes from later ones.
  void onSeeked();

  // The report walk over a queue at time now (milliseconds, 32-bit).
  checked_value<unsigned long long> walkReports(Vodove::PlayHeadHistory& reports, uint32_t now, float rate);
  // The position inside one report at time now.
  static unsigned long long interpolate(const TransportReport& report, uint32_t now, float rate);

  // The clock in milliseconds; Util::GetTimeMs unless replaced.
  void setClock(const boost::function<uint32_t()>& clock) { clock_ = clock; }

 private:
  AudioEngine::AudioEngine* engine_;
  TransportReport current_;
  bool reportPending_ = false;
  unsigned long long shown_ = 0;
  bool shownValid_ = true;
  unsigned long long stopped_ = 0;
  bool stoppedValid_ = false;
  boost::function<uint32_t()> clock_;
};

}  // namespace UIControllers
