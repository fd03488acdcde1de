#pragma once

// The engine's use of its neighbours (disk reader and writer, clip rings,
// mute automation, test tone, MIDI automation, offline host), kept in one
// place.

#include <atomic>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/CommandPipe.h"
#include "TsBase/Util/Path.h"
#include "Vodove/AddClipRequest.h"
#include "Vodove/Engine.h"

namespace Vodove {

class DiskReader;
class DiskWriter;
class DiskThread;
class Engine;
class ElementOfflineHostImpl;
class EngineAutomationEnvelope;
class EngineAutomationGainElement;
class TestToneGenerator;
struct MIDIAutomationState;
struct ClipRingHolder;
struct ClipRealtimeBuffers;
class Clip;
class EditListReader;

namespace links {

std::unique_ptr<DiskReader> MakeDiskReader(unsigned maxChannels, Atomic::CommandPipeLow* enginePipe,
                                           const std::atomic<unsigned long long>* position,
                                           const std::atomic<unsigned long long>* loop,
                                           const std::atomic<uint8_t>* bidirectional, bool& ok,
                                           Atomic::CommandPipeLow*& uiPipe);
void ConnectDiskReaderSignals(DiskReader& reader, Engine& engine);
std::unique_ptr<DiskWriter> MakeDiskWriter(unsigned maxChannels, DiskReader* reader);
std::unique_ptr<DiskThread> StartDiskThread(DiskReader* reader, DiskWriter* writer);
void StopDiskThread(DiskThread* thread);
void PumpDiskReader(DiskReader* reader, bool threadRunning);
// Once the disk thread is gone (or never ran): what the UI queued for it.
void DrainDiskReader(DiskReader* reader);
void AddClip(Engine& engine, DiskReader* reader, const AddClipRequest& request, bool withOptionalValues);
// A new empty clip (fromFile false) or a file clip, into params' data folder.
void AddClip(Engine& engine, DiskReader* reader, ClipParams& params, bool fromFile);
Util::FolderPath GetTempFolder(DiskReader* reader);
void SetTempFolder(DiskReader* reader, const Util::FolderPath& folder);
bool MakeBounceReader(DiskReader* reader, unsigned clipId, std::shared_ptr<Clip>& clip,
                      std::shared_ptr<EditListReader>& editReader);
// Reads frames at a clip offset, interleaved; false when fewer came.
bool ReadBounce(Clip& clip, EditListReader& reader, unsigned long long offset, unsigned frames, float* out);

// Read-ahead rings (audio thread, the consumer).
void AcceptDiscard(ClipRingHolder* ring);
bool RingPeek(ClipRingHolder* ring, unsigned k, unsigned long long& first, unsigned long long& last,
              const float*& samples);
void RingRelease(ClipRingHolder* ring);
unsigned RingCount(ClipRingHolder* ring);
bool RingFull(ClipRingHolder* ring);
void RequestReadFlush(ClipRingHolder* ring);
bool ReadFlushRequested(ClipRingHolder* ring);
void RequestRealtimeFlush(ClipRealtimeBuffers* ring);
bool RealtimeReady(ClipRealtimeBuffers* ring);

// Recording (audio thread, the record ring's producer).
void CommitPartialRecordBlock(DiskWriter* writer);

std::shared_ptr<MIDIAutomationState> MakeMIDIAutomationState();
void GetLearnedMIDI(MIDIAutomationState* state, checked_value<int>& a, checked_value<int>& b, checked_value<int>& c);
checked_value<float> GetMIDIMapping(MIDIAutomationState* state, unsigned index);

// What the tracks' automation shares: the mute ramps and the block's state
// changes. Bound (under the Major lock) whenever the mix buffers are set up.
std::shared_ptr<void> MakeAutomationShared();
std::shared_ptr<EngineAutomationEnvelope> MakeEnvelope(Engine& engine, Atomic::CommandPipeLow* pipe);
std::shared_ptr<EngineAutomationGainElement> MakeGainElement(void* shared);
void BindAutomation(void* shared, const std::vector<std::shared_ptr<EngineAutomationGainElement>>& gains,
                    unsigned blockSize, float sampleRate);
// The track's mute envelope over the block from the play position, applied
// through its gain element (audio thread; nothing allocates).
void ApplyMuteAutomation(void* shared, Engine::Track& track, float* const* buffers, unsigned channels,
                         unsigned frames, unsigned long long position);

std::shared_ptr<TestToneGenerator> MakeTestTone();
void SetToneSample(TestToneGenerator* tone, unsigned leftLength, const int16_t* left, unsigned rightLength,
                   const int16_t* right);
void SetTone(TestToneGenerator* tone, int type, float levelDb, float frequency);
void ResetTone(TestToneGenerator* tone);
// UI side: prepares the loaded sample for the rate the tone renders at.
void ServiceTone(TestToneGenerator* tone);
void RenderTone(TestToneGenerator* tone, unsigned channels, unsigned frames, float* const* out, bool fadeIn,
                bool fadeOut, float sampleRate);

ElementOfflineHostImpl* MakeOfflineHost(const std::shared_ptr<Clip>& clip, unsigned sourceVersion,
                                        unsigned outputVersion, const std::shared_ptr<DSP::Region>& region,
                                        const bool* cancel);

}  // namespace links
}  // namespace Vodove
