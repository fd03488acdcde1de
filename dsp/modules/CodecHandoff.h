#pragma once

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace DSP {

// Moves fixed-size blocks of planar audio between the processing thread and a
// worker thread that runs the work that may not run there (calls into codec
// libraries that allocate). Both directions are single-producer,
// single-consumer rings of fixed size, allocated at set-up; the processing
// side only copies samples and touches atomics.
//
// The output of block s is the worker's result for block s - H (H hand-off
// blocks), so the hand-off adds exactly H * frames of latency. A result that
// is not ready in time gives silence and counts an underrun; a block that
// finds the input ring full is lost to the worker, which then runs the job
// on silence in its place to keep the timeline. Control requests travel in
// the same ring, so they reach the worker in order with the audio.
//
// With `runInline` the processing side serves the ring itself (offline
// rendering): same latency, same result, no dependence on timing.
//
// The worker sleeps on a semaphore until the processing side has sent
// something: posting never blocks and never allocates, and a worker whose
// owner sends nothing (bypassed, or the inactive codec) stays asleep.
class CodecHandoff {
 public:
  // Worker-side work: flags and argument of a control request (its payload
  // passes to the job, which owns it from then on).
  typedef std::function<void(uint32_t flags, uint32_t arg, void* payload)> ControlJob;
  // One block: `in` null for a lost block (silence); `out` null when the
  // result is not wanted.
  typedef std::function<void(float* const* in, float* const* out)> BlockJob;
  // Frees a payload that never reached the worker.
  typedef std::function<void(void* payload)> Dispose;

  // Flag sent by Restart; the job resets its state on it.
  static constexpr uint32_t kRestart = 1u << 31;

  CodecHandoff(unsigned channels, unsigned frames, unsigned handoffBlocks, ControlJob control, BlockJob block,
               Dispose dispose);
  ~CodecHandoff();
  CodecHandoff(const CodecHandoff&) = delete;
  CodecHandoff& operator=(const CodecHandoff&) = delete;

  // Hand-off blocks that cover a host block of `maxHostBlock` frames plus one
  // block of the worker's own time.
  static unsigned HandoffBlocksFor(unsigned maxHostBlock, unsigned frames);

  // Set-up side: starts and stops (joins) the worker thread.
  void Start();
  void Stop();
  bool IsRunning() const { return thread_.joinable(); }

  unsigned GetHandoffBlocks() const { return handoff_; }
  unsigned GetLatency() const { return handoff_ * frames_; }
  unsigned GetFrames() const { return frames_; }
  uint64_t GetUnderruns() const { return underruns_.load(std::memory_order_relaxed); }
  uint64_t GetLostBlocks() const { return lost_.load(std::memory_order_relaxed); }
  // How often the worker has woken up since it started.
  uint64_t GetWakeUps() const { return wakeUps_.load(std::memory_order_relaxed); }
  // Jobs that threw (memory the codec could not get): each is dropped, a
  // block's result is silence, and serving goes on.
  uint64_t GetFailedJobs() const { return failedJobs_.load(std::memory_order_relaxed); }

  // ---- Processing side (one thread at a time, under the owner's mutex) ----
  // Sends a control request, in order with the audio; one that finds the
  // ring full waits and goes with the next block. Payloads of requests that
  // wait are kept until sent; false (and the payload not taken) when a
  // waiting request already holds one.
  bool Request(uint32_t flags, uint32_t arg = 0, void* payload = nullptr);
  // Drops what is in flight and restarts the job (kRestart): the next H
  // blocks give silence, then the results of the blocks from here on.
  void Restart();
  // One block of `frames` frames, in place.
  void Process(float* const* io, bool runInline);

  // Set-up side, with no block being processed: serves what was sent so far
  // on the calling thread.
  void ServePending();
  // Set-up side: waits until the worker has served every block and request
  // sent so far; false after `seconds` without that (or with no worker).
  bool WaitIdle(double seconds = 10.0) const;

 private:
  struct InSlot {
    int64_t seq = -1;  // -1: control only
    uint32_t flags = 0;
    uint32_t arg = 0;
    void* payload = nullptr;
    int64_t restartSeq = 0;
  };

  float* InData(uint64_t i) { return inData_.data() + (i % slots_) * blockSamples_; }
  float* OutData(uint64_t i) { return outData_.data() + (i % slots_) * blockSamples_; }
  bool PushControl();
  bool TryAcquire();
  void Release();
  // Consumer side: serves one input slot; false when there is none or when
  // the output ring is full and `force` is off.
  bool ServeOne(bool force);
  void DiscardStaleOutputs(int64_t before);
  void Run();
  // Processing side: tells a sleeping worker that there is something to do.
  void Wake();

  const unsigned channels_;
  const unsigned frames_;
  const unsigned handoff_;
  const unsigned slots_;
  const size_t blockSamples_;
  ControlJob control_;
  BlockJob block_;
  Dispose dispose_;

  // Input ring (processing side writes).
  std::vector<InSlot> in_;
  std::vector<float> inData_;
  std::atomic<uint64_t> inWrite_{0}, inRead_{0};
  // Output ring (consumer writes).
  std::vector<int64_t> outSeq_;
  std::vector<float> outData_;
  std::atomic<uint64_t> outWrite_{0}, outRead_{0};

  // Processing-side state.
  int64_t nextSeq_ = 0;
  int64_t firstValid_ = 0;
  InSlot waiting_;
  bool hasWaiting_ = false;
  std::vector<float*> inPtrs_, outPtrs_;

  // Consumer-side state (worker or inline serving).
  int64_t lastServed_ = -1;
  std::vector<float*> jobIn_, jobOut_;

  std::atomic<bool> consumerBusy_{false};
  std::atomic<bool> inline_{false};
  std::atomic<bool> running_{false};
  std::atomic<uint64_t> underruns_{0}, lost_{0}, wakeUps_{0};
  std::atomic<uint64_t> failedJobs_{0};
  sem_t work_;
  std::thread thread_;
};

}  // namespace DSP
