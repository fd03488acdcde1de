// The engine's use of mute automation, the test tone, MIDI automation and
// the offline host.

#include <algorithm>

#include "Vodove/EngineLinks.h"

#if __has_include("Vodove/TrackMuteAutomation.h")
#define VODOVE_ENGINE_HAS_PERIPH 1
#include "Vodove/ElementOfflineHostImpl.h"
#include "Vodove/MIDILearn.h"
#include "Vodove/TestTone.h"
#include "Vodove/TrackMuteAutomation.h"
#else
#define VODOVE_ENGINE_HAS_PERIPH 0
namespace Vodove {
class EngineAutomationEnvelope {};
class EngineAutomationGainElement {};
class TestToneGenerator {};
struct MIDIAutomationState {};
}  // namespace Vodove
#endif

namespace Vodove {
namespace links {

#if !VODOVE_ENGINE_HAS_PERIPH
std::shared_ptr<MIDIAutomationState> MakeMIDIAutomationState() { return std::make_shared<MIDIAutomationState>(); }
void GetLearnedMIDI(MIDIAutomationState*, checked_value<int>& a, checked_value<int>& b, checked_value<int>& c) {
  a.reset();
  b.reset();
  c.reset();
}
checked_value<float> GetMIDIMapping(MIDIAutomationState*, unsigned) { return checked_value<float>(); }
std::shared_ptr<EngineAutomationEnvelope> MakeEnvelope(Engine&, Atomic::CommandPipeLow*) {
  return std::make_shared<EngineAutomationEnvelope>();
}
std::shared_ptr<EngineAutomationGainElement> MakeGainElement() {
  return std::make_shared<EngineAutomationGainElement>();
}
void BindEnvelope(EngineAutomationEnvelope*, unsigned, float) {}
void ApplyMuteAutomation(Engine&, Engine::Track&, float* const*, unsigned, unsigned, unsigned long long) {}
std::shared_ptr<TestToneGenerator> MakeTestTone() { return std::make_shared<TestToneGenerator>(); }
void SetToneSample(TestToneGenerator*, unsigned, const int16_t*, unsigned, const int16_t*) {}
void SetTone(TestToneGenerator*, int, float, float) {}
void ResetTone(TestToneGenerator*) {}
void RenderTone(TestToneGenerator*, unsigned channels, unsigned frames, float* const* out, bool, bool, float) {
  for (unsigned c = 0; c < channels; ++c) std::fill(out[c], out[c] + frames, 0.0f);
}
ElementOfflineHostImpl* MakeOfflineHost(const std::shared_ptr<Clip>&, int, int, const std::shared_ptr<void>&, void*) {
  return nullptr;
}
#endif

}  // namespace links
}  // namespace Vodove
