// The audio side of the engine: the device callback and the block render.
// Nothing here allocates, frees or waits; every buffer is sized on the UI
// thread beforehand.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TsBase/Util/Clock.h"
#include "TsBase/Util/DenormalGuard.h"
#include "TsAudio/Audio/Decode/Vodove/Decoders.h"
#include "Vodove/Clip.h"
#include "Vodove/DiskWriter.h"
#include "Vodove/Engine.h"
#include "Vodove/OutputLog.h"
#include "dsp/blocks/PerformanceMonitor.h"
#include "Vodove/EngineLinks.h"
#include "Vodove/Hosting/ElementHostImpl.h"
#include "Vodove/Hosting/Plugin.h"
#include "dsp/blocks/ResamplerEngine.h"

namespace Vodove {

namespace {

// Renders audio for the device callback, which tries the engine lock and the host's processing
// lock and plays silence rather than wait for either. With both held it drains the queued
// commands, renders one block, directly or through a rate converter, limits it to full scale and
// writes a history entry. A block is a test tone, a scrub or timeline playback; the last two read
// clip rings into a shared track buffer, run inserts, send and mute automation on it, and add it
// to the output mix. Recording walks the same runs of the timeline first. In playback the position
// moves on only after the inserts have used it.
bool TryBeginProcessing(DSP::ElementHost* host) {
  if (!host) return true;
  if (auto* impl = dynamic_cast<ElementHostImpl*>(host)) return impl->tryLockProcessing();
  Atomic::CriticalSection* m = host->GetProcessingMutex();
  return !m || m->TryLock();
}

// Takes the same three ways as the try above, so it must get the same host, and only after that
// try succeeded.
void EndProcessing(DSP::ElementHost* host) {
  if (!host) return;
  if (auto* impl = dynamic_cast<ElementHostImpl*>(host)) return impl->unlockProcessing();
  if (Atomic::CriticalSection* m = host->GetProcessingMutex()) m->Unlock();
}

struct AudioThreadScope {
  explicit AudioThreadScope(Atomic::ThreadMarker& m) : marker(m) {
    // The thread is stored before the flag, so whoever sees the flag set also finds this thread;
    // on exit only the flag is cleared.
    marker.thread.store(pthread_self());
    marker.active.store(true);
  }
  ~AudioThreadScope() { marker.active.store(false); }
  Atomic::ThreadMarker& marker;
};

// The timeline a block walks: the loop region [L0, L1] and punch region
// [punch0, punch1], each in force only when its end is not before its start.
struct Timeline {
  unsigned long long L0, L1;
  bool loopValid;
  // Points at the engine's two punch bounds instead of copying them, so a timeline must not
  // outlive them.
  const unsigned long long* punch;
  bool punchValid;

  // The start of the run at position P: one past the loop end is the loop start.
  unsigned long long Start(unsigned long long P) const { return (loopValid && P == L1 + 1) ? L0 : P; }
  // The length of the run from u, at most `left` frames, that no loop end or
  // punch boundary cuts; at least 1.
  unsigned long long Run(unsigned long long u, unsigned long long left) const {
    // With a loop of 100-199, u = 180 and 64 frames left, the run is 20 frames long.
    unsigned long long h = left;
    if (loopValid && u <= L1) h = std::min(h, L1 - u + 1);
    if (punchValid) {
      // Before the punch region the run stops just short of it, inside it at its last frame; each
      // run thus lies wholly inside or wholly outside.
      if (u < punch[0]) h = std::min(h, punch[0] - u);
      if (u <= punch[1]) h = std::min(h, punch[1] - u + 1);
    }
    // Callers step forward by this length, so a zero would keep their loops from ending.
    return h == 0 ? 1 : h;
  }
  // The position after the run of h frames from u.
  unsigned long long After(unsigned long long u, unsigned long long h) const {
    // Only a run that starts on the loop's last frame wraps here. A longer one, 180 plus 20 in a
    // loop of 100-199, gives 200, which Start then turns into 100.
    return (loopValid && u == L1) ? L0 : u + h;
  }
};

}  // namespace

void Engine::DeviceCallback(void* context, unsigned frames, const float* const* inputs, float* const* outputs,
                            unsigned timeMs, bool addElapsed) {
  // Nothing may leave a callback of a C-style device.
  try {
    static_cast<Engine*>(context)->Callback(frames, inputs, outputs, timeMs, addElapsed);
  } catch (...) {
  }
}

// Leaving early for a lock that is taken or for too large a block gives silence, writes no history
// entry and leaves the position where it was, unless a drained command moved it.
void Engine::Callback(unsigned frames, const float* const* inputs, float* const* outputs, unsigned timeMs,
                      bool addElapsed) {
  // The monitor's block spans the whole callback, every way out included.
  struct MonitoredBlock {
    DSP::PerformanceMonitor* monitor;
    ~MonitoredBlock() {
      if (monitor) monitor->EndBlock();
    }
  } monitored{monitor_.get()};
  if (monitored.monitor) monitored.monitor->BeginBlock(frames);
  Util::DenormalGuard denormals;
  if (frames == 0) return;
  const uint64_t began = Util::GetTimeMs();
  auto silence = [&] {
    if (!outputs || outputDisabled_) return;
    for (unsigned c = 0; c < numOutputs_; ++c)
      if (outputs[c]) std::fill(outputs[c], outputs[c] + frames, 0.0f);
  };
  // Only tried, since waiting for a thread that holds the lock would stall the device.
  Atomic::ScopedTryLock major(major_);
  if (!major.IsLocked()) return silence();
  AudioThreadScope scope(audioThread_);
  if (!TryBeginProcessing(elementHost_.get())) return silence();
  // Made only once the try has succeeded, so a failed one is not unlocked. Declared last, it
  // releases the host before the engine lock goes.
  struct EndScope {
    DSP::ElementHost* h;
    ~EndScope() { EndProcessing(h); }
  } endScope{elementHost_.get()};

  // Runs under both locks and before the play state is read, so queued commands already count for
  // this block.
  DrainPipes();

  BlockResult result;
  // Read before the render, which may stop playback at the stop sample; the entry's `stopped`
  // compares the two states.
  const bool wasPlaying = playing_.load();
  const unsigned long long startPosition = position_;
  float* const* rendered = nullptr;
  unsigned renderedFrames = frames;
  if (converter_) {
    // The converter names how many engine frames it needs for this callback. That count, not the
    // device's, must fit the mix buffers and goes into the history. Device inputs are not passed
    // on this path.
    const unsigned need = converter_->GetCount(0);
    if (need > mixBlockSize_) {
      overruns_.fetch_add(1, std::memory_order_relaxed);
      return silence();
    }
    RenderBlock(need, nullptr, result);
    renderedFrames = need;
    converter_->ProcessFloat(outputMix_.ch.data(), deviceOut_.ch.data());
    rendered = deviceOut_.ch.data();
  } else {
    if (frames > mixBlockSize_) {
      overruns_.fetch_add(1, std::memory_order_relaxed);
      return silence();
    }
    RenderBlock(frames, numInputs_ ? inputs : nullptr, result);
    rendered = outputMix_.ch.data();
  }
  if (!outputDisabled_ && outputs) {
    for (unsigned c = 0; c < numOutputs_; ++c) {
      if (!outputs[c]) continue;
      // The clip to full scale; NaN, which compares false both ways, is silence.
      for (unsigned i = 0; i < frames; ++i) {
        const float x = rendered[c][i];
        outputs[c][i] = x == x ? std::max(-1.0f, std::min(1.0f, x)) : 0.0f;
      }
    }
  }
  if (logOn_.load() && logWriter_ && !outputDisabled_ && outputs) {
    // The log is reopened on the UI side when the format changed (Idle);
    // its writer thread does the file work.
    const unsigned rate = static_cast<unsigned>(std::lround(sampleRate_.value_or(0.0f)));
    if (logChannels_ == numOutputs_ && logRate_ == rate && logWriter_->GetChannels() == numOutputs_)
      logWriter_->Push(outputs, frames);
    else
      logNeedsReopen_.store(true);
  }
  if (!testToneActiveThisBlock_) {
    PlayHeadHistoryEntry entry;
    entry.frames = renderedFrames;
    entry.timeStamp = timeMs + (addElapsed ? uint32_t(Util::GetTimeMs() - began) : 0u) + converterDelayMs_;
    // The loop bounds are filled in only for a block that wrapped or one in which neither playback
    // nor scrubbing ran.
    if (result.looped || !renderRan_) {
      entry.loopStart = loop_[0];
      entry.loopEnd = loop_[1];
    }
    entry.stopSample = stopSample_.get();
    entry.stopSampleValid = stopSample_.valid();
    entry.playing = wasPlaying;
    entry.reverse = result.reverse;
    entry.startPosition = startPosition;
    // By now the transport has been stopped, so the end is the stop sample itself and not whatever
    // position_ holds afterwards.
    entry.endPosition = result.stoppedAtStop ? stopSample_.get() : position_.load();
    entry.clipFrames = result.framesRendered;
    entry.stopped = wasPlaying && !playing_.load();
    entry.waitingForRealtime = waitingForRealtime_;
    // Events beyond the entry's fixed room are left out of the history.
    const size_t n = std::min<size_t>(events_.size(), PlayHeadHistoryEntry::kMaxEvents);
    for (size_t i = 0; i < n; ++i) entry.events[i] = events_[i];
    history_.Write(entry);
  }
}

// Equal counts map one to one and a mono source goes to each destination channel. A mono
// destination takes the average, so 0.6 and 0.2 at gain 1 give 0.4. Other pairs share their common
// channels only.
void Engine::BusMix(const float* const* src, unsigned s, float* const* dst, unsigned t, unsigned n, float g,
                    bool add) {
  if (s == 0 || t == 0 || s > maxChannels_ || t > maxChannels_) return;
  if (s == t) {
    for (unsigned c = 0; c < s; ++c)
      for (unsigned i = 0; i < n; ++i) {
        const float v = g == 1.0f ? src[c][i] : src[c][i] * g;
        dst[c][i] = add ? dst[c][i] + v : v;
      }
  } else if (s == 1) {
    for (unsigned c = 0; c < t; ++c)
      for (unsigned i = 0; i < n; ++i) {
        const float v = src[0][i] * g;
        dst[c][i] = add ? dst[c][i] + v : v;
      }
  } else if (t == 1) {
    // The loop below accumulates source by source, so the old content has to go first unless it is
    // being added to.
    if (!add) std::fill(dst[0], dst[0] + n, 0.0f);
    const float k = g / float(s);
    for (unsigned c = 0; c < s; ++c)
      for (unsigned i = 0; i < n; ++i) dst[0][i] += src[c][i] * k;
  } else {
    const unsigned m = std::min(s, t);
    for (unsigned c = 0; c < m; ++c)
      for (unsigned i = 0; i < n; ++i) {
        const float v = src[c][i] * g;
        dst[c][i] = add ? dst[c][i] + v : v;
      }
  }
}

// A mono track goes at full level to the first two outputs only; others map by index, and channels
// beyond the outputs are dropped.
void Engine::AddTrackToOutput(const Track& track, const float* const* buffers, float* const* out, unsigned n) {
  // The restrict qualifiers promise that output and track buffers do not overlap.
  auto add = [n](float* __restrict o, const float* __restrict b) {
    for (unsigned i = 0; i < n; ++i) o[i] += b[i];
  };
  if (track.channels == 1) {
    add(out[0], buffers[0]);
    if (numOutputs_ > 1) add(out[1], buffers[0]);
    return;
  }
  const unsigned m = std::min(track.channels, numOutputs_);
  for (unsigned c = 0; c < m; ++c) add(out[c], buffers[c]);
}

// Processes the buffers in place, plug-in after plug-in. It returns false at the first one that
// cannot take the channels; what earlier ones did stays in the buffers. A mono call needs a second
// buffer too, because a stereo plug-in in the chain writes to it.
bool Engine::InsertChain(std::vector<InsertEntry>& list, float* const* buf, unsigned channels, unsigned n,
                         bool offline, bool skipBypassed) {
  uint64_t latency = 0;
  // The block's own record: a bounce block runs while playing is clear, and a
  // running flag that differs from the block's would reset every plug-in.
  TransportInfo base;
  base.running = lastTransport_.running;
  base.tempo = lastTransport_.tempo;
  for (InsertEntry& e : list) {
    // An entry skipped here, or one without a plug-in, adds no latency for those after it.
    if (skipBypassed && e.bypassed.load()) continue;
    Plugin* p = e.plugin.load();
    if (!p) continue;
    const unsigned l = p->getNumChannels();
    if (l < 1 || l > 2 || channels < 1 || channels > 2 || l > maxChannels_) return false;
    // Channel counts are matched around each plug-in: mono is doubled for a stereo one and
    // averaged back afterwards. Stereo is averaged for a mono one and the result copied to both
    // sides, so the stereo image ends there.
    if (channels == 1 && l == 2) std::copy(buf[0], buf[0] + n, buf[1]);
    if (channels == 2 && l == 1)
      for (unsigned i = 0; i < n; ++i) buf[0][i] = (buf[0][i] + buf[1][i]) * 0.5f;
    const unsigned long long pos = position_;
    // Each plug-in is told the position of the audio that reaches it. At 1000, with 64 frames of
    // latency before it, that is 936; near the start it is held at 0.
    base.position = static_cast<uint64_t>(pos >= latency ? pos - latency : 0);
    p->process(base);
    float* ptrs[2] = {buf[0], l > 1 ? buf[1] : nullptr};
    unsigned first = n;
    // Only a moving transport can cross the loop end or the stop sample within the block.
    const bool rolling = offline || (playing_.load() && !waitingForDisk_ && !waitingForRealtime_);
    const bool loopValid = loop_[1] >= loop_[0];
    if (rolling && loopValid && pos <= loop_[1] && pos + n - 1 > loop_[1]) {
      // The block is split at the loop end so that the plug-in sees the jump. With a loop of
      // 100-199, position 180 and 64 frames, it renders 20 frames, is told the loop start, then
      // renders 44.
      first = unsigned(loop_[1] - pos + 1);
      p->render(first, l, ptrs);
      TransportInfo second = base;
      second.position = static_cast<uint64_t>(loop_[0] >= latency ? loop_[0] - latency : 0);
      p->process(second);
      float* rest[2] = {buf[0] + first, l > 1 ? buf[1] + first : nullptr};
      p->render(n - first, l, rest);
    } else if (rolling && stopSample_.valid() && stopSample_.get() > pos && stopSample_.get() < pos + n) {
      // Only the frames before the stop sample are rendered.
      p->render(unsigned(stopSample_.get() - pos), l, ptrs);
    } else {
      p->render(n, l, ptrs);
    }
    if (channels == 2 && l == 1) std::copy(buf[0], buf[0] + n, buf[1]);
    if (channels == 1 && l == 2)
      for (unsigned i = 0; i < n; ++i) buf[0][i] = (buf[0][i] + buf[1][i]) * 0.5f;
    // Added after the render, so it shifts only the plug-ins further down the chain.
    latency += p->getLatency(DSP::ElementThreadID(0));
  }
  return true;
}

// Works in place on the whole mix. Unlike InsertChain it hands over no transport and does not
// split the block at the loop end.
void Engine::OutputInserts(std::vector<InsertEntry>& list, unsigned n) {
  float* const* out = outputMix_.ch.data();
  for (InsertEntry& e : list) {
    if (e.bypassed.load()) continue;
    Plugin* p = e.plugin.load();
    if (!p) continue;
    if (numOutputs_ == 2 && p->getNumChannels() == 1) {
      // A mono plug-in on a stereo output gets the average, and its result goes to both sides.
      for (unsigned i = 0; i < n; ++i) out[0][i] = (out[0][i] + out[1][i]) * 0.5f;
      float* one[1] = {out[0]};
      p->render(n, 1, one);
      std::copy(out[0], out[0] + n, out[1]);
    } else {
      p->render(n, numOutputs_, const_cast<float**>(out));
    }
  }
}

// The send is taken after the inserts but before the mute automation, so a track muted by
// automation still feeds the aux bus.
void Engine::TrackProcessing(Track& track, float* const* buf, unsigned channels, unsigned n, bool offline) {
  // A chain that cannot take the track ends there; the send and the
  // automation still run.
  InsertChain(track.inserts, buf, channels, n, offline);
  if (track.auxSendOn) {
    if (auxMix_.ch.size() < maxChannels_ || auxMix_.frames < n) return;
    BusMix(buf, channels, auxMix_.ch.data(), numOutputs_, n, track.auxSendGain, true);
  }
  // While stopped, as in input monitoring, the mute envelope is not applied; a bounce applies it
  // although playing is clear.
  if (!playing_.load() && !offline) return;
  links::ApplyMuteAutomation(automation_.get(), track, buf, channels, n, position_.load());
}

// Adds processed audio from the realtime ring and returns the frames covered, fewer than asked
// when the ring runs dry.
unsigned Engine::ReadRealtime(ClipSlot& slot, unsigned long long offset, unsigned count, float* const* dest,
                              unsigned destChannels, unsigned destOffset) {
  BufferRing<ClipRealtimeBlock>* ring = slot.realtimeRing ? slot.realtimeRing->ring.get() : nullptr;
  if (!ring) return 0;
  const unsigned long long loopEnd = loop_[1];
  const bool loopValid = loop_[1] >= loop_[0];
  const unsigned cc = slot.clipChannels;
  unsigned long long p = offset;
  unsigned done = 0;
  while (done < count) {
    ClipRealtimeBlock* b = ring->readEntry();
    if (!b) break;
    // A block that does not hold the wanted frame is dropped, and the search goes on until one
    // fits or the ring is empty.
    if (!(b->start <= b->end && b->start <= p && p <= b->end)) {
      ring->release();
      continue;
    }
    // A block can be read over several calls; the mark keeps it to one event.
    if (!b->reported) {
      b->reported = 1;
      // The event list keeps its reserved room: more events than that in one
      // block are counted, not stored.
      if (events_.size() < events_.capacity())
        events_.push_back({true, (unsigned long long)(destOffset + done), b->value});
      else
        overruns_.fetch_add(1, std::memory_order_relaxed);
    }
    // At frame 1000 of a block ending at 1023, a request for 64 takes 24 here and the rest from
    // the next block.
    const unsigned k = unsigned(std::min<unsigned long long>(count - done, b->end - p + 1));
    const size_t at = size_t(p - b->start);
    // With no destination or with the bypass on, the frames are still consumed, so the ring keeps
    // pace with the position.
    const bool add = dest && !realtimeBypass_;
    if (cc == 2 && destChannels == 2) {
      if (add)
        for (unsigned c = 0; c < 2; ++c)
          for (unsigned i = 0; i < k; ++i) dest[c][destOffset + done + i] += b->channels[c][at + i];
    } else if (cc == 2 && destChannels == 1) {
      if (add)
        for (unsigned i = 0; i < k; ++i)
          dest[0][destOffset + done + i] += (b->channels[0][at + i] + b->channels[1][at + i]) * 0.5f;
    } else if (cc == 1) {
      if (add)
        for (unsigned c = 0; c < destChannels; ++c)
          for (unsigned i = 0; i < k; ++i) dest[c][destOffset + done + i] += b->channels[0][at + i];
    } else {
      // Other channel pairings end the read and leave the block in the ring.
      break;
    }
    done += k;
    p += k;
    if (p > b->end || (loopValid && p == loopEnd + 1)) ring->release();
  }
  return done;
}

// Adds clip audio from the realtime ring, the disk ring or both in turn. Only a realtime shortage
// lowers the result: missing disk data stays silent and still counts, so playback moves on past
// it.
unsigned Engine::ReadSlot(ClipSlot& slot, unsigned long long offset, unsigned count, float* const* dest,
                          unsigned destChannels, unsigned destOffset) {
  if (slot.realtimeProcessActive && slot.realtimeRing) {
    const unsigned got = ReadRealtime(slot, offset, count, dest, destChannels, destOffset);
    // Makes the following blocks wait until the realtime rings report ready.
    if (got < count) waitingForRealtime_ = true;
    count = got;
    // Under bypass the realtime frames were consumed unheard, and the disk ring now supplies the
    // sound for just as many.
    if (!realtimeBypass_ || count == 0) return count;
  }
  ClipRingHolder* ring = slot.readRing;
  if (!ring || count == 0) return count;
  const unsigned cc = slot.clipChannels;
  if (cc == 0) return count;
  const bool scrubMode = scrubbing_ || scrubState_ != 0;
  unsigned long long p = offset;
  unsigned done = 0;
  unsigned k = 0;
  unsigned tries = 0;
  // A null destination mixes nothing while the caller still moves through the ring.
  auto copy = [&](const float* samples, unsigned long long first, unsigned frames) {
    if (!dest) return;
    // Samples are interleaved: 10 frames into a stereo block is 20 floats.
    const float* src = samples + (p - first) * cc;
    for (unsigned i = 0; i < frames; ++i) {
      const float* f = src + size_t(i) * cc;
      const unsigned o = destOffset + done + i;
      if (cc == 1) {
        for (unsigned c = 0; c < destChannels; ++c) dest[c][o] += f[0];
      } else if (destChannels == 1) {
        float sum = 0.0f;
        for (unsigned c = 0; c < cc; ++c) sum += f[c];
        dest[0][o] += sum / float(cc);
      } else {
        const unsigned m = std::min(cc, destChannels);
        for (unsigned c = 0; c < m; ++c) dest[c][o] += f[c];
      }
    }
  };
  while (done < count) {
    unsigned long long first = 0, last = 0;
    const float* samples = nullptr;
    if (!scrubMode) {
      // Forward play looks only at the oldest block, since the position moves through the ring in
      // order.
      if (!links::RingPeek(ring, 0, first, last, samples)) break;
      if (first <= last && first <= p && p <= last) {
        // Takes the least of what is wanted, what the block holds from here and what fits in
        // kClipScratchFrames. In a block of 4096-8191 at frame 8000, a request for 512 gets 192
        // first.
        const unsigned n = unsigned(std::min<unsigned long long>(
            {count - done, last - p + 1, kClipScratchFrames - (p - first)}));
        copy(samples, first, n);
        done += n;
        p += n;
        // A block used in part stays in the ring, so the next call goes on within it.
        if (p > last) links::RingRelease(ring);
      } else if (first <= last && p < first) {
        // No data yet up to the block's first frame: that part stays silent.
        const unsigned n = unsigned(std::min<unsigned long long>(count - done, first - p));
        done += n;
        p += n;
      } else {
        // The block is empty or lies behind the position, so it can no longer be used.
        links::RingRelease(ring);
      }
    } else {
      // Scrubbing may turn back, so blocks are searched by index and not released after use.
      if (k >= links::RingCount(ring)) break;
      if (!links::RingPeek(ring, k, first, last, samples)) break;
      if (first <= last && first <= p && p <= last) {
        const unsigned n = unsigned(std::min<unsigned long long>(
            {count - done, last - p + 1, kClipScratchFrames - (p - first)}));
        copy(samples, first, n);
        done += n;
        p += n;
        k = 0;
        tries = 0;
      } else {
        const unsigned long long dist = p < first ? first - p : (p > last ? p - last : 0);
        // Six misses step on through the ring. The seventh, or a block more than 400000 frames
        // away, releases a block to make room, and the search starts over.
        if (dist > 400000 || ++tries > 6) {
          links::RingRelease(ring);
          k = 0;
          tries = 0;
        } else {
          ++k;
        }
      }
    }
  }
  return count;
}

// Renders the block track by track, each walking the timeline again from the same start position,
// then works out where the next block begins.
void Engine::PlayRender(unsigned n, BlockResult& result) {
  const unsigned long long L0 = loop_[0], L1 = loop_[1], P0 = position_;
  const bool loopValid = L1 >= L0;
  const bool punchValid = punch_[1] >= punch_[0];
  const Timeline timeline{L0, L1, loopValid, punch_, punchValid};
  // The smallest frame count any track managed; it goes into the history and, after a shortage,
  // sets the next position.
  unsigned long long rendered = n;
  bool endedEarly = false;
  for (Track& track : tracks_) {
    // A track without clips and inserts adds nothing.
    if (track.silenced || (track.clips.empty() && track.inserts.empty())) continue;
    const unsigned tc = track.channels;
    float* const* tb = trackBuf_.ch.data();
    trackBuf_.Clear(tc, n);
    unsigned long long P = P0;
    unsigned d = 0;
    while (d < n) {
      const unsigned long long u = timeline.Start(P);
      const unsigned long long h = timeline.Run(u, n - d);
      // Runs are cut at the punch bounds, so testing the run's two ends settles it for the whole
      // run.
      const bool outsidePunch = punchValid && (u + h - 1 < punch_[0] || u > punch_[1]);
      for (unsigned si : track.clips) {
        ClipSlot& s = slots_[si];
        if (!s.active || s.length == 0) continue;
        // A clip of length 0 was skipped above, so the last-frame sum cannot fall below the start.
        if (!(s.start < u + h && s.start + s.length - 1 >= u)) continue;
        // At most one of gap and D is above 0. For a clip at 1000 of length 500, a run of 256 from
        // 900 has gap 100 and count 156; one from 1200 has D 200 and count 256.
        const unsigned long long gap = s.start > u ? s.start - u : 0;
        const unsigned long long D = u > s.start ? u - s.start : 0;
        const unsigned count = unsigned(std::min(s.length - D, h - gap));
        const unsigned at = unsigned(d + gap);
        unsigned got = count;
        if (!s.recordArmed || !inputMonitoring_ || outsidePunch) {
          got = ReadSlot(s, D, count, tb, tc, at);
        } else {
          // The input replaces the clip's sound, but the clip is still read, so its ring stays in
          // step.
          got = ReadSlot(s, D, count, nullptr, tc, at);
          if (!inputCopy_.ch.empty() && numInputs_ == tc) {
            for (unsigned c = 0; c < tc; ++c)
              for (unsigned i = 0; i < count; ++i) tb[c][at + i] += inputCopy_.ch[c][at + i];
          } else if (!inputCopy_.ch.empty() && numInputs_ == 1 && tc == 2) {
            for (unsigned c = 0; c < 2; ++c)
              for (unsigned i = 0; i < count; ++i) tb[c][at + i] += inputCopy_.ch[0][at + i];
          }
        }
        if (got < count) {
          // Realtime-processed audio ran short: the block ends after it.
          endedEarly = true;
          // With the shortage at frame 100 of the block after 30 good frames, the block counts as
          // 130 frames.
          rendered = std::min<unsigned long long>(rendered, at + got);
        }
      }
      P = timeline.After(u, h);
      d += unsigned(h);
      if (waitingForRealtime_) break;
    }
    if (stopSample_.valid() && P >= stopSample_.get()) {
      // The frames from the stop sample on are silent and not rendered.
      const unsigned cut = unsigned(std::min<unsigned long long>(n, P - stopSample_.get()));
      for (unsigned c = 0; c < tc; ++c) std::fill(tb[c] + (n - cut), tb[c] + n, 0.0f);
      rendered = std::min<unsigned long long>(rendered, n - cut);
    }
    // Done before the inserts, so they are fed silence and their tails can still sound.
    for (unsigned c = 0; c < tc && c < channelMutes_.size(); ++c)
      if (channelMutes_[c]) std::fill(tb[c], tb[c] + n, 0.0f);
    TrackProcessing(track, tb, tc, n, false);
    AddTrackToOutput(track, tb, outputMix_.ch.data(), n);
  }
  BandLimit(n);
  // After a shortage the next block resumes at the first frame that could not be rendered.
  unsigned long long next = P0 + (endedEarly ? rendered : n);
  // Playback may run on past the loop end only when allowed and when the anchor lies beyond the
  // frame after it.
  if (loopValid && next > L1 && !(allowPastLoop_ && anchorSample_.valid() && L1 + 1 < anchorSample_.get())) {
    // With a loop of 100-199, a block of 64 from 180 gives 244, which becomes 144: 20 frames to
    // the end and 44 from the start. The remainder also covers a loop shorter than the block.
    next = L0 + ((next - L1 - 1) % (L1 - L0 + 1));
    result.looped = true;
  }
  // Tested after the wrap, so a stop beyond the loop end is not reached while the loop holds.
  if (stopSample_.valid() && next >= stopSample_.get()) {
    next = stopSample_.get();
    result.stoppedAtStop = true;
  }
  result.position = next;
  result.positionValid = true;
  result.framesRendered = rendered;
}

// Renders one scrub voice from V, without regard to loop, punch or stop sample. For reverse it
// renders the frames before V forwards through the inserts and then turns the result round: V =
// 1000 with 256 frames reads 744-999 and puts 999 first.
void Engine::VoiceRender(unsigned long long V, unsigned n, bool reverse, float* const* out) {
  const unsigned long long S = reverse ? (V >= n ? V - n : 0ull) : V;
  for (unsigned c = 0; c < numOutputs_; ++c) std::fill(out[c], out[c] + n, 0.0f);
  for (Track& track : tracks_) {
    if (track.silenced || (track.clips.empty() && track.inserts.empty())) continue;
    const unsigned tc = track.channels;
    float* const* tb = trackBuf_.ch.data();
    trackBuf_.Clear(tc, n);
    for (unsigned si : track.clips) {
      ClipSlot& s = slots_[si];
      if (!s.active || s.length == 0) continue;
      if (!(s.start < S + n && s.start + s.length - 1 >= S)) continue;
      const unsigned long long gap = s.start > S ? s.start - S : 0;
      const unsigned long long D = S > s.start ? S - s.start : 0;
      const unsigned count = unsigned(std::min<unsigned long long>(s.length - D, n - gap));
      ReadSlot(s, D, count, tb, tc, unsigned(gap));
    }
    for (unsigned c = 0; c < tc && c < channelMutes_.size(); ++c)
      if (channelMutes_[c]) std::fill(tb[c], tb[c] + n, 0.0f);
    TrackProcessing(track, tb, tc, n, false);
    AddTrackToOutput(track, tb, out, n);
  }
  if (reverse)
    for (unsigned c = 0; c < numOutputs_; ++c) std::reverse(out[c], out[c] + n);
}

// States: 0 idle; 1 and 2 fade in forward and reverse; 3 and 4 play steadily forward and reverse;
// 5 and 6 cross over to forward and to reverse; 7 and 8 fade out forward and reverse.
void Engine::ScrubRender(unsigned n, BlockResult& result) {
  auto go = [&](int state) {
    // Asking again for the current state must not restart its fade.
    if (state != scrubState_) {
      scrubState_ = state;
      fadeCounter_ = 0;
    }
  };
  if (scrubbing_) {
    // The target is reached and no new move has come, so the steady voice fades out.
    if (scrubState_ == 4 && scrubTarget_ >= position_ && !moving_) go(8);
    if (scrubState_ == 3 && position_ >= scrubTarget_ && !moving_) go(7);
    if (moving_ && backwards_) {
      if (scrubTarget_ >= position_) {
        moving_ = backwards_ = false;
      } else if (scrubState_ == 3) {
        // On a change of direction the new voice starts where the old one stands, and the two
        // cross-fade.
        reverseVoice_ = forwardVoice_;
        go(6);
      } else if (scrubState_ == 0) {
        // From idle the voice starts at the play position.
        reverseVoice_ = position_;
        go(2);
      }
    } else if (moving_) {
      if (position_ >= scrubTarget_) {
        moving_ = backwards_ = false;
      } else if (scrubState_ == 4) {
        forwardVoice_ = reverseVoice_;
        go(5);
      } else if (scrubState_ == 0) {
        forwardVoice_ = position_;
        go(1);
      }
    }
  } else {
    // Only the steady states react to the end of scrubbing; a fade in or a crossfade finishes
    // first and then moves on to 7 or 8.
    if (scrubState_ == 4) go(8);
    if (scrubState_ == 3) go(7);
  }
  // The fade lasts 20 ms, about 882 frames at 44100 Hz, and so usually spans several blocks.
  const unsigned long long fade = static_cast<unsigned long long>(sampleRate_.value_or(44100.0f) * 0.02f);
  // States change only at the start of a block, once the fade has run its full length; until then
  // the rest of the block holds the final gain.
  if (fadeCounter_ >= fade) {
    switch (scrubState_) {
      case 1:
      case 5:
        scrubState_ = (scrubbing_ && position_ < scrubTarget_) ? 3 : 7;
        break;
      case 2:
      case 6:
        scrubState_ = (scrubbing_ && scrubTarget_ < position_) ? 4 : 8;
        break;
      case 7:
      case 8:
        scrubState_ = 0;
        scrubIdle_ = true;
        // The jump to the target waits for the end of the fade out, when nothing sounds.
        if (scrubbing_ && !moving_ && moveToTargetWhenDone_) position_ = scrubTarget_;
        break;
      default:
        break;
    }
    fadeCounter_ = 0;
  }
  // ramp(up) over the fade length from the fade counter; frames past its end
  // are 1 (up) or 0 (down). Returns the frames ramped.
  auto ramp = [&](float* const* buf, bool up) -> unsigned {
    unsigned ramped = 0;
    for (unsigned i = 0; i < n; ++i) {
      const unsigned long long at = fadeCounter_ + i;
      float g;
      if (fade == 0 || at >= fade) {
        g = up ? 1.0f : 0.0f;
      } else {
        // The up and down gains of a frame add up to 1, so the two sides of a crossfade balance.
        // At 441 of 882 frames both are 0.5.
        const float x = float(at) / float(fade);
        g = up ? x : 1.0f - x;
        // Counts only frames inside the fade. With 512 of 882 done, a block of 512 adds 370, which
        // brings the counter exactly to the end.
        ++ramped;
      }
      for (unsigned c = 0; c < numOutputs_; ++c) buf[c][i] *= g;
    }
    return ramped;
  };
  const int st = scrubState_;
  unsigned long long advance = 0;
  // The forward voice sounds in both crossfades as well, rising in 5 and falling in 6.
  if (st == 1 || st == 3 || st == 5 || st == 6 || st == 7) {
    float* const* vb = voiceBuf_.ch.data();
    VoiceRender(forwardVoice_, n, false, vb);
    forwardVoice_ += n;
    if (st == 6 || st == 7) {
      const unsigned r = ramp(vb, false);
      // In a crossfade the reverse voice's ramp supplies the advance, so the frames are not
      // counted twice.
      if (st == 7) advance = r;
    } else if (st == 1 || st == 5) {
      const unsigned r = ramp(vb, true);
      if (st == 1) advance = r;
    }
    for (unsigned c = 0; c < numOutputs_; ++c)
      for (unsigned i = 0; i < n; ++i) outputMix_.ch[c][i] += vb[c][i];
  }
  if (st == 2 || st == 4 || st == 5 || st == 6 || st == 8) {
    float* const* rb = reverseVoice_Buf_.ch.data();
    VoiceRender(reverseVoice_, n, true, rb);
    reverseVoice_ = reverseVoice_ >= n ? reverseVoice_ - n : 0ull;
    if (st == 2 || st == 6) advance = ramp(rb, true);
    else if (st == 5 || st == 8) advance = ramp(rb, false);
    for (unsigned c = 0; c < numOutputs_; ++c)
      for (unsigned i = 0; i < n; ++i) outputMix_.ch[c][i] += rb[c][i];
  }
  // Moved on only now, because both ramps of a crossfade must read the same counter.
  fadeCounter_ += advance;
  BandLimit(n);
  // During a crossfade the reported position is that of the voice coming in.
  if (st == 2 || st == 4 || st == 6 || st == 8) {
    result.position = reverseVoice_;
    result.positionValid = true;
    result.reverse = true;
  } else if (st == 1 || st == 3 || st == 5 || st == 7) {
    result.position = forwardVoice_;
    result.positionValid = true;
  }
  // A move request holds for one sounding block. Unless it is set again, the tests at the top then
  // see the target reached and start the fade out.
  if (result.positionValid) moving_ = backwards_ = false;
}

// Runs only while stopped and not scrubbing. During playback Record puts the input through the
// same chains, so they do not process one block twice.
void Engine::InputMonitoring(unsigned n) {
  if (numInputs_ == 0 || inputCopy_.ch.empty()) return;
  // InsertChain refuses more than two channels.
  const unsigned ic = std::min(numInputs_, 2u);
  InsertChain(insertPoints_[2], inputCopy_.ch.data(), ic, n, false);
  bool anyArmed = false;
  for (const ClipSlot& s : slots_) anyArmed = anyArmed || (s.active && s.recordArmed);
  if (inputMonitoring_ || anyArmed) InsertChain(insertPoints_[4], inputCopy_.ch.data(), ic, n, false);
  float* const* out = outputMix_.ch.data();
  if (inputMonitoring_) {
    for (Track& t : tracks_) {
      if (t.silenced) continue;
      bool armed = false;
      for (unsigned si : t.clips) armed = armed || (slots_[si].active && slots_[si].recordArmed);
      // A track passes the input on if one of its active clips is armed or its own monitor switch
      // is on.
      if (!armed && !t.monitor) continue;
      if (t.inserts.empty()) {
        // Without inserts the input goes straight to the output mix, so the track's send is not
        // fed.
        BusMix(inputCopy_.ch.data(), numInputs_, out, numOutputs_, n, 1.0f, true);
      } else {
        float* const* tb = trackBuf_.ch.data();
        const unsigned tc = t.channels;
        // Channel combinations not matched below leave the buffer silent, and the inserts run on
        // that.
        trackBuf_.Clear(std::max(tc, numOutputs_), n);
        if (numInputs_ == tc) {
          for (unsigned c = 0; c < tc; ++c) std::copy(inputCopy_.ch[c], inputCopy_.ch[c] + n, tb[c]);
        } else if (numInputs_ == 1) {
          for (unsigned c = 0; c < tc; ++c) std::copy(inputCopy_.ch[0], inputCopy_.ch[0] + n, tb[c]);
        } else if (numInputs_ == 2 && tc == 1) {
          for (unsigned i = 0; i < n; ++i) tb[0][i] = (inputCopy_.ch[0][i] + inputCopy_.ch[1][i]) * 0.5f;
        }
        TrackProcessing(t, tb, tc, n, false);
        AddTrackToOutput(t, tb, out, n);
      }
    }
    return;
  }
  for (Track& t : tracks_) {
    // With monitoring off, monitored tracks still run their inserts on silence, so sound the
    // plug-ins make themselves is heard.
    if (!t.monitor || t.inserts.empty()) continue;
    trackBuf_.Clear(std::max(t.channels, numOutputs_), n);
    TrackProcessing(t, trackBuf_.ch.data(), t.channels, n, false);
    AddTrackToOutput(t, trackBuf_.ch.data(), out, n);
  }
}

// Renders one engine block into the output mix. Input is recorded before playback, the aux return
// joins after the first output chain, and the position is stored last.
void Engine::RenderBlock(unsigned n, const float* const* inputs, BlockResult& result) {
  renderRan_ = false;
  testToneActiveThisBlock_ = false;
  if (n == 0 || !mixBuffersExist_ || n > mixBlockSize_) {
    if (n > mixBlockSize_) overruns_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // Copied because the input chains work in place and the device's buffers are read-only.
  if (numInputs_ > 0 && inputs)
    for (unsigned c = 0; c < numInputs_; ++c)
      if (inputs[c]) std::copy(inputs[c], inputs[c] + n, inputCopy_.ch[c]);
  events_.clear();
  // The consumer performs a version switch the disk thread asked for.
  for (ClipSlot& s : slots_)
    if (s.active) links::AcceptDiscard(s.readRing);
  SendTransport(playing_.load(), TransportPosition());
  PublishTransport();
  reversePlayback_.store(IsScrubbing() && (scrubState_ == 2 || scrubState_ == 4 || scrubState_ == 8));
  ForEachPlugin([](Plugin& p) { p.render(0, 0, nullptr); });
  // Everything that follows adds to these two buffers, so old content would be heard again.
  auxMix_.Clear(static_cast<unsigned>(auxMix_.ch.size()), n);
  outputMix_.Clear(numOutputs_, n);
  // The tone replaces the whole block, position included. After it is switched off,
  // testToneStopping_ gives one more block to fade out in; both fade flags hold for a single
  // block.
  if (testToneOn_.load() || testToneStopping_) {
    if (testToneRestart_) {
      links::ResetTone(testTone_.get());
    }
    links::RenderTone(testTone_.get(), numOutputs_, n, outputMix_.ch.data(), testToneRestart_, testToneStopping_,
                      sampleRate_.value_or(44100.0f));
    testToneRestart_ = false;
    testToneStopping_ = false;
    testToneActiveThisBlock_ = true;
    return;
  }
  if (waitingForDisk_) {
    bool ready = true;
    // Playback resumes only when the read ring of each active slot is full and has no flush
    // pending; one slot that lags holds back all.
    for (const ClipSlot& s : slots_)
      if (s.active && !(links::RingFull(s.readRing) && !links::ReadFlushRequested(s.readRing))) ready = false;
    if (ready) waitingForDisk_ = false;
  }
  if (waitingForRealtime_) {
    bool ready = true;
    for (const ClipSlot& s : slots_)
      if (s.active && s.realtimeProcessActive && !links::RealtimeReady(s.realtimeRing)) ready = false;
    if (ready) waitingForRealtime_ = false;
  }
  const bool playing = playing_.load();
  // Comes before playback, so the monitoring there hears the input after its inserts.
  if (playing && !waitingForRealtime_ && numInputs_ > 0 && inputs) Record(n);
  // Scrubbing takes precedence over playback, and so does its fade out after scrubbing has ended.
  if (scrubbing_ || scrubState_ != 0) {
    ScrubRender(n, result);
    renderRan_ = true;
  } else if (playing && !waitingForDisk_ && !waitingForRealtime_) {
    PlayRender(n, result);
    renderRan_ = true;
  }
  // Handles the tracks alone; monitored input and the aux return join afterwards and pass only
  // through the last output chain.
  OutputInserts(insertPoints_[1], n);
  if (!playing && !scrubbing_) InputMonitoring(n);
  if (auxOn_ && auxMix_.ch.size() >= maxChannels_ && auxMix_.frames >= n) {
    // The bus is mixed in only if its chain could take the channel count.
    if (InsertChain(insertPoints_[3], auxMix_.ch.data(), numOutputs_, n, false))
      BusMix(auxMix_.ch.data(), numOutputs_, outputMix_.ch.data(), numOutputs_, n, auxGain_, true);
  }
  OutputInserts(insertPoints_[0], n);
  bool anyArmed = false;
  for (const ClipSlot& s : slots_) anyArmed = anyArmed || (s.active && s.recordArmed);
  // With an armed clip, or with monitoring while stopped, this chain belongs to the input side;
  // otherwise it goes on the output.
  if (!((inputMonitoring_ && !playing) || anyArmed) && numOutputs_ > 0)
    InsertChain(insertPoints_[4], outputMix_.ch.data(), std::min(numOutputs_, 2u), n, false);
  // Stored only now because the inserts and the mute automation above read position_ as the start
  // of the block.
  if (result.positionValid) position_ = result.position;
  if (result.stoppedAtStop) SetPlaying(false, false);
}

// Appends interleaved frames to the ring's open record block and closes it when it is full or the
// new frames do not continue it.
void Engine::WriteRecord(ClipSlot& slot, unsigned, unsigned long long position, unsigned frames,
                         const float* const* inputs) {
  BufferRing<RecordBlock>* ring = diskWriter_ ? diskWriter_->getRecordRing() : nullptr;
  if (!ring || numInputs_ == 0) return;
  const unsigned ch = numInputs_;
  // Destination channel d takes the source input the slot's routing names.
  const float* routed[kMaxChannelLimit];
  // Each channel starts with the input of the same number. Routes then read from `inputs`, not
  // from this table, so two channels can be swapped.
  for (unsigned c = 0; c < ch; ++c) routed[c] = inputs[c];
  for (const InputRoute& r : slot.inputRouting)
    if (r.clipChannel < ch && r.sourceChannel < ch) routed[r.clipChannel] = inputs[r.sourceChannel];
  unsigned done = 0;
  // Hands the block over and readies the next one. Clearing keeps its capacity, which the pushes
  // below rely on.
  auto commit = [&] {
    ring->publish();
    if (RecordBlock* next = ring->writeEntry()) {
      next->samples.clear();
      next->inUse = 0;
    }
  };
  unsigned guard = 0;
  // The guard ends the loop even if blocks without room keep being closed without taking a frame.
  while (done < frames && guard++ < 4 * RecordBlock::kFrames) {
    RecordBlock* b = ring->writeEntry();
    if (!b) return;  // full: the rest is not recorded
    const unsigned long long pos = position + done;
    // A block holds one clip and one unbroken stretch. Started at 1000 with 512 frames it goes on
    // only at 1512; a loop wrap closes it, and so does the next clip when several are armed.
    if (b->inUse && (b->clipId != slot.clipId || b->channels != ch ||
                     b->start + b->samples.size() / std::max(1u, b->channels) != pos)) {
      if (ring->isFull()) return;
      commit();
      continue;
    }
    // Counts the whole frames that fit in the memory already reserved, so push_back stays within
    // it and does not allocate.
    const size_t capacityFrames = b->samples.capacity() / ch;
    const size_t have = b->samples.size() / ch;
    if (capacityFrames <= have) {
      commit();
      continue;
    }
    // Clip, origin, version and start are set once, with the block's first frames; later frames
    // only extend it.
    if (!b->inUse) {
      b->samples.clear();
      b->clipId = slot.clipId;
      b->origin = slot.start;
      b->version = slot.recordSetting;
      b->start = pos;
      b->channels = ch;
      b->inUse = 1;
    }
    const unsigned n = unsigned(std::min<size_t>(frames - done, capacityFrames - have));
    for (unsigned i = 0; i < n; ++i)
      for (unsigned c = 0; c < ch; ++c) b->samples.push_back(routed[c][done + i]);
    done += n;
    if (b->samples.size() / ch >= capacityFrames) commit();
  }
}

// Walks the same runs as PlayRender and records those inside the punch region, or all of them when
// no punch is in force.
void Engine::Record(unsigned n) {
  const unsigned long long L0 = loop_[0], L1 = loop_[1];
  const bool loopValid = L1 >= L0;
  const bool punchValid = punch_[1] >= punch_[0];
  const Timeline timeline{L0, L1, loopValid, punch_, punchValid};
  bool anyArmed = false;
  for (const ClipSlot& s : slots_) anyArmed = anyArmed || (s.active && s.recordArmed);
  unsigned long long P = position_;
  const unsigned long long blockStart = P;
  unsigned d = 0;
  bool recorded = false;
  const unsigned ic = std::min(numInputs_, 2u);
  while (d < n) {
    const unsigned long long u = timeline.Start(P);
    const unsigned long long h = timeline.Run(u, n - d);
    const bool inside = !punchValid || (u >= punch_[0] && u + h - 1 <= punch_[1]);
    if (inside) {
      float* sub[kMaxChannelLimit];
      // Points into the input copy at this run, so the chains alter it in place and playback later
      // hears the processed input.
      for (unsigned c = 0; c < inputCopy_.ch.size() && c < kMaxChannelLimit; ++c) sub[c] = inputCopy_.ch[c] + d;
      // Run once for each stretch, ahead of the slots, so that all armed clips receive the same
      // processed input.
      InsertChain(insertPoints_[2], sub, ic, unsigned(h), false);
      if (anyArmed) InsertChain(insertPoints_[4], sub, ic, unsigned(h), false);
      for (unsigned i = 0; i < slots_.size(); ++i) {
        ClipSlot& s = slots_[i];
        if (!s.active || !s.recordArmed) continue;
        WriteRecord(s, i, u, unsigned(h), sub);
        recorded = true;
      }
    }
    P = timeline.After(u, h);
    d += unsigned(h);
  }
  // The block that leaves the punch region hands over its unfilled record block, as no later
  // frames will complete it. With a punch of 1000-1999, a block of 256 from 1900 ends at 2155 and
  // does so.
  if (recorded && punchValid && blockStart >= punch_[0] && blockStart <= punch_[1] && blockStart + n - 1 > punch_[1])
    links::CommitPartialRecordBlock(diskWriter_.get());
}

}  // namespace Vodove
