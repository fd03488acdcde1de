/*
 * Passes numbered blocks through an input ring to a consumer and takes the results back from an
 * output ring. Process numbers each block, queues it with a waiting control request, and looks for
 * the result whose number lies the hand-off count behind. ServeOne does the consumer's work,
 * called from the worker's Run or from the calling thread, and consumerBusy_ lets just one of them
 * in at a time. Each ring index is advanced by one side with a release store after the data is
 * written or used, and the other side reads it with acquire.
 */
#include "dsp/modules/CodecHandoff.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace DSP {

namespace {

// A longer run of lost blocks restarts the job instead of running it on
// silence block by block: both keep the timeline, restarting is cheaper.
constexpr int64_t kMaxGapFill = 16;

}  // namespace

// Sizes are raised to at least 1 so that no modulo or division meets zero. A hand-off of 3 blocks
// gives 2 * 3 + 4 = 10 slots in each ring.
CodecHandoff::CodecHandoff(unsigned channels, unsigned frames, unsigned handoffBlocks, ControlJob control,
                           BlockJob block, Dispose dispose)
    : channels_(std::max(channels, 1u)),
      frames_(std::max(frames, 1u)),
      handoff_(std::max(handoffBlocks, 1u)),
      slots_(2 * std::max(handoffBlocks, 1u) + 4),
      blockSamples_(size_t(std::max(channels, 1u)) * std::max(frames, 1u)),
      control_(std::move(control)),
      block_(std::move(block)),
      dispose_(std::move(dispose)),
      in_(slots_),
      inData_(slots_ * blockSamples_, 0.0f),
      outSeq_(slots_, -1),
      outData_(slots_ * blockSamples_, 0.0f),
      inPtrs_(channels_),
      outPtrs_(channels_),
      jobIn_(channels_),
      jobOut_(channels_) {
  sem_init(&work_, 0, 0);
}

CodecHandoff::~CodecHandoff() {
  Stop();
  sem_destroy(&work_);
  if (!dispose_) return;
  // The worker has been joined, so the indices stand still. Payloads still queued were never
  // passed to the control job and are freed here, as is the one of a waiting request.
  for (uint64_t i = inRead_.load(); i != inWrite_.load(); ++i) {
    InSlot& s = in_[i % slots_];
    if (s.payload) dispose_(s.payload);
    s.payload = nullptr;
  }
  if (hasWaiting_ && waiting_.payload) dispose_(waiting_.payload);
}

// Rounds the host block up to whole blocks and adds one: 2048 frames in blocks of 1152 need 2, so
// the result is 3.
unsigned CodecHandoff::HandoffBlocksFor(unsigned maxHostBlock, unsigned frames) {
  frames = std::max(frames, 1u);
  return std::max((maxHostBlock + frames - 1) / frames, 1u) + 1;
}

void CodecHandoff::Start() {
  if (thread_.joinable()) return;
  running_.store(true, std::memory_order_release);
  thread_ = std::thread([this]() { Run(); });
}

void CodecHandoff::Stop() {
  // Cleared before the post, so that the worker woken by it sees the flag and leaves its loop.
  running_.store(false, std::memory_order_release);
  if (thread_.joinable()) {
    sem_post(&work_);
    thread_.join();
  }
}

void CodecHandoff::Wake() {
  // sem_post takes no lock and returns at once; a worker that is busy finds
  // the post when it next waits.
  if (running_.load(std::memory_order_relaxed)) sem_post(&work_);
}

bool CodecHandoff::Request(uint32_t flags, uint32_t arg, void* payload) {
  if (hasWaiting_) {
    if (payload && waiting_.payload) return false;
    waiting_.flags |= flags;
    // A bare restart keeps the argument of the request it merges with; other flags replace it.
    if (flags & ~kRestart) waiting_.arg = arg;
    if (payload) waiting_.payload = payload;
  } else {
    waiting_ = InSlot();
    waiting_.flags = flags;
    waiting_.arg = arg;
    waiting_.payload = payload;
    hasWaiting_ = true;
  }
  // Number of the first block after the restart. ServeOne counts gaps from here, so blocks lost
  // before the restart are not made up with silence.
  if (flags & kRestart) waiting_.restartSeq = nextSeq_;
  PushControl();
  return true;
}

void CodecHandoff::Restart() {
  firstValid_ = nextSeq_;
  Request(kRestart);
}

bool CodecHandoff::PushControl() {
  if (!hasWaiting_) return true;
  const uint64_t w = inWrite_.load(std::memory_order_relaxed);
  // The indices only count up and are reduced modulo slots_ on access, so their difference is the
  // number of filled slots. On a full ring the request stays in waiting_ for a later attempt.
  if (w - inRead_.load(std::memory_order_acquire) >= slots_) return false;
  in_[w % slots_] = waiting_;
  in_[w % slots_].seq = -1;
  inWrite_.store(w + 1, std::memory_order_release);
  hasWaiting_ = false;
  waiting_ = InSlot();
  if (!inline_.load(std::memory_order_relaxed)) Wake();
  return true;
}

void CodecHandoff::Process(float* const* io, bool runInline) {
  // The number advances even when the input ring is full; the consumer sees the loss as a jump in
  // the numbers.
  const int64_t seq = nextSeq_++;
  const uint64_t w = inWrite_.load(std::memory_order_relaxed);
  if (w - inRead_.load(std::memory_order_acquire) < slots_) {
    InSlot& slot = in_[w % slots_];
    // A waiting request shares the slot of this block, and ServeOne runs it before the audio.
    slot = hasWaiting_ ? waiting_ : InSlot();
    hasWaiting_ = false;
    waiting_ = InSlot();
    slot.seq = seq;
    float* data = InData(w);
    for (unsigned c = 0; c < channels_; ++c) std::memcpy(data + size_t(c) * frames_, io[c], frames_ * sizeof(float));
    inWrite_.store(w + 1, std::memory_order_release);
  } else {
    lost_.fetch_add(1, std::memory_order_relaxed);
  }

  const int64_t expected = seq - int64_t(handoff_);
  inline_.store(runInline, std::memory_order_relaxed);
  if (runInline) {
    // Not real time: wait for a worker that is in the middle of a block.
    while (!TryAcquire()) std::this_thread::yield();
    // Old results go first, because ServeOne(true) drops the output of a block when the output
    // ring has no room.
    DiscardStaleOutputs(std::max(expected, firstValid_));
    while (ServeOne(true)) {
    }
    Release();
  }

  DiscardStaleOutputs(std::max(expected, firstValid_));
  bool filled = false;
  // With a hand-off of 3 and a restart at block 40, blocks 40 to 42 expect 37 to 39: they are
  // silent without counting as underruns. Block 43 takes the result of 40.
  if (expected >= firstValid_) {
    const uint64_t r = outRead_.load(std::memory_order_relaxed);
    // The number must match exactly. A newer result at the head stays there for its own block, and
    // a late one is discarded by a later call.
    if (r != outWrite_.load(std::memory_order_acquire) && outSeq_[r % slots_] == expected) {
      const float* data = OutData(r);
      for (unsigned c = 0; c < channels_; ++c)
        std::memcpy(io[c], data + size_t(c) * frames_, frames_ * sizeof(float));
      outRead_.store(r + 1, std::memory_order_release);
      filled = true;
    } else {
      underruns_.fetch_add(1, std::memory_order_relaxed);
    }
  }
  if (!filled)
    for (unsigned c = 0; c < channels_; ++c) std::fill(io[c], io[c] + frames_, 0.0f);
  // Last, once this block's input is in and the outputs it took or dropped
  // have freed their room: a worker that found the output ring full must see
  // the room when it wakes. Also when the input ring was full.
  if (!runInline) Wake();
}

void CodecHandoff::ServePending() {
  while (!TryAcquire()) std::this_thread::yield();
  PushControl();
  while (ServeOne(true)) {
  }
  Release();
}

void CodecHandoff::DiscardStaleOutputs(int64_t before) {
  uint64_t r = outRead_.load(std::memory_order_relaxed);
  const uint64_t w = outWrite_.load(std::memory_order_acquire);
  while (r != w && outSeq_[r % slots_] < before) ++r;
  outRead_.store(r, std::memory_order_release);
}

// The acquire here pairs with the release in Release, so lastServed_ and the job pointers pass
// intact between the worker and a thread serving inline.
bool CodecHandoff::TryAcquire() {
  bool expected = false;
  return consumerBusy_.compare_exchange_strong(expected, true, std::memory_order_acquire,
                                               std::memory_order_relaxed);
}

void CodecHandoff::Release() { consumerBusy_.store(false, std::memory_order_release); }

bool CodecHandoff::ServeOne(bool force) {
  const uint64_t r = inRead_.load(std::memory_order_relaxed);
  if (r == inWrite_.load(std::memory_order_acquire)) return false;
  InSlot& slot = in_[r % slots_];
  const uint64_t ow = outWrite_.load(std::memory_order_relaxed);
  bool wantOut = slot.seq >= 0;
  // With the output ring full, the worker leaves the slot for later. A forced call still runs the
  // job, with a null output, so that its state follows the audio.
  if (wantOut && ow - outRead_.load(std::memory_order_acquire) >= slots_) {
    if (!force) return false;
    wantOut = false;
  }
  if (slot.flags) {
    if (slot.flags & kRestart) lastServed_ = slot.restartSeq - 1;
    void* payload = slot.payload;
    slot.payload = nullptr;
    // Nothing may leave the worker's top (nor a block run inline).
    try {
      control_(slot.flags, slot.arg, payload);
    } catch (...) {
      failedJobs_.fetch_add(1, std::memory_order_relaxed);
    }
  }
  if (slot.seq >= 0) {
    // Blocks missing since the last one served: after 9, block 12 gives a gap of 2, run as silence
    // before it. A gap of 17 exceeds the limit and restarts the job.
    int64_t gap = std::max<int64_t>(slot.seq - lastServed_ - 1, 0);
    if (gap > kMaxGapFill) {
      control_(kRestart, 0, nullptr);
      gap = 0;
    }
    try {
      for (int64_t i = 0; i < gap; ++i) block_(nullptr, nullptr);
    } catch (...) {
      failedJobs_.fetch_add(1, std::memory_order_relaxed);
    }
    const float* data = InData(r);
    for (unsigned c = 0; c < channels_; ++c) jobIn_[c] = const_cast<float*>(data) + size_t(c) * frames_;
    if (wantOut) {
      float* out = OutData(ow);
      for (unsigned c = 0; c < channels_; ++c) jobOut_[c] = out + size_t(c) * frames_;
    }
    try {
      block_(jobIn_.data(), wantOut ? jobOut_.data() : nullptr);
    } catch (...) {
      failedJobs_.fetch_add(1, std::memory_order_relaxed);
      // The silent block is still published under its number, so Process finds it and counts no
      // underrun.
      if (wantOut)
        for (unsigned c = 0; c < channels_; ++c) std::fill(jobOut_[c], jobOut_[c] + frames_, 0.0f);
    }
    if (wantOut) {
      // The number and samples must be in place before the index is stored, since that store makes
      // them visible to Process.
      outSeq_[ow % slots_] = slot.seq;
      outWrite_.store(ow + 1, std::memory_order_release);
    }
    lastServed_ = slot.seq;
  }
  // Stored last: from here on the processing side may overwrite the slot and its samples.
  inRead_.store(r + 1, std::memory_order_release);
  return true;
}

void CodecHandoff::Run() {
  // Posts add up while the worker is busy, so it may wake again to an empty ring; ServeOne then
  // returns false at once.
  while (running_.load(std::memory_order_acquire)) {
    while (sem_wait(&work_) != 0) {
      // Interrupted by a signal: wait again.
    }
    wakeUps_.fetch_add(1, std::memory_order_relaxed);
    if (!running_.load(std::memory_order_acquire)) break;
    // Serve everything there is; a slot that waits for room in the output
    // ring is served after a later block has been taken out (which posts).
    if (!inline_.load(std::memory_order_relaxed) && TryAcquire()) {
      while (ServeOne(false)) {
      }
      Release();
    }
  }
}

// Polls until the input ring is empty and the consumer flag is clear. Without a worker thread it
// does not wait: work still queued gives false immediately.
bool CodecHandoff::WaitIdle(double seconds) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (inRead_.load(std::memory_order_acquire) == inWrite_.load(std::memory_order_acquire) &&
        !consumerBusy_.load(std::memory_order_acquire))
      return true;
    if (!thread_.joinable() || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

}  // namespace DSP
