/*
 * Plays the part of an audio output without hardware. Open settles the rate, block size and
 * buffers, and Start lets RunOneBlock cycle on a thread of its own or, with manual pacing, from
 * RunBlocks. Each cycle fills the buffers, calls the callback and then the observer, all under
 * lock_. A soft stop goes from RequestStop through the Stopping state to Poll, which ends it with
 * Stop; Close then releases what Open set up.
 */
#include "Vodove/NullDevice.h"

#include <algorithm>
#include <chrono>

#include "TsBase/Util/Clock.h"

namespace Vodove {
namespace DriverBridge {
namespace Null {

namespace {
const uint32_t kClosed = uint32_t(DeviceState::Closed);
const uint32_t kOpen = uint32_t(DeviceState::Open);
const uint32_t kRunning = uint32_t(DeviceState::Running);
const uint32_t kStopping = uint32_t(DeviceState::Stopping);
}  // namespace

DeviceNull::DeviceNull(Pacing pacing)
    : pacing_(pacing),
      lock_("DeviceNull Critical Section"),
      state_(kClosed),
      fill_(0.0f),
      stopRequested_(false),
      quit_(false),
      stoppingCycles_(0),
      blocks_(0),
      skipped_(0) {}

// Close does nothing while Running, so the stream is stopped first. Close and this destructor both
// take lock_, which therefore has to let its owner enter again.
DeviceNull::~DeviceNull() {
  Atomic::ScopedLock hold(lock_);
  uint32_t s = state_.load();
  if (s == kRunning || s == kStopping) StopLocked();
  Close();
}

DeviceInfo DeviceNull::MakeDeviceInfo(bool isDefault) {
  DeviceInfo info;
  info.driverType = DriverType::Null;
  info.name = "Null Output";
  info.inputChannels = 0u;
  info.outputChannels = NullOutputChannels;
  info.isDefault = isDefault;
  info.deviceID = NullTimedID;
  return info;
}

DeviceState DeviceNull::GetState() { return DeviceState(state_.load()); }

bool DeviceNull::SetPacing(Pacing pacing) {
  Atomic::ScopedLock hold(lock_);
  if (state_.load() != kClosed) return false;
  pacing_ = pacing;
  return true;
}

bool DeviceNull::SetFixedSampleRate(checked_value<float> rate) {
  Atomic::ScopedLock hold(lock_);
  if (state_.load() != kClosed || (rate.valid() && !(*rate > 0))) return false;
  fixedRate_ = rate;
  return true;
}

void DeviceNull::SetBlockObserver(BlockObserver observer) {
  Atomic::ScopedLock hold(lock_);
  if (state_.load() == kRunning || state_.load() == kStopping) return;
  observer_ = std::move(observer);
}

int32_t DeviceNull::Open(Callback callback, void* context, float sampleRate, checked_value<float> fallbackRate1,
                         checked_value<float> fallbackRate2, const std::vector<uint32_t>& inputChannels,
                         const std::vector<uint32_t>& outputChannels, checked_value<unsigned> bufferSize,
                         checked_value<unsigned>, checked_value<unsigned>, String&) {
  Atomic::ScopedLock hold(lock_);
  if (state_.load() != kClosed) return OpenResult::NotClosed;
  // A fixed rate wins over the asked one, and the fallbacks count only if that is not positive.
  // Asked 0 with no first fallback and a second of 48000 gives 48000. Writing the test as !(rate >
  // 0) turns NaN away too.
  float rate = fixedRate_.valid() ? *fixedRate_ : sampleRate;
  if (!(rate > 0)) rate = fallbackRate1.valid() ? *fallbackRate1 : 0;
  if (!(rate > 0)) rate = fallbackRate2.valid() ? *fallbackRate2 : 0;
  if (!(rate > 0)) return OpenResult::NoSampleRate;
  uint32_t frames = bufferSize.valid() ? *bufferSize : kDefaultBufferSize;
  if (frames == 0 || frames > kMaxBufferSize) return OpenResult::BufferSizeFailed;
  if (!inputChannels.empty()) return OpenResult::ChannelOutOfRange;
  for (uint32_t c : outputChannels)
    if (c >= NullOutputChannels) return OpenResult::ChannelOutOfRange;

  // Members change only from here on, after every check, so a refused Open leaves the device as it
  // was.
  callback_ = callback;
  context_ = context;
  sampleRate_ = rate;
  bufferSize_ = frames;
  outputList_ = outputChannels;
  outputSamples_.assign(outputChannels.size() * frames, 0.0f);
  outputPointers_.resize(outputChannels.size());
  // One block of samples per list entry, end to end: two entries of 512 frames make 1024 floats
  // with pointers at 0 and 512. The vector is not resized until Close, so the pointers hold.
  for (size_t k = 0; k < outputChannels.size(); ++k) outputPointers_[k] = outputSamples_.data() + k * frames;
  blocks_.store(0);
  skipped_.store(0);
  state_.store(kOpen);
  return OpenResult::Opened;
}

float DeviceNull::GetSampleRate() { return sampleRate_.value_or(0.0f); }

uint32_t DeviceNull::GetBufferSize() { return bufferSize_.value_or(0u); }

std::vector<uint32_t> DeviceNull::GetOutputChannels() {
  Atomic::ScopedLock hold(lock_);
  return outputList_;
}

String DeviceNull::GetOutputChannelName(uint32_t index) {
  if (index >= NullOutputChannels) return String();
  return String("Channel %1").Arg(index + 1);
}

uint32_t DeviceNull::Start() {
  Atomic::ScopedLock hold(lock_);
  uint32_t s = state_.load();
  if (s == kRunning) return StartResult::Started;
  if (s != kOpen) return StartResult::NotOpen;
  stopRequested_.store(false);
  stoppingCycles_.store(0);
  quit_.store(false);
  state_.store(kRunning);
  if (pacing_ != Pacing::Manual) {
    try {
      thread_ = std::thread(&DeviceNull::ThreadBody, this);
    } catch (...) {
      // Without a thread nothing would run the cycles, so the device goes back to Open and can be
      // started again.
      state_.store(kOpen);
      return StartResult::Refused;
    }
  }
  return StartResult::Started;
}

void DeviceNull::RequestStop() {
  // Only leaves a request; the next cycle that gets the lock makes the change to Stopping.
  if (state_.load() == kRunning) stopRequested_.store(true);
}

bool DeviceNull::IsStopping() { return stopRequested_.load() || state_.load() == kStopping; }

void DeviceNull::Poll() {
  // The cycle that picks up the request counts as the first of the two, and both still call the
  // callback. With manual pacing, RequestStop, RunBlocks(2) and Poll bring the device back to
  // Open.
  if (state_.load() == kStopping && stoppingCycles_.load() >= 2) Stop();
}

void DeviceNull::Stop() {
  uint32_t s = state_.load();
  if (s == kRunning || s == kStopping) quit_.store(true);  // lets the I/O thread leave before the lock is taken
  Atomic::ScopedLock hold(lock_);
  StopLocked();
}

// The caller must hold lock_. The join is left out when the I/O thread itself gets here, since a
// thread cannot join itself.
void DeviceNull::StopLocked() {
  uint32_t s = state_.load();
  if (s != kRunning && s != kStopping) return;
  quit_.store(true);
  // The I/O thread only tries the lock, so it ends while this thread holds it.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  state_.store(kOpen);
  stopRequested_.store(false);
}

void DeviceNull::Close() {
  Atomic::ScopedLock hold(lock_);
  uint32_t s = state_.load();
  // A running device has to be stopped first; one that is already Stopping is finished off here.
  if (s == kRunning) return;
  if (s == kStopping) StopLocked();
  if (thread_.joinable()) thread_.join();
  outputList_.clear();
  outputSamples_.clear();
  outputPointers_.clear();
  bufferSize_.reset();
  sampleRate_.reset();
  callback_ = nullptr;
  context_ = nullptr;
  state_.store(kClosed);
}

uint32_t DeviceNull::RunBlocks(uint32_t count) {
  if (pacing_ != Pacing::Manual) return 0;
  uint32_t ran = 0;
  while (ran < count && RunOneBlock()) ++ran;
  return ran;
}

// One cycle on the I/O thread: false when the device no longer runs.
bool DeviceNull::RunOneBlock() {
  // Waiting here would hang StopLocked, which joins this thread while holding the lock. A busy
  // lock costs one block instead, and the answer stays true so that the caller goes on.
  Atomic::ScopedTryLock hold(lock_);
  if (!hold.IsLocked()) {
    // Blocks missed once quitting has begun belong to the stop and are not counted as skipped.
    if (!quit_.load()) skipped_.fetch_add(1);
    return true;
  }
  uint32_t s = state_.load();
  if (s == kRunning && stopRequested_.load()) {
    s = kStopping;
    state_.store(s);
  }
  if (s != kRunning && s != kStopping) return false;
  // Running and Stopping are reached only through Open, so the size and rate are set here.
  const uint32_t frames = *bufferSize_;
  const float fill = fill_.load();
  std::fill(outputSamples_.begin(), outputSamples_.end(), fill);
  float* const* outputs = outputPointers_.empty() ? nullptr : outputPointers_.data();
  if (callback_) {
    // One block's length rounded to the nearest millisecond: 512 frames at 48000 are 10.67 ms and
    // give 11.
    uint32_t latencyMs = uint32_t(double(frames) / double(*sampleRate_) * 1000.0 + 0.5);
    const uint32_t heard = uint32_t(Util::GetTimeMs()) + latencyMs;
    lastTime_.store(heard);
    callback_(context_, frames, nullptr, outputs, heard, false);
  }
  // Comes after the callback so that the observer sees what it wrote, or the fill value where it
  // wrote nothing.
  if (observer_) observer_(frames, outputs, uint32_t(outputPointers_.size()));
  blocks_.fetch_add(1);
  if (s == kStopping) stoppingCycles_.fetch_add(1);
  return true;
}

void DeviceNull::ThreadBody() {
  try {
    using Clock = std::chrono::steady_clock;
    const bool timed = pacing_ == Pacing::Timed;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(*bufferSize_) / double(*sampleRate_)));
    auto next = Clock::now();
    while (!quit_.load()) {
      uint64_t skippedBefore = skipped_.load();
      if (!RunOneBlock()) {
        // Not running any more, but not told to quit either: sleep instead of spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      if (timed) {
        // Counting from the previous deadline rather than from now keeps sleep errors from adding
        // up. After a small delay the deadline is already past, so blocks follow without a wait
        // until the thread has caught up.
        next += period;
        auto now = Clock::now();
        // Far behind (a debugger, a loaded machine): start counting again.
        if (now - next > 4 * period) next = now;
        // Sleeps at most 5 ms at a time, so a stop is noticed soon even when the period is long.
        while (!quit_.load() && Clock::now() < next)
          std::this_thread::sleep_for(std::min<Clock::duration>(next - Clock::now(), std::chrono::milliseconds(5)));
      } else if (skipped_.load() != skippedBefore) {
        // Without a timed wait, a held lock would make this loop spin and count skips at full
        // speed; the short pause gives the holder time.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    }
  } catch (...) {
    // Nothing may leave the thread; the device simply stops calling back.
  }
}

}  // namespace Null
}  // namespace DriverBridge
}  // namespace Vodove
