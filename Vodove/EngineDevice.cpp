// Starting and stopping the engine on a device, the offline render (bounce)
// and the output log.

#include <algorithm>
#include <cmath>

#include "TsAudio/Audio/Decode/Vodove/Decoders.h"
#include "Vodove/Clip.h"
#include "Vodove/DiskReader.h"
#include "Vodove/DiskThread.h"
#include "Vodove/DiskWriter.h"
#include "Vodove/EditList.h"
#include "Vodove/Engine.h"
#include "Vodove/EngineCommands.h"
#include "Vodove/OutputLog.h"
#include "app-frame/AppLog.h"
#include "dsp/blocks/PerformanceMonitor.h"
#include "Vodove/EngineLinks.h"
#include "Vodove/Hosting/ElementHostImpl.h"
#include "Vodove/Hosting/Plugin.h"
#include "dsp/blocks/ResamplerEngine.h"

namespace Vodove {

namespace {

// The cast keeps the low 32 bits, so a negative result such as -1 goes in as 0xffffffff and not as
// a signed number.
String Hex(long long code) { return String("[0x%1]").Arg(static_cast<unsigned>(code), 16); }

// Waits until processing can be held off. A host of our own type has its own lock, and any other
// host is locked through its mutex if it has one. A null host fails the cast and then the test, so
// nothing is locked.
void BeginProcessingBlocking(DSP::ElementHost* host) {
  if (auto* impl = dynamic_cast<ElementHostImpl*>(host)) return impl->lockProcessing();
  if (host && host->GetProcessingMutex()) host->GetProcessingMutex()->Lock();
}

// Tests the host in the same order as BeginProcessingBlocking(), so the same host pointer releases
// the lock that was taken. Each call must pair with one earlier begin.
void EndProcessingBlocking(DSP::ElementHost* host) {
  if (auto* impl = dynamic_cast<ElementHostImpl*>(host)) return impl->unlockProcessing();
  if (host && host->GetProcessingMutex()) host->GetProcessingMutex()->Unlock();
}

}  // namespace

// Rebuilds the converter and the buffers whose size depends on it. Idle() calls this with major_
// already held, so major_ must allow the same thread to lock it again. Set deviceSampleRate_ and
// deviceBufferSize_ first, because both are read here.
void Engine::SetUpConverter() {
  Atomic::ScopedLock lock(major_);
  // release() hands the old converter to Destroy(), so the holder's own deleter does not run on it
  // as well.
  if (converter_) TsResampler::ResamplerEngine::Destroy(converter_.release());
  const unsigned d = deviceBufferSize_;
  // Rates are compared as whole numbers, so 44100.2 against 44100 needs no converter. An unset
  // rate becomes 0 and also leaves the converter out.
  const long engineRate = std::lround(sampleRate_.value_or(0.0f));
  const long deviceRate = std::lround(deviceSampleRate_.value_or(0.0f));
  if (engineRate > 0 && deviceRate > 0 && engineRate != deviceRate && d > 0) {
    TsResampler::FilterParams params = TsResampler::GetDefaultFilterParams();
    if (fastResampling_) params.zeroCrossings = 5;
    TsResampler::ResamplerEngine* made = nullptr;
    TsResampler::ResamplerEngine::Create(0, &made, unsigned(engineRate), unsigned(deviceRate), numOutputs_,
                                         TsResampler::FixedOutput, d, params);
    converter_.reset(made);
  }
  // The converter delays what the device plays: a block is heard that much
  // after the time the device gives for it.
  converterDelayMs_ = converter_ && deviceRate > 0
                          ? unsigned(std::lround(1000.0 * double(converter_->GetLatency()) / double(deviceRate)))
                          : 0u;
  // The device side needs d frames per block. With a converter the mix runs at the engine's rate
  // and needs a different number of frames, so its buffers take the converter's maximum count.
  deviceOut_.Resize(maxChannels_, d);
  SetUpMixBuffers(converter_ ? converter_->GetMaxCount() : d);
}

// Opens in the order device, MIDI ports, disk thread, and only then starts the device. runLock_ is
// held throughout, so Stop() waits and Idle() skips its round.
bool Engine::Start(String& error) {
  Atomic::ScopedLock run(runLock_);
  // state_ is 0 when stopped, 1 when started and 2 after RequestStop(). State 2 is refused too,
  // since Stop() still has to close everything.
  if (state_.load() != 0) {
    error = "Not stopped";
    return false;
  }
  if (bouncing_) {
    error = "Bounce in progress";
    return false;
  }
  {
    Atomic::ScopedLock lock(major_);
    if (uiPipe_) uiPipe_->ConsumerAlive();
    if (diskPipe_) diskPipe_->ConsumerAlive();
  }
  DriverBridge::Device* device = pool_ ? pool_->GetDevice() : nullptr;
  if (device) {
    // A rate already set on the engine wins, then the one the device reports, then 44100.
    float rate = 44100.0f;
    if (sampleRate_.valid())
      rate = sampleRate_.get();
    else if (device->GetReportedSampleRate().valid())
      rate = device->GetReportedSampleRate().get();
    // Kept as the engine's rate even if the device opens at another one. SetUpConverter() then
    // bridges the two.
    sampleRate_ = rate;
    checked_value<float> fb1, fb2;
    // The fallbacks never repeat the requested rate. A request for 48000 falls back to 96000, then
    // 44100; one for 22050 to 44100, then 96000; one for 44100 has 96000 alone.
    if (rate == 44100.0f) {
      fb1 = 96000.0f;
    } else if (rate == 96000.0f) {
      fb1 = 44100.0f;
    } else if (rate > 44100.0f) {
      fb1 = 96000.0f;
      fb2 = 44100.0f;
    } else {
      fb1 = 44100.0f;
      fb2 = 96000.0f;
    }
    String deviceError;
    const std::vector<uint32_t> outputs = outputDisabled_ ? std::vector<uint32_t>() : outputMap_;
    const int32_t result = device->Open(&Engine::DeviceCallback, this, rate, fb1, fb2, inputMap_, outputs,
                                        bufferSize_, secondSize_, secondSize_, deviceError);
    deviceResult_ = int(result);
    // Returns without undo because no MIDI port or disk thread has been opened by this start yet.
    if (!DriverBridge::IsOpenSuccess(result)) {
      error = deviceError.IsEmpty() ? Hex(result) : String("%1 %2").Arg(deviceError).Arg(Hex(result));
      return false;
    }
    deviceSampleRate_ = device->GetSampleRate();
    monitor_->SetSampleRate(deviceSampleRate_);
    deviceBufferSize_ = device->GetBufferSize();
    SetUpConverter();
  } else if (!mixBuffersExist_) {
    // Without a device there is no block size to follow, so the configured size or 512 is used,
    // and only if no mix buffers exist yet.
    SetUpMixBuffers(bufferSize_.value_or(512));
  }
  // A failure from here on closes what this start opened.
  std::vector<uint32_t> openedIn, openedOut;
  // Closes just the ports listed by this start, so those that were open before stay open. The
  // lists are captured by reference and are read as they stand at the time of failure. The disk
  // thread is stopped before its object is destroyed.
  auto undo = [&] {
    for (uint32_t i : openedIn) pool_->SetMIDIInputOpen(i, false);
    for (uint32_t i : openedOut) pool_->SetMIDIOutputOpen(i, false);
    if (diskThread_) {
      links::StopDiskThread(diskThread_.get());
      diskThread_.reset();
    }
    if (device) {
      if (device->GetState() == DriverBridge::DeviceState::Running ||
          device->GetState() == DriverBridge::DeviceState::Stopping)
        device->Stop();
      device->Close();
    }
  };
  if (pool_) {
    for (uint32_t i = 0; i < pool_->GetNumMIDIInputs(); ++i) {
      if (pool_->IsMIDIInputOpen(i)) continue;
      if (!pool_->SetMIDIInputOpen(i, true)) {
        error = String("Can't open MIDI input device %1").Arg(i);
        undo();
        return false;
      }
      openedIn.push_back(i);
    }
    for (uint32_t i = 0; i < pool_->GetNumMIDIOutputs(); ++i) {
      if (pool_->IsMIDIOutputOpen(i)) continue;
      if (!pool_->SetMIDIOutputOpen(i, true)) {
        error = String("Can't open MIDI output device %1").Arg(i);
        undo();
        return false;
      }
      openedOut.push_back(i);
    }
  }
  if (diskReader_ || diskWriter_) {
    // The old thread object goes first, so it does not exist alongside a new one serving the same
    // reader and writer.
    diskThread_.reset();
    diskThread_ = links::StartDiskThread(diskReader_.get(), diskWriter_.get());
  }
  // With no device nothing calls back for audio, but the engine still counts as started.
  if (!device) {
    state_ = 1;
    return true;
  }
  // Set before the device starts, because the callback may run from then on and must already find
  // the flag.
  if (playing_.load()) waitingForDisk_ = true;
  const uint32_t started = device->Start();
  if (started == 0) {
    state_ = 1;
    return true;
  }
  error = Hex(started);
  undo();
  return false;
}

// Asks the device to stop but closes nothing. Ports, disk thread and queued commands are left for
// Stop(), which accepts state 2.
void Engine::RequestStop() {
  if (state_.load() != 1) return;
  if (DriverBridge::Device* device = pool_ ? pool_->GetDevice() : nullptr) device->RequestStop();
  state_ = 2;
}

// The order matters: the device goes first so that the callback no longer needs what follows, then
// the MIDI ports, then the disk thread. Draining comes after that, since it is meant for a reader
// without a thread.
void Engine::Stop() {
  Atomic::ScopedLock run(runLock_);
  if (state_.load() == 0) return;
  playing_ = false;
  waitingForDisk_ = false;
  waitingForRealtime_ = false;
  if (DriverBridge::Device* device = pool_ ? pool_->GetDevice() : nullptr) {
    const DriverBridge::DeviceState s = device->GetState();
    if (s == DriverBridge::DeviceState::Running || s == DriverBridge::DeviceState::Stopping) device->Stop();
    device->Close();
  }
  if (pool_) {
    // Unlike the undo in Start(), this closes every port in the pool, whoever opened it.
    for (uint32_t i = 0; i < pool_->GetNumMIDIInputs(); ++i) pool_->SetMIDIInputOpen(i, false);
    for (uint32_t i = 0; i < pool_->GetNumMIDIOutputs(); ++i) pool_->SetMIDIOutputOpen(i, false);
  }
  if (diskThread_) {
    links::StopDiskThread(diskThread_.get());
    diskThread_.reset();
  }
  // What the UI queued for the disk thread runs now, and what it queues
  // while the engine is stopped runs at its next poll, not after the
  // pipe's watchdog time.
  links::DrainDiskReader(diskReader_.get());
  {
    Atomic::ScopedLock lock(major_);
    // Drained under major_, which these calls expect to be held already.
    if (uiPipe_) uiPipe_->DrainLocked();
    if (diskPipe_) diskPipe_->DrainLocked();
    ResetBandLimit();
  }
  if (auto* impl = dynamic_cast<ElementHostImpl*>(elementHost_.get())) impl->stopProcessing();
  state_ = 0;
}

void Engine::Idle() {
  // A worker adding a clip may be stopping the engine: next round.
  Atomic::ScopedTryLock run(runLock_);
  if (!run.IsLocked()) return;
  // The engine's pipe is pumped here only while no disk thread exists to do it.
  links::PumpDiskReader(diskReader_.get(), diskThread_ != nullptr);
  DriverBridge::Device* device = pool_ ? pool_->GetDevice() : nullptr;
  if (device) {
    device->Poll();
    // Only an open device has a rate and a buffer size to follow.
    if (device->GetState() != DriverBridge::DeviceState::Closed) {
      const checked_value<float> nominal = device->GetDeviceSampleRate();
      const bool running = device->GetState() == DriverBridge::DeviceState::Running;
      // A changed rate counts in any open state, a changed buffer size only while the device runs.
      // Going from 48000 to 44100 rebuilds the converter even if the size stays at 512.
      if (nominal.valid() && (!deviceSampleRate_.valid() || nominal.get() != deviceSampleRate_.get() ||
                              (running && device->GetBufferSize() != deviceBufferSize_))) {
        // Size, rate and converter change under one lock, so other holders of major_ never see a
        // new rate beside the old converter.
        Atomic::ScopedLock lock(major_);
        deviceBufferSize_ = device->GetBufferSize();
        deviceSampleRate_ = nominal;
        monitor_->SetSampleRate(deviceSampleRate_);
        SetUpConverter();
      }
    }
  }
  // The exchange comes first, so the request is consumed even when the log is off. Turning the log
  // on later calls ReplaceLog() anyway.
  if (logNeedsReopen_.exchange(false) && logOn_.load()) ReplaceLog();
  // A rate change leaves the loaded test sample silent until it is
  // prepared here, off the audio thread.
  links::ServiceTone(testTone_.get());
}

// ---------------------------------------------------------------- output log

void Engine::CloseLog() {
  // Writes what the audio side queued and finishes the file.
  logWriter_.reset();
}

// UI side. Only the swaps take the Major lock: finishing the old file (its
// thread joined, its ring drained) and making the new one happen without it,
// so the audio thread goes on playing meanwhile.
void Engine::ReplaceLog() {
  std::unique_ptr<OutputLogWriter> old;
  bool on = false;
  String path;
  Encode::WAV::Encoder::Settings settings;
  {
    Atomic::ScopedLock lock(major_);
    // From here on the audio side finds no writer, so the old one can be finished without the
    // lock.
    old = std::move(logWriter_);
    on = logOn_.load();
    path = logPath_;
    settings.channels = numOutputs_;
    settings.bytesPerSample = 2;
    settings.sampleRate = unsigned(std::lround(sampleRate_.value_or(44100.0f)));
    // The audio side writes at most a block this long.
    settings.maxBlockFrames = std::max({deviceBufferSize_, mixBlockSize_, 4096u});
  }
  // The old file is finished before the new one is made. A reopen can use the same path, and two
  // writers must not have it open together.
  old.reset();
  if (!on || path.IsEmpty()) return;
  bool ok = false;
  auto encoder = std::make_unique<Encode::WAV::Encoder>(settings, path, ok);
  if (!ok) {
    // A log that cannot be written switches itself off.
    AppLog::writef("output log", "%s cannot be written: the output log is off", path.CStr());
    Atomic::ScopedLock lock(major_);
    // The lock was free while the file was being made. If another path was set meanwhile, this
    // failure says nothing about it and the log stays on.
    if (logPath_ == path) logOn_ = false;
    return;
  }
  // Room for two seconds of output, and for several of the longest blocks.
  const size_t ringFrames =
      std::max<size_t>(size_t(settings.sampleRate) * 2, size_t(settings.maxBlockFrames) * 8);
  // At 44100 Hz with blocks up to 4096 frames the ring holds max(88200, 32768) = 88200 frames.
  // Blocks of 16384 would raise that to 131072.
  auto fresh = std::make_unique<OutputLogWriter>(std::move(encoder), settings.channels, ringFrames, path.StdString());
  Atomic::ScopedLock lock(major_);
  // The request changed while the file was being made, so the new writer is dropped. It was
  // declared before the lock and is therefore destroyed after the lock is released.
  if (!logOn_.load() || logPath_ != path) return;
  logChannels_ = settings.channels;
  logRate_ = settings.sampleRate;
  logWriter_ = std::move(fresh);
}

// The log's file is opened and closed on the UI side (OnPost), so the audio
// thread only writes.
bool LogCommand::Execute() { return false; }

void Engine::SetOutputLog(const String& path, bool on) {
  // Repeating the current setting must not restart the file. After a failed open logOn_ is false,
  // so asking for the same path again does try again.
  if (on == logOn_.load() && path == logPath_) return;
  {
    Atomic::ScopedLock lock(major_);
    logOn_ = on;
    logPath_ = path;
  }
  ReplaceLog();
}

void LogCommand::OnPost() { engine().SetOutputLog(path, on); }

// ---------------------------------------------------------------- bounce

bool Engine::BeginBounce(unsigned blockSize, unsigned long long start) {
  StopIfRunning();
  {
    // The clip commands the UI queued for the disk thread (a new track's
    // move to its own engine track) reach the engine before the bounce
    // reads which clips each track holds.
    Atomic::ScopedLock run(runLock_);
    links::DrainDiskReader(diskReader_.get());
  }
  {
    Atomic::ScopedLock lock(major_);
    if (uiPipe_) uiPipe_->ConsumerAlive();
    if (diskPipe_) diskPipe_->ConsumerAlive();
  }
  Atomic::ScopedLock lock(major_);
  BeginProcessingBlocking(elementHost_.get());
  // Declared after the lock and so destroyed before it: processing resumes first, then major_ is
  // freed, on failing returns as well.
  struct End {
    DSP::ElementHost* h;
    ~End() { EndProcessingBlocking(h); }
  } end{elementHost_.get()};
  bounceOut_.Resize(numOutputs_, blockSize);
  bounceTrack_.Resize(std::max(numOutputs_, maxChannels_), blockSize);
  bounceClip_.Resize(maxChannels_, blockSize);
  // Holds interleaved samples: 512 frames for 2 channels take 1024 floats.
  bounceRead_.assign(size_t(blockSize) * maxChannels_, 0.0f);
  if (!mixBuffersExist_ || mixBlockSize_ < blockSize) SetUpMixBuffers(blockSize);
  bounceMap_.clear();
  for (const Track& t : tracks_) {
    for (unsigned si : t.clips) {
      // A slot index out of range refuses the whole bounce. RenderBounce() indexes slots_ without
      // testing again and relies on this.
      if (si >= slots_.size()) return false;
      const ClipSlot& s = slots_[si];
      if (!s.active) continue;
      std::shared_ptr<Clip> clip;
      std::shared_ptr<EditListReader> reader;
      if (!links::MakeBounceReader(diskReader_.get(), s.clipId, clip, reader)) {
        bounceMap_.clear();
        return false;
      }
      // The map shares ownership of the clip and its reader, so both last until EndBounce() clears
      // it.
      bounceMap_[s.clipId] = {clip, reader};
    }
  }
  // Reset here and again in EndBounce(), so that neither live playback nor the render starts with
  // the other's leftovers.
  ForEachPlugin([](Plugin& p) { p.reset(); });
  position_ = start;
  SendTransport(false, start);
  // Set only once everything has succeeded. While it is true Start() refuses, and after a failed
  // begin EndBounce() returns at once.
  bouncing_ = true;
  if (auto* impl = dynamic_cast<ElementHostImpl*>(elementHost_.get())) impl->SetOfflineMode(true);
  return true;
}

// Renders the next frames and moves position_ on. A call may ask for less than the block size
// given to BeginBounce(): after 512, a last block of 100 is accepted and 513 is refused. out needs
// numOutputs_ channels. A false result can leave out partly filled, with position_ unchanged.
bool Engine::RenderBounce(unsigned frames, float* const* out) {
  if (!bouncing_ || bounceOut_.ch.size() != numOutputs_ || bounceOut_.frames < frames || frames == 0 || !out)
    return false;
  Atomic::ScopedLock lock(major_);
  BeginProcessingBlocking(elementHost_.get());
  struct End {
    DSP::ElementHost* h;
    Atomic::ThreadMarker& m;
    ~End() {
      m.active.store(false);
      EndProcessingBlocking(h);
    }
  } end{elementHost_.get(), audioThread_};
  // The thread id is stored before the flag, so whoever sees the marker active does not read an
  // earlier id.
  audioThread_.thread.store(pthread_self());
  audioThread_.active.store(true);
  const unsigned long long pos = position_;
  SendTransport(true, pos);
  PublishTransport();
  auxMix_.Clear(static_cast<unsigned>(auxMix_.ch.size()), frames);
  bounceOut_.Clear(numOutputs_, frames);
  for (unsigned c = 0; c < numOutputs_; ++c) std::fill(out[c], out[c] + frames, 0.0f);
  for (Track& t : tracks_) {
    if (t.silenced) continue;
    // This path mixes stereo tracks to a stereo output and refuses other layouts.
    if (t.channels != 2 || numOutputs_ != 2) return false;
    bounceTrack_.Clear(2, frames);
    float* const* tb = bounceTrack_.ch.data();
    for (unsigned si : t.clips) {
      ClipSlot& s = slots_[si];
      if (!s.active) continue;
      // The last sample is start + length - 1, which is why length must be above 0. A clip at 1000
      // with length 500 ends at 1499 and does not overlap a block at 1500.
      const bool overlaps = s.length > 0 && s.start < pos + frames && s.start + s.length - 1 >= pos;
      // An armed clip outside the block still goes through the reader and channel checks below,
      // and can fail the render, before it is skipped.
      if (!overlaps && !s.recordArmed) continue;
      auto it = bounceMap_.find(s.clipId);
      if (it == bounceMap_.end() || !it->second.second) return false;
      if (s.clipChannels > numOutputs_) return false;
      if (!overlaps) continue;
      // gap is where the clip begins in the block, offset where the block begins in the clip; at
      // least one is 0. With pos 1000 and 512 frames, a clip at 1200 of length 100 gives gap 200,
      // offset 0 and count min(100, 312) = 100. A clip at 600 of length 500 gives gap 0, offset
      // 400 and count 100.
      const unsigned long long gap = s.start > pos ? s.start - pos : 0;
      const unsigned long long offset = pos > s.start ? pos - s.start : 0;
      const unsigned count = unsigned(std::min<unsigned long long>(s.length - offset, frames - gap));
      const unsigned cc = s.clipChannels;
      // A clip without channels or with an incomplete read stays silent for this block, whereas a
      // missing reader above fails the render.
      if (cc == 0 || !links::ReadBounce(*it->second.first, *it->second.second, offset, count, bounceRead_.data()))
        continue;
      for (unsigned i = 0; i < count; ++i) {
        const float* f = bounceRead_.data() + size_t(i) * cc;
        tb[0][gap + i] += f[0];
        // A mono clip goes to both sides, and channels beyond the second are not mixed.
        tb[1][gap + i] += cc > 1 ? f[1] : f[0];
      }
    }
    // Works in place on the track's own buffer, so it has to run after the clips are summed and
    // before the track joins the output.
    TrackProcessing(t, tb, 2, frames, true);
    for (unsigned c = 0; c < 2; ++c)
      for (unsigned i = 0; i < frames; ++i) out[c][i] += tb[c][i];
  }
  // This chain runs before the aux bus is added, so it hears the tracks alone. The chain at
  // insertPoints_[0] comes last and hears both.
  InsertChain(insertPoints_[1], out, numOutputs_, frames, true, true);
  if (auxOn_) {
    if (auxMix_.ch.size() < maxChannels_ || auxMix_.frames < frames) return false;
    InsertChain(insertPoints_[3], auxMix_.ch.data(), numOutputs_, frames, true);
    BusMix(auxMix_.ch.data(), numOutputs_, out, numOutputs_, frames, auxGain_, true);
  }
  InsertChain(insertPoints_[0], out, numOutputs_, frames, true);
  // Advanced only on success, so the next call continues exactly where this block ended.
  position_ = pos + frames;
  return true;
}

// Emptying bounceOut_ and clearing bouncing_ each make RenderBounce() refuse until the next
// successful BeginBounce(), provided there are outputs.
void Engine::EndBounce() {
  if (!bouncing_) return;
  if (auto* impl = dynamic_cast<ElementHostImpl*>(elementHost_.get())) impl->stopProcessing();
  ForEachPlugin([](Plugin& p) { p.reset(); });
  bounceMap_.clear();
  bounceOut_.Resize(0, 0);
  bounceTrack_.Resize(0, 0);
  bouncing_ = false;
}

}  // namespace Vodove
