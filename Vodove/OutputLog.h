#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Vodove {

namespace Encode {
namespace WAV {
class Encoder;
}
}  // namespace Encode

// The engine's output log on a thread of its own: the audio thread copies
// each block of device outputs into a ring sized up front, without waiting,
// allocating or touching the file, and the writer thread empties the ring
// into the WAV encoder. Closing writes what is queued and finishes the file.
// A failed write and dropped blocks are told in the application's log, by
// the writer thread and on closing, under the file's name.
class OutputLogWriter {
 public:
  // Takes an open encoder of `channels` channels; the ring holds
  // `ringFrames` frames. Starts the writer thread.
  OutputLogWriter(std::unique_ptr<Encode::WAV::Encoder> encoder, unsigned channels, size_t ringFrames,
                  std::string name = std::string());
  // Stops the thread, writes the rest and finishes the file. Waits for the
  // file: never while the audio thread may need a lock the caller holds.
  ~OutputLogWriter();
  OutputLogWriter(const OutputLogWriter&) = delete;
  OutputLogWriter& operator=(const OutputLogWriter&) = delete;

  // Audio thread: interleaves `frames` frames of the planar outputs (a null
  // channel is silence) into the ring. A block the ring has no room for is
  // dropped whole and counted.
  void Push(const float* const* outputs, unsigned frames) noexcept;

  unsigned GetChannels() const { return channels_; }
  // Blocks dropped because the writer fell behind.
  unsigned GetDropCount() const { return drops_.load(std::memory_order_relaxed); }
  // Frames the encoder took so far.
  size_t GetFramesWritten() const { return written_.load(std::memory_order_relaxed); }
  // Whether a write to the file failed.
  bool HasFailed() const { return failed_.load(std::memory_order_relaxed); }

 private:
  void Run() noexcept;
  void Drain();
  // Writer thread and closing: tells the log of a failure (once) and of
  // blocks dropped since the last report.
  void Report();

  std::unique_ptr<Encode::WAV::Encoder> encoder_;
  const unsigned channels_;
  std::vector<float> ring_;  // a whole number of frames
  // Samples pushed and samples written, counted from the start; the ring
  // index is the count modulo the ring size.
  std::atomic<size_t> pushed_{0};
  std::atomic<size_t> taken_{0};
  std::atomic<unsigned> drops_{0};
  std::atomic<size_t> written_{0};
  std::atomic<bool> failed_{false};
  std::atomic<bool> stop_{false};
  const std::string name_;
  bool failureTold_ = false;
  unsigned dropsTold_ = 0;
  std::thread thread_;
};

}  // namespace Vodove
