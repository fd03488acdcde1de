#include "Vodove/OutputLog.h"

#include <algorithm>
#include <chrono>

#include "TsAudio/Audio/Decode/Vodove/Decoders.h"
#include "app-frame/AppLog.h"

namespace Vodove {

namespace {
// How often the writer looks at the ring; the ring holds far more than the
// audio of one interval.
constexpr auto kWriterInterval = std::chrono::milliseconds(10);
}  // namespace

OutputLogWriter::OutputLogWriter(std::unique_ptr<Encode::WAV::Encoder> encoder, unsigned channels, size_t ringFrames,
                                 std::string name)
    : encoder_(std::move(encoder)),
      channels_(std::max(channels, 1u)),
      ring_(std::max<size_t>(ringFrames, 1) * channels_),
      name_(std::move(name)) {
  thread_ = std::thread([this] { Run(); });
}

OutputLogWriter::~OutputLogWriter() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  try {
    Drain();
    if (encoder_ && !encoder_->Finish()) failed_.store(true, std::memory_order_relaxed);
  } catch (...) {
    failed_.store(true, std::memory_order_relaxed);
  }
  Report();
  AppLog::writef("output log", "%s closed: %zu frames written, %u blocks dropped%s", name_.c_str(),
                 written_.load(std::memory_order_relaxed), drops_.load(std::memory_order_relaxed),
                 failed_.load(std::memory_order_relaxed) ? ", writing failed" : "");
}

void OutputLogWriter::Report() {
  if (failed_.load(std::memory_order_relaxed) && !failureTold_) {
    failureTold_ = true;
    AppLog::writef("output log", "%s: writing failed (disk full or not writable); the rest is not recorded",
                   name_.c_str());
  }
  const unsigned drops = drops_.load(std::memory_order_relaxed);
  if (drops != dropsTold_) {
    AppLog::writef("output log", "%s: %u blocks dropped, %u in all: the writer fell behind", name_.c_str(),
                   drops - dropsTold_, drops);
    dropsTold_ = drops;
  }
}

void OutputLogWriter::Push(const float* const* outputs, unsigned frames) noexcept {
  if (frames == 0) return;
  const size_t size = ring_.size();
  const size_t samples = size_t(frames) * channels_;
  const size_t pushed = pushed_.load(std::memory_order_relaxed);
  const size_t taken = taken_.load(std::memory_order_acquire);
  if (samples > size - (pushed - taken)) {
    drops_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  size_t at = pushed % size;
  for (unsigned i = 0; i < frames; ++i) {
    for (unsigned c = 0; c < channels_; ++c) {
      ring_[at] = outputs && outputs[c] ? outputs[c][i] : 0.0f;
      if (++at == size) at = 0;
    }
  }
  pushed_.store(pushed + samples, std::memory_order_release);
}

void OutputLogWriter::Drain() {
  const size_t size = ring_.size();
  size_t taken = taken_.load(std::memory_order_relaxed);
  const size_t pushed = pushed_.load(std::memory_order_acquire);
  while (taken < pushed) {
    // Up to the ring's end; both ends lie on frame boundaries.
    const size_t at = taken % size;
    const size_t n = std::min(pushed - taken, size - at);
    const uint32_t frames = uint32_t(n / channels_);
    if (encoder_ && !failed_.load(std::memory_order_relaxed)) {
      if (encoder_->Write(frames, ring_.data() + at))
        written_.fetch_add(frames, std::memory_order_relaxed);
      else
        failed_.store(true, std::memory_order_relaxed);
    }
    taken += n;
    taken_.store(taken, std::memory_order_release);
  }
}

void OutputLogWriter::Run() noexcept {
  // Nothing may leave the thread's top.
  try {
    while (!stop_.load()) {
      Drain();
      Report();
      std::this_thread::sleep_for(kWriterInterval);
    }
  } catch (...) {
    failed_.store(true);
  }
}

}  // namespace Vodove
