/*
 * Loads small test effects through VSTPlugin and compares what the host reports with what each
 * effect recorded about its calls. A Probe opens the effect's library first and clears its record,
 * then the plug-in is loaded, used and checked against that record. The order matters: clearing
 * after the load would wipe what the entry point wrote. Rendering tests run on a thread of their
 * own and count heap calls or locks there, and one test drives a whole host element instead of the
 * bare plug-in.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "Vodove/Hosting/ElementHostImpl.h"
#include "Vodove/Hosting/PluginHost.h"
#include "Vodove/Hosting/PluginScanner.h"
#include "Vodove/Hosting/VSTPlugin.h"
#include "Vodove/Hosting/tests/bundles/SeamProbe.h"
#include "Vodove/MIDI/MIDIEvent.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/LockCounter.h"
#include "tests/support/ProcessingThread.h"

using Vodove::VSTPlugin;

namespace {

// Keeps a test plug-in's library loaded and its probe cleared, so that the
// test sees what the host did to it.
class Probe {
 public:
  // Opening a library that is already loaded gives the same instance, so the host's own load of
  // this file writes to the record held here. The open handle also keeps that record readable
  // after the plug-in object is gone.
  explicit Probe(const char* library) : handle_(dlopen(library, RTLD_LAZY | RTLD_LOCAL)) {
    auto fn = handle_ ? reinterpret_cast<SeamTestProbeFunction>(dlsym(handle_, "SeamTestProbe")) : nullptr;
    probe_ = fn ? fn() : nullptr;
    // Counters left by an earlier load would spoil checks such as entered being 1, so the record
    // starts at zero.
    if (probe_) std::memset(probe_, 0, sizeof(SeamProbe));
  }
  ~Probe() {
    // The tests declare the probe before the plug-in, so it is destroyed after it and the library
    // outlives the plug-in's last calls.
    if (handle_) dlclose(handle_);
  }
  SeamProbe* operator->() { return probe_; }
  bool ok() const { return probe_ != nullptr; }

 private:
  void* handle_;
  SeamProbe* probe_ = nullptr;
};

// A failed load still gives an object, so callers check isLoaded and not the pointer. The half in
// the default rate makes rounding visible: the effect gets 44100.5 as a float and 44101 as an
// integer.
std::unique_ptr<VSTPlugin> Load(const char* path, bool scanOnly = false, DSP::ChannelConfig config = 1,
                                checked_value<uint32_t> block = 512u, float rate = 44100.5f) {
  return std::unique_ptr<VSTPlugin>(new VSTPlugin(Util::FilePath(path), config, scanOnly, block,
                                                  String("Tavro Vendor"), rate, String("Tavro Product")));
}

TEST(VSTPlugin, AnEffectStartsWithTheHostsAnswers) {
  Probe probe(TAVRO_TEST_SEAMEFFECT);
  ASSERT_TRUE(probe.ok());
  auto fx = Load(TAVRO_TEST_SEAMEFFECT);
  ASSERT_TRUE(fx->isLoaded());
  EXPECT_EQ(fx->getKind(), 2u);
  EXPECT_EQ(fx->getName(), String("Seam Effect"));
  Vodove::PluginID id = fx->getPluginID();
  EXPECT_EQ(id.kind, Vodove::PluginID::VST);
  EXPECT_EQ(id.vstUniqueID, 0x66457354u);
  EXPECT_EQ(id.vstPath.GetPathString(), String(TAVRO_TEST_SEAMEFFECT));
  EXPECT_EQ(fx->getLatency(0), 32u);
  EXPECT_FALSE(fx->getIsInstrument());

  // Asked during the entry point, before the record names the plug-in.
  EXPECT_EQ(probe->entered, 1);
  EXPECT_EQ(probe->hostVersion, 2400);
  EXPECT_EQ(probe->vendorAnswer, 1);
  EXPECT_STREQ(probe->vendor, "Tavro Vendor");
  EXPECT_STREQ(probe->product, "Tavro Product");
  // A full load prepares the effect.
  EXPECT_EQ(probe->opened, 1);
  EXPECT_EQ(probe->blockSize, 512);
  EXPECT_EQ(probe->rate, 44100.5f);
  // One bit for each connected output: 0x3 means outputs 0 and 1, while the mono effect's test
  // expects 0x1.
  EXPECT_EQ(probe->connectedOutputs, 0x3);
  EXPECT_EQ(probe->mainsOn, 1);
  EXPECT_EQ(probe->sampleRate, 44101);  // rounded half away from zero
  // Destroying the plug-in must close the effect. The record can still be read because the probe
  // holds the library open.
  fx.reset();
  EXPECT_EQ(probe->closed, 1);
}

// A plain library whose effect gives no name is named as the scanner listed
// it (the file name without its extension), so its stored record keeps that
// name once it was scanned.
TEST(VSTPlugin, AnUnnamedPlainLibraryKeepsTheScannersName) {
  std::vector<Vodove::PluginScanner::FoundPlugin> found;
  Vodove::PluginScanner().scanVST(found, {Util::FolderPath(TAVRO_TEST_SEAM_FOLDER)});
  for (const char* path : {TAVRO_TEST_SEAMEFFECT, TAVRO_TEST_SEAMMONO}) {
    SCOPED_TRACE(path);
    // Points into the found vector, which does not change after the scan, so the pointer stays
    // valid for the whole pass.
    const Vodove::PluginScanner::FoundPlugin* find = nullptr;
    for (const auto& f : found)
      if (f.path.GetPathString() == String(path)) find = &f;
    ASSERT_NE(find, nullptr);
    Probe probe(path);
    ASSERT_TRUE(probe.ok());
    // Set after the probe has cleared its record and before the load, and kept until the name has
    // been compared.
    probe->unnamed = 1;
    auto fx = Load(path, true);
    ASSERT_TRUE(fx->isLoaded());
    EXPECT_EQ(fx->getName(), find->name);
    EXPECT_FALSE(fx->getName().EndsWith(String(".so")));
    probe->unnamed = 0;
  }
}

// With scanOnly the effect is opened, but the block size and the mains count keep the zeros the
// probe gave them. No programs are captured either, where a full load of the same effect finds
// three.
TEST(VSTPlugin, ATrialLoadOpensButDoesNotPrepare) {
  Probe probe(TAVRO_TEST_SEAMEFFECT);
  auto fx = Load(TAVRO_TEST_SEAMEFFECT, true);
  ASSERT_TRUE(fx->isLoaded());
  EXPECT_EQ(probe->opened, 1);
  EXPECT_EQ(probe->blockSize, 0);
  EXPECT_EQ(probe->mainsOn, 0);
  EXPECT_EQ(fx->getNumPrograms(), 0u);
}

TEST(VSTPlugin, LoadOutcomes) {
  // The path is what the host is given, and the library is the file whose record is read. They
  // differ for the bundle, where the path names the bundle and not the binary inside it. The flag
  // entered tells whether the entry point ran, which separates a library refused before the call
  // from an effect refused after it.
  struct Case {
    const char* path;
    const char* library;
    bool loaded;
    bool entered;
    bool pluginCore;
    bool shell;
    bool editorKnownMissing;
  };
  const Case cases[] = {
      {TAVRO_TEST_SEAMMACHO, TAVRO_TEST_SEAMMACHO, true, true, false, false, false},
      {TAVRO_TEST_SEAM_BUNDLE, TAVRO_TEST_SEAM_BUNDLE_LIBRARY, true, true, false, false, false},
      {TAVRO_TEST_SEAMCOREONLY, TAVRO_TEST_SEAMCOREONLY, false, false, true, false, false},
      {TAVRO_TEST_SEAMNOEDITOR, TAVRO_TEST_SEAMNOEDITOR, false, true, false, false, true},
      {TAVRO_TEST_SEAMSHELL, TAVRO_TEST_SEAMSHELL, false, true, false, true, false},
      {TAVRO_TEST_SEAMWRONGABI, TAVRO_TEST_SEAMWRONGABI, false, false, false, false, false},
      {TAVRO_TEST_SEAMNOPROCESS, TAVRO_TEST_SEAMNOPROCESS, false, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Probe probe(c.library);
    ASSERT_TRUE(probe.ok());
    auto fx = Load(c.path);
    EXPECT_EQ(fx->isLoaded(), c.loaded);
    EXPECT_EQ(probe->entered, c.entered ? 1 : 0);
    EXPECT_EQ(fx->getExportsPluginCore(), c.pluginCore);
    EXPECT_EQ(fx->getAskedShellCategory(), c.shell);
    checked_value<bool> editor = fx->hasEditor();
    // The answer may be unknown. Only a valid false counts as a known missing editor, and the
    // validity test comes first so that an unset value is not read.
    EXPECT_EQ(editor.valid() && !*editor, c.editorKnownMissing);
    // A refused effect that was already created must not be left open, so the close is expected
    // before the plug-in object is destroyed.
    if (c.entered && !c.loaded) {
      EXPECT_EQ(probe->closed, 1);  // closed again while loading
    }
    EXPECT_TRUE(fx->isArchitectureCompatible());
  }
  auto none = Load("/nonexistent/tavro/Seam.so");
  EXPECT_FALSE(none->isLoaded());
}

TEST(VSTPlugin, ProgramsAreCapturedAtLoad) {
  Probe probe(TAVRO_TEST_SEAMEFFECT);
  auto fx = Load(TAVRO_TEST_SEAMEFFECT);
  ASSERT_EQ(fx->getNumPrograms(), 3u);
  EXPECT_EQ(fx->getProgramName(0), String("Unity"));
  EXPECT_EQ(fx->getProgramName(1), String("Program 2"));
  EXPECT_EQ(fx->getProgramName(2), String("Loud"));
  // One past the last program gives a null string, not an empty one.
  EXPECT_TRUE(fx->getProgramName(3).IsNull());
  // The program that was current before the capture is current again.
  EXPECT_EQ(fx->getParameterValue(1, 0), 0.5f);
  // The parameter shows that the effect itself switched, which the names captured at load could
  // not: it goes from 0.5 to 1.0. Index 3 is past the end and is refused.
  EXPECT_TRUE(fx->loadProgram(2));
  EXPECT_EQ(fx->getParameterValue(1, 0), 1.0f);
  EXPECT_FALSE(fx->loadProgram(3));
}

// Covers three forms of state: bare parameter values, no state when there are too many parameters,
// and the effect's own chunk. Each has a scope of its own, so its plug-ins and probe are gone
// before the next begins.
TEST(VSTPlugin, StateAsParameterValuesOrChunks) {
  {
    Probe probe(TAVRO_TEST_SEAMEFFECT);
    auto fx = Load(TAVRO_TEST_SEAMEFFECT);
    fx->setParameterValue(1, 0, 0.75f);
    fx->setParameterValue(1, 1, 0.25f);
    std::vector<uint8_t> state;
    fx->saveState(1, state);
    // Two parameters of four bytes each with no header, in index order. The values used are exact
    // in binary, so they can be compared without a tolerance.
    ASSERT_EQ(state.size(), 8u);
    float values[2];
    std::memcpy(values, state.data(), 8);
    EXPECT_EQ(values[0], 0.75f);
    EXPECT_EQ(values[1], 0.25f);
    auto other = Load(TAVRO_TEST_SEAMEFFECT);
    // Seven bytes are one short of two floats. The state is refused as a whole, and parameter 0
    // stays at 0.5 instead of taking the saved 0.75.
    EXPECT_FALSE(other->restoreState(1, 7, state.data()));
    EXPECT_EQ(other->getParameterValue(1, 0), 0.5f);
    EXPECT_TRUE(other->restoreState(1, 8, state.data()));
    EXPECT_EQ(other->getParameterValue(1, 1), 0.25f);
    // An empty state with a null pointer counts as success.
    EXPECT_TRUE(other->restoreState(1, 0, nullptr));
  }
  {
    Probe probe(TAVRO_TEST_SEAMMANYPARAMS);
    auto fx = Load(TAVRO_TEST_SEAMMANYPARAMS);
    ASSERT_TRUE(fx->isLoaded());
    EXPECT_EQ(fx->getNumParameters(), 12000u);
    // Starts with five bytes so that the check below proves the vector is emptied, not merely left
    // alone.
    std::vector<uint8_t> state(5, 1);
    fx->saveState(1, state);
    EXPECT_TRUE(state.empty());
  }
  {
    Probe probe(TAVRO_TEST_SEAMCHUNKS);
    auto fx = Load(TAVRO_TEST_SEAMCHUNKS);
    fx->setParameterValue(1, 0, 0.125f);
    std::vector<uint8_t> chunk;
    fx->saveState(1, chunk);
    // Nine bytes cannot be a run of four-byte floats, so the size alone shows that this state is
    // not the list of parameter values.
    ASSERT_EQ(chunk.size(), 9u);
    EXPECT_EQ(chunk.back(), 0xC4);
    auto other = Load(TAVRO_TEST_SEAMCHUNKS);
    EXPECT_TRUE(other->restoreState(1, static_cast<uint32_t>(chunk.size()), chunk.data()));
    EXPECT_EQ(other->getParameterValue(1, 0), 0.125f);
  }
}

TEST(VSTPlugin, ParametersAndTheAutomationCallback) {
  Probe probe(TAVRO_TEST_SEAMEFFECT);
  auto fx = Load(TAVRO_TEST_SEAMEFFECT);
  ASSERT_EQ(fx->getNumParameters(), 2u);
  EXPECT_EQ(fx->getParameterName(0), String("Gain"));
  // Index 1, which exists, and index 2, which does not, both give this name. A caller tells them
  // apart by the parameter count, by a label that is null and not just empty, or by the range.
  EXPECT_EQ(fx->getParameterName(1), String("Unknown"));
  EXPECT_EQ(fx->getParameterLabel(0), String("x2"));
  EXPECT_TRUE(fx->getParameterLabel(1).IsEmpty());
  EXPECT_TRUE(fx->getParameterLabel(2).IsNull());
  Vodove::PluginParamInfo info = fx->getParameterInfo(1);
  EXPECT_EQ(info.minimum, 0.0f);
  EXPECT_EQ(info.maximum, 1.0f);
  info = fx->getParameterInfo(2);
  // A minimum above the maximum marks an index that has no parameter.
  EXPECT_GT(info.minimum, info.maximum);
  // Loading runs through the programs and comes back, yet must leave no change pending.
  EXPECT_FALSE(fx->hasChanged());
  fx->setParameterValue(1, 1, 0.5f);  // the test effect reports this one as automated
  EXPECT_TRUE(fx->hasChanged());

  // Indexes beyond the parameters never reach the effect.
  EXPECT_EQ(fx->getParameterName(2), String("Unknown"));
  EXPECT_EQ(fx->getParameterValue(1, 2), 0.0f);
  fx->setParameterValue(1, 7, 1.0f);
  EXPECT_EQ(probe->badIndex, 0);
}

// The table serves as input and output at once. A piece that started at the wrong offset would
// scale some samples twice and leave others as they were.
TEST(VSTPlugin, RenderInPlaceAcrossPiecesWithoutTheHeap) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  Probe probe(TAVRO_TEST_SEAMEFFECT);
  auto fx = Load(TAVRO_TEST_SEAMEFFECT, false, 1, 256u);
  fx->setParameterValue(1, 0, 1.0f);  // gain 2
  const uint32_t frames = 1000;  // four pieces of at most 256
  std::vector<float> left(frames), right(frames);
  for (uint32_t i = 0; i < frames; ++i) {
    left[i] = 0.001f * i;
    right[i] = -0.002f * i;
  }
  float* table[2] = {left.data(), right.data()};
  // Starts at one so that the check for zero fails if the count is never taken.
  unsigned calls = 1;
  std::thread audio([&] {
    // Counting begins inside the thread, after the allocations needed to start it.
    TestSupport::HeapCounter::Begin();
    fx->render(frames, 2, table);
    calls = TestSupport::HeapCounter::End();
  });
  audio.join();
  EXPECT_EQ(calls, 0u);
  // 1000 frames split into 256 + 256 + 256 + 232.
  EXPECT_EQ(probe->processed, 4);
  for (uint32_t i = 0; i < frames; ++i) {
    // Doubling a float is exact, and 0.002f is exactly twice 0.001f, so equality holds without a
    // tolerance.
    ASSERT_EQ(left[i], 0.002f * i) << i;
    ASSERT_EQ(right[i], -0.004f * i) << i;
  }
  // Both outputs and both inputs are connected, a third is not.
  EXPECT_EQ(probe->pinOutput[0], 0);
  EXPECT_EQ(probe->pinOutput[1], 0);
  EXPECT_EQ(probe->pinOutput[2], 1);
  EXPECT_EQ(probe->pinInput[1], 0);
  EXPECT_EQ(probe->pinInput[2], 1);
}

// The host's texts asked from the processing thread come without a lock or
// the heap, while other plug-ins load on the UI side.
TEST(VSTPlugin, HostTextsAskedWhileProcessingNeitherWaitNorAllocate) {
  ASSERT_TRUE(TestSupport::LockCounter::Active());
  Probe probe(TAVRO_TEST_SEAMEFFECT);
  auto fx = Load(TAVRO_TEST_SEAMEFFECT);
  ASSERT_TRUE(fx->isLoaded());
  // Makes the effect ask for the vendor and product texts from within its process call. It has to
  // be set before the first block.
  probe->askTextsInProcess = 1;
  std::vector<float> left(64), right(64);
  float* table[2] = {left.data(), right.data()};
  TestSupport::ProcessingThread audio;
  TestSupport::LockCounts locks;
  const unsigned heap = audio.Run([&] {
    // The scope opens and finishes on the processing thread around the eight blocks, so the cost
    // of starting the thread stays out of the count.
    TestSupport::LockCounter::Scope scope;
    for (int block = 0; block < 8; ++block) fx->render(64, 2, table);
    locks = scope.Finish();
  });
  EXPECT_EQ(heap, 0u);
  // Checks blocking locks alone and makes no demand on other lock counts.
  EXPECT_EQ(locks.blocking, 0u);
  EXPECT_EQ(probe->processed, 8);
  EXPECT_EQ(probe->processVendorAnswer, 1);
  EXPECT_STREQ(probe->processVendor, "Tavro Vendor");
  EXPECT_STREQ(probe->processProduct, "Tavro Product");
  probe->askTextsInProcess = 0;
}

// An effect that raises its delay while processing tells the host on the
// processing thread. The host answers it there without a lock or the heap;
// the host element's next UI idle step tells the UI side's latency readers,
// and its next block the processing side's, once each.
TEST(VSTPlugin, ADelayRaisedWhileProcessingReachesTheHostElementOnce) {
  ASSERT_TRUE(TestSupport::LockCounter::Active());
  Probe probe(TAVRO_TEST_SEAMEFFECT);
  Vodove::ElementHostImpl host;
  Vodove::PluginHost element(&host, 1, nullptr, nullptr, String("Tavro Vendor"), 44100.0f, String("Tavro Product"));
  element.setPluginID(Vodove::PluginID::makeVST(String(TAVRO_TEST_SEAMEFFECT), 0x66457354u), true);
  ASSERT_NE(element.getPlugin(), nullptr);
  ASSERT_TRUE(element.getPlugin()->isLoaded());
  EXPECT_EQ(element.GetLatency(DSP::kUIThread), 32u);
  std::vector<float> left(64), right(64);
  float* table[2] = {left.data(), right.data()};
  TestSupport::ProcessingThread audio;
  // Block, idle step and block let any notice left from loading reach both sides. The consume call
  // then clears the processing side's mark, so the count taken next starts from a settled state.
  audio.Run([&] { element.Process(64, table); });
  element.UpdateUI();
  audio.Run([&] { element.Process(64, table); });
  host.consumeDSPSideChange();
  const uint32_t before = host.getParamChangeCount();

  // A block on the processing thread that takes neither the heap nor a
  // blocking lock.
  auto quietBlock = [&](const char* which) {
    unsigned heap = 1;
    TestSupport::LockCounts locks;
    audio.Run([&] {
      TestSupport::LockCounter::Begin();
      // The heap count lies inside the lock count, so the lock counter's own start and finish are
      // not counted as heap use.
      TestSupport::HeapCounter::Begin();
      element.Process(64, table);
      heap = TestSupport::HeapCounter::End();
      locks = TestSupport::LockCounter::End();
    });
    EXPECT_EQ(heap, 0u) << which;
    EXPECT_EQ(locks.blocking, 0u) << which;
  };
  // The effect reported 32 at load, so this is a real change. It happens inside the next block,
  // which is itself measured.
  probe->delayInProcess = 480;
  quietBlock("the block that raises the delay");
  EXPECT_EQ(probe->ioChangedAnswer, 1) << "the call is heard";
  // The processing side reads the new delay at once, while the notices to the readers are still to
  // come.
  EXPECT_EQ(element.GetLatency(DSP::kDSPThread), 480u);
  EXPECT_EQ(host.getParamChangeCount(), before) << "nothing is passed on from the processing thread";
  element.UpdateUI();
  EXPECT_EQ(host.getParamChangeCount(), before + 1) << "the UI idle step tells the UI side";
  // The notice from the idle step is for the UI side and must not set the processing side's mark.
  // That mark appears only after the following block.
  EXPECT_FALSE(host.consumeDSPSideChange());
  EXPECT_EQ(element.GetLatency(DSP::kUIThread), 480u);
  quietBlock("the block after the idle step");
  EXPECT_EQ(host.getParamChangeCount(), before + 2) << "the next block tells the processing side";
  EXPECT_TRUE(host.consumeDSPSideChange());
  // Another block and idle step with the same delay must add nothing to the count.
  audio.Run([&] { element.Process(64, table); });
  element.UpdateUI();
  EXPECT_EQ(host.getParamChangeCount(), before + 2) << "one change, one notice a side";
}

TEST(VSTPlugin, AMonoEffectInStereoGetsTheLeftAndFeedsBoth) {
  Probe probe(TAVRO_TEST_SEAMMONO);
  auto fx = Load(TAVRO_TEST_SEAMMONO);
  ASSERT_TRUE(fx->isLoaded());
  EXPECT_EQ(probe->connectedOutputs, 0x1);
  // The two sides differ so that the source can be seen: 0.25 on both outputs means the left alone
  // was used, where an average would give 2.125 and a sum 4.25.
  std::vector<float> left(64, 0.25f), right(64, 4.0f);
  float* table[2] = {left.data(), right.data()};
  fx->render(64, 2, table);
  for (uint32_t i = 0; i < 64; ++i) {
    ASSERT_EQ(left[i], 0.25f);
    ASSERT_EQ(right[i], 0.25f);
  }
  EXPECT_EQ(probe->pinInput[0], 0);
  EXPECT_EQ(probe->pinInput[1], 1);
}

TEST(VSTPlugin, AnInstrumentHearsNoInputAndPlaysMIDI) {
  Probe probe(TAVRO_TEST_SEAMSYNTH);
  auto fx = Load(TAVRO_TEST_SEAMSYNTH, false, 1, 512u, 48000.0f);
  ASSERT_TRUE(fx->isLoaded());
  EXPECT_TRUE(fx->getIsInstrument());
  // Start values that no correct answer matches, so both counts must really be written.
  uint32_t in = 9, out = 9;
  fx->getIOCounts(in, out);
  EXPECT_EQ(in, 0u);
  EXPECT_EQ(out, 2u);
  // The buffers start at 3, so the zeros below show that the instrument's output replaces them and
  // is neither added to them nor skipped.
  std::vector<float> left(32, 3.0f), right(32, 3.0f);
  float* table[2] = {left.data(), right.data()};
  fx->render(32, 2, table);
  EXPECT_EQ(left[0], 0.0f);
  EXPECT_EQ(right[31], 0.0f);
  EXPECT_EQ(probe->pinInput[0], 1);  // an instrument's inputs are not connected

  // More events than one batch holds. The last one falls in the second batch, and its offset must
  // still count from the start of the call, not of the batch.
  std::vector<Vodove::MIDIEvent> events(150);
  for (size_t i = 0; i < events.size(); ++i) {
    events[i].status = 0x90;
    events[i].channel = 2;
    events[i].data1 = 60;
    events[i].data2 = 127;
    events[i].time = 0.5 + static_cast<double>(i);
    events[i].flags = 1;
  }
  fx->sendMIDIEvents(static_cast<uint32_t>(events.size()), events.data());
  EXPECT_EQ(probe->events, 150);  // in batches of 100 and 50
  EXPECT_EQ(probe->lastDelta, 7176);  // 48000 × 149.5 ms, rounded
  // The status and the channel are joined into one byte: 0x90 | 2 = 0x92.
  EXPECT_EQ(probe->lastData[0], 0x92);
  EXPECT_EQ(probe->lastData[1], 60);
  EXPECT_EQ(probe->lastData[2], 127);
  EXPECT_EQ(probe->lastData[3], 0);
  EXPECT_EQ(probe->lastEventFlags, 1);
  fx->render(32, 2, table);
  EXPECT_EQ(left[5], 1.0f);
  EXPECT_EQ(right[5], 1.0f);
}

TEST(VSTPlugin, TimeInformationFollowsTheTransport) {
  Probe probe(TAVRO_TEST_SEAMEFFECT);
  auto fx = Load(TAVRO_TEST_SEAMEFFECT);
  std::vector<float> left(16), right(16);
  float* table[2] = {left.data(), right.data()};
  struct Step {
    // Unset is a third state beside stopped (0) and running (1).
    checked_value<uint32_t> running;
    int32_t flags;
  };
  // The changed flag and the resets follow different rules. Going from stopped to unset sets no
  // flag, as neither is playing, but it does reset the effect. The first step resets too, as the
  // value was unset before, though playing was already assumed.
  const Step steps[] = {
      {1u, kVstTempoValid | kVstTransportPlaying},  // playing from construction on: no change
      {1u, kVstTempoValid | kVstTransportPlaying},
      {0u, kVstTempoValid | kVstTransportChanged},
      {0u, kVstTempoValid},
      {checked_value<uint32_t>(), kVstTempoValid},
      {1u, kVstTempoValid | kVstTransportPlaying | kVstTransportChanged},
  };
  int mainsOff = 0;
  for (const Step& s : steps) {
    Vodove::TransportInfo t;
    t.running = s.running;
    t.position = 4410u;
    t.tempo = 90.0f;
    fx->process(t);
    fx->render(16, 2, table);
    EXPECT_EQ(probe->timeFlags, s.flags);
    EXPECT_EQ(probe->timeSamplePos, 4410.0);
    EXPECT_EQ(probe->timeTempo, 90.0);
    // The count runs on over the steps. It is kept here, before the bare transport below goes from
    // running to unset.
    mainsOff = probe->mainsOff;
  }
  EXPECT_EQ(mainsOff, 4);  // resets: first set value, stop, unset, start
  // A transport without values falls back to position 0 and tempo 120 and does not keep the 4410
  // and 90 of the last step.
  Vodove::TransportInfo bare;
  fx->process(bare);
  fx->render(16, 2, table);
  EXPECT_EQ(probe->timeSamplePos, 0.0);
  EXPECT_EQ(probe->timeTempo, 120.0);
}

TEST(VSTPlugin, EditorOpensInTheParentAndCloses) {
  Probe probe(TAVRO_TEST_SEAMEFFECT);
  auto fx = Load(TAVRO_TEST_SEAMEFFECT);
  int width = 0, height = 0;
  fx->getEditorSize(width, height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 200);
  // Only its address matters: the effect records it as the parent, and the test compares the two.
  int parent = 0;
  EXPECT_FALSE(fx->isEditorOpen());
  EXPECT_TRUE(fx->openEditor(&parent, 10, 20));
  EXPECT_TRUE(fx->isEditorOpen());
  EXPECT_TRUE(fx->openEditor(&parent, 10, 20));  // already open
  EXPECT_EQ(probe->editParent, &parent);

  // The effect asked for idle calls when it was opened; it declines the second.
  struct Sizes {
    int calls = 0, width = 0, height = 0;
  } sizes;
  fx->setEditorSizeCallback(
      [](void* user, int w, int h) {
        auto* s = static_cast<Sizes*>(user);
        ++s->calls;
        s->width = w;
        s->height = h;
      },
      &sizes);
  EXPECT_TRUE(fx->hasEditorSizeCallback());
  // The three idle steps give the effect two general idle calls, as it declines after the second,
  // but the open editor gets all three.
  for (int i = 0; i < 3; ++i) fx->idle();
  EXPECT_EQ(probe->idles, 2);
  EXPECT_EQ(probe->editIdles, 3);
  EXPECT_EQ(sizes.calls, 0);  // the size reported at opening has not changed
  fx->closeEditor();
  // Closing must leave the plug-in able to open its editor again.
  EXPECT_TRUE(fx->openEditor(&parent, 0, 0));
  fx->closeEditor();
  // With the editor closed, an idle step no longer reaches it, so the count stays at 3.
  fx->idle();
  EXPECT_EQ(probe->editIdles, 3);
  EXPECT_FALSE(fx->isEditorOpen());
  EXPECT_EQ(probe->editParent, nullptr);
}

// A plug-in that was refused keeps no parent, so a second open is refused too.
TEST(VSTPlugin, ARefusedPluginNeverReportsAnOpenEditor) {
  Probe probe(TAVRO_TEST_SEAMNOPROCESS);
  auto fx = Load(TAVRO_TEST_SEAMNOPROCESS);
  ASSERT_FALSE(fx->isLoaded());
  int parent = 0;
  EXPECT_FALSE(fx->openEditor(&parent, 0, 0));
  EXPECT_FALSE(fx->openEditor(&parent, 0, 0));
  EXPECT_FALSE(fx->isEditorOpen());
  // The size call must leave both values alone when there is no effect to ask, so -1 survives.
  int width = -1, height = -1;
  fx->getEditorSize(width, height);
  EXPECT_EQ(width, -1);
  // Rendering and idling must return quietly without an effect, here even with no channels and a
  // null table.
  fx->render(16, 0, nullptr);
  fx->idle();
}

}  // namespace
