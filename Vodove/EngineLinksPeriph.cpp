// The engine's use of mute automation, the test tone, MIDI automation and
// the offline host.

#include <algorithm>
#include <vector>

#include "Vodove/EngineLinks.h"

#include "Vodove/Clip.h"
#include "Vodove/ElementOfflineHostImpl.h"
#include "Vodove/MIDI/MIDIEvent.h"
#include "Vodove/MIDILearn.h"
#include "Vodove/TestTone.h"
#include "Vodove/TrackMuteAutomation.h"

namespace Vodove {
namespace links {

namespace {

// The engine's transport as the envelopes read it on the audio thread.
class TransportView : public EngineAutomationTransport {
 public:
  // No value is kept here: the getters ask the engine again on each call, and the engine, held by
  // reference, must outlive the view.
  explicit TransportView(Engine& engine) : engine_(engine) {}
  uint64_t getAutomationPlayPosition() const override { return engine_.PlayPosition().load(); }
  // An unset stop is passed on as unset, so it cannot be mistaken for a stop at sample 0.
  checked_value<uint64_t> getAutomationStopSample() const override {
    const checked_value<unsigned long long> stop = engine_.GetStopSample();
    return stop.valid() ? checked_value<uint64_t>(uint64_t(stop.get())) : checked_value<uint64_t>();
  }
  // Both bounds go through as they come; no test for an end before the start is made here.
  value_range<uint64_t> getAutomationLoopRange() const override {
    const value_range<unsigned long long> loop = engine_.GetLoopRegion();
    return value_range<uint64_t>(loop.min, loop.max);
  }

 private:
  Engine& engine_;
};

struct EnvelopeHolder {
  // Declared before the envelope because members are built in this order and the envelope is given
  // the view's address.
  TransportView view;
  EngineAutomationEnvelope envelope;
  EnvelopeHolder(Engine& engine, Atomic::CommandPipeLow* pipe) : view(engine), envelope(&view, pipe, 0) {}
};

// One set of ramps and one change list serve all tracks, which the audio thread processes one
// after another.
struct AutomationShared {
  std::vector<float> rising;
  std::vector<float> falling;
  std::vector<EngineAutomationEnvelope::StateChange> changes;
  // Starts at 0 so that the first bind with a real rate differs from it and builds the ramps.
  float rate = 0.0f;
};

}  // namespace

// The void pointer still destroys the right type; the functions below that take `shared` cast it
// straight back, so they accept nothing but this object.
std::shared_ptr<void> MakeAutomationShared() { return std::make_shared<AutomationShared>(); }

std::shared_ptr<EngineAutomationEnvelope> MakeEnvelope(Engine& engine, Atomic::CommandPipeLow* pipe) {
  auto holder = std::make_shared<EnvelopeHolder>(engine, pipe);
  // The result points at the envelope but shares ownership of the whole holder, so the transport
  // view lives as long as the envelope is in use.
  return std::shared_ptr<EngineAutomationEnvelope>(holder, &holder->envelope);
}

std::shared_ptr<EngineAutomationGainElement> MakeGainElement(void* shared) {
  auto* a = static_cast<AutomationShared*>(shared);
  auto gain = std::make_shared<EngineAutomationGainElement>();
  // The ramps may still be empty at this point; the bind that fills them initialises the elements
  // again.
  gain->init(&a->rising, &a->falling);
  return gain;
}

// A repeated bind at the same rate leaves ramps and elements alone and at most grows the change
// list, which a smaller block size does not shrink.
void BindAutomation(void* shared, const std::vector<std::shared_ptr<EngineAutomationGainElement>>& gains,
                    unsigned blockSize, float sampleRate) {
  auto* a = static_cast<AutomationShared*>(shared);
  if (a->rate != sampleRate) {
    EngineAutomationGainElement::makeMuteRamps(a->rising, a->falling, sampleRate);
    a->rate = sampleRate;
    // The elements take the ramps' new length.
    for (const auto& g : gains)
      if (g) g->init(&a->rising, &a->falling);
  }
  // One change per frame at most, and two more.
  a->changes.reserve(size_t(blockSize) + 2);
}

// Cuts the block at the envelope's state changes and applies the gain piece by piece, in place.
void ApplyMuteAutomation(void* shared, Engine::Track& track, float* const* buffers, unsigned channels,
                         unsigned frames, unsigned long long position) {
  auto* a = static_cast<AutomationShared*>(shared);
  EngineAutomationEnvelope* env = track.envelope;
  EngineAutomationGainElement* gain = track.gainElement;
  if (!env || !gain || env->isIdle() || frames == 0) return;
  // Blocks that follow on from each other keep the cursor; a jump, such as a loop wrap, needs a
  // seek.
  if (!env->isCursorValid() || env->getCursorPosition() != position) env->seek(position);
  // Tested before the envelope fills the list: 512 frames need room for 514 changes.
  if (a->changes.capacity() < size_t(frames) + 2) return;  // not bound for this block size
  env->process(frames, a->changes);
  float* at[Engine::kMaxChannelLimit];
  const unsigned ch = std::min(channels, Engine::kMaxChannelLimit);
  auto apply = [&](unsigned from, unsigned to) {
    // Two changes at one offset leave an empty piece: only the state moves on.
    if (to <= from) return;
    for (unsigned c = 0; c < ch; ++c) at[c] = buffers[c] + from;
    gain->apply(ch, to - from, at);
  };
  unsigned done = 0;
  // The frames before a change are rendered with the old state. With 512 frames and changes at 100
  // and 300 the pieces are 0-99, 100-299 and 300-511.
  for (const auto& change : a->changes) {
    // A change exactly at the block's end is still taken, so the next block starts in the new
    // state.
    if (change.offset > frames) break;
    apply(done, change.offset);
    done = std::max(done, unsigned(change.offset));
    gain->update(change.state != 0);
  }
  apply(done, frames);
}

std::shared_ptr<TestToneGenerator> MakeTestTone() { return std::make_shared<TestToneGenerator>(); }
void SetToneSample(TestToneGenerator* tone, unsigned leftLength, const int16_t* left, unsigned rightLength,
                   const int16_t* right) {
  tone->SetSample(leftLength, left, rightLength, right);
}
void SetTone(TestToneGenerator* tone, int type, float levelDb, float frequency) {
  tone->SetTone(type, levelDb, frequency);
}
void ResetTone(TestToneGenerator* tone) { tone->Reset(); }
// Null is accepted here, while the other tone calls use the pointer unchecked.
void ServiceTone(TestToneGenerator* tone) {
  if (tone) tone->Service();
}
void RenderTone(TestToneGenerator* tone, unsigned channels, unsigned frames, float* const* out, bool fadeIn,
                bool fadeOut, float sampleRate) {
  tone->Render(channels, frames, out, fadeIn, fadeOut, sampleRate);
}

std::shared_ptr<MIDIAutomationState> MakeMIDIAutomationState() { return std::make_shared<MIDIAutomationState>(); }
void GetLearnedMIDI(MIDIAutomationState* state, checked_value<int>& a, checked_value<int>& b, checked_value<int>& c) {
  a = state->learnedA;
  b = state->learnedB;
  c = state->learnedC;
}
// Empty for a null state, an index past the end or an unset value; otherwise the integer is
// converted without scaling, 64 becoming 64.0.
checked_value<float> GetMIDIMapping(MIDIAutomationState* state, unsigned index) {
  if (!state || index >= state->mappings.size()) return checked_value<float>();
  const checked_value<int>& v = state->mappings[index].value;
  return v.valid() ? checked_value<float>(float(v.get())) : checked_value<float>();
}

// Gives back a raw object that nothing here keeps, so freeing it falls to the receiver; an empty
// clip gives null.
ElementOfflineHostImpl* MakeOfflineHost(const std::shared_ptr<Clip>& clip, unsigned sourceVersion,
                                        unsigned outputVersion, const std::shared_ptr<DSP::Region>& region,
                                        const bool* cancel) {
  if (!clip) return nullptr;
  return new ElementOfflineHostImpl(clip, sourceVersion, outputVersion, clip->getFile(), region, cancel, nullptr);
}


}  // namespace links
}  // namespace Vodove
