#include "app/controllers/PlayHeadController.h"

#include <algorithm>
#include <cmath>

#include "TsBase/Util/Clock.h"
#include "app/engine/AudioEngine.h"

namespace UIControllers {

namespace {

// Whole milliseconds a block of frames lasts, rounded half away from zero.
uint32_t durationMs(uint32_t frames, float rate) {
  if (!(rate > 0.0f) || !std::isfinite(rate)) return 0;
  return static_cast<uint32_t>(std::llround(static_cast<double>(frames) / rate * 1000.0));
}

// a is after b on the 32-bit millisecond clock (wrap-safe).
bool after(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) > 0; }

}  // namespace

PlayHeadController::PlayHeadController(AudioEngine::AudioEngine* engine)
    : engine_(engine), clock_([] { return static_cast<uint32_t>(Util::GetTimeMs()); }) {
  current_ = TransportReport();
  current_.loopStart = 1;
  current_.loopEnd = 0;
  if (engine_) engine_->seeked.connect(this, [this] { onSeeked(); });
}

PlayHeadController::~PlayHeadController() = default;

checked_value<unsigned long long> PlayHeadController::getDisplayPosition() {
  Vodove::Engine* core = engine_ ? engine_->getEngine() : nullptr;
  if (!core) return checked_value<unsigned long long>();
  unsigned long long position = 0;
  const bool known = core->GetPosition(position);
  if (engine_->isPlaying()) {
    if (!known) return checked_value<unsigned long long>();
    const checked_value<float> rate = engine_->getSampleRate();
    return walkReports(core->GetPlayHeadHistory(), clock_(), rate.valid() ? rate.get() : 0.0f);
  }
  if (!known) return checked_value<unsigned long long>();
  stopped_ = position;
  stoppedValid_ = true;
  return checked_value<unsigned long long>(position);
}

void PlayHeadController::onSeeked() {
  Vodove::Engine* core = engine_ ? engine_->getEngine() : nullptr;
  if (core) {
    TransportReport dropped;
    while (core->GetPlayHeadHistory().Read(dropped)) {
    }
  }
  reportPending_ = false;
  shown_ = 0;
  shownValid_ = false;
}

checked_value<unsigned long long> PlayHeadController::walkReports(Vodove::PlayHeadHistory& reports, uint32_t now,
                                                                  float rate) {
  auto shown = [this] {
    return shownValid_ ? checked_value<unsigned long long>(shown_) : checked_value<unsigned long long>();
  };
  if (!reportPending_) {
    if (!reports.Read(current_)) return shown();
    reportPending_ = true;
  }
  for (;;) {
    const uint32_t duration = durationMs(current_.frames, rate);
    const uint32_t last = duration == 0 ? current_.timeStamp : current_.timeStamp + duration - 1;
    if (!after(now, last)) break;
    // Used up: its end is the position until a later report says more.
    shown_ = current_.endPosition;
    shownValid_ = true;
    reportPending_ = false;
    if (!reports.Read(current_)) return shown();
    reportPending_ = true;
  }
  if (after(current_.timeStamp, now)) return shown();
  shown_ = interpolate(current_, now, rate);
  shownValid_ = true;
  return shown();
}

unsigned long long PlayHeadController::interpolate(const TransportReport& report, uint32_t now, float rate) {
  if (!report.playing) return report.endPosition;
  const double elapsed = static_cast<double>(static_cast<uint32_t>(now - report.timeStamp)) * 0.001;
  const double scaled = rate > 0.0f && std::isfinite(rate) ? elapsed * rate : 0.0;
  unsigned long long advance = static_cast<unsigned long long>(scaled);
  advance = std::min<unsigned long long>(advance, report.clipFrames);
  unsigned long long position = report.startPosition;

  const bool loops =
      report.loopStart <= report.loopEnd && (!report.stopSampleValid || report.stopSample > report.loopEnd);
  if (loops) {
    if (position < report.loopStart) {
      const unsigned long long step = std::min(report.loopStart - position, advance);
      position += step;
      advance -= step;
    }
    // A position still short of the loop has no advance left to wrap.
    if (position >= report.loopStart) {
      const unsigned long long length = report.loopEnd - report.loopStart + 1;
      if (length == 0)  // the loop spans every sample
        position += advance;
      else
        position = report.loopStart + ((position - report.loopStart) + advance % length) % length;
    }
    return position;
  }
  if (report.reverse) return advance > position ? 0 : position - advance;
  position += advance;
  if (report.stopSampleValid && position > report.stopSample) position = report.stopSample;
  return position;
}

}  // namespace UIControllers
