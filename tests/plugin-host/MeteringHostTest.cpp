// The metering plug-in loaded as a host-format wrapper loads it, on its own
// edition of the entry (magic 1061).

#ifdef TAVRO_METERING_PLUGIN

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HostSupport.h"
#include "devtools/AutomationWire.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/LockCounter.h"
#include "tests/support/ProcessingThread.h"

using HostTest::Library;
using TestSupport::HeapCounter;
using TestSupport::LockCounter;

namespace {

const int32_t kMagic = 1061;
const uint32_t kCreate = 1, kInitialize = 5, kUninitialize = 6, kDestroy = 7, kParameterCount = 8,
               kParameterList = 9, kElementParameterCount = 12, kElementParameterList = 13,
               kSetElementParameter = 15, kAudioConfiguration = 17, kProcess = 21, kEditor = 27;

Library& Metering() { return HostTest::Load(TAVRO_METERING_PLUGIN); }

int32_t Call(uint32_t op, uint32_t slot, PluginCore* instance, void* block, int32_t magic = kMagic) {
  return Metering().Call(op, slot, instance, block, magic);
}

// The wrapper's side: answers every host operation done, operation 9 with
// the resize answer and operation 6 (a crash guard) with the guard answer;
// records each call without allocating, and follows the arming (7) and
// disarming (8) of the guard.
struct MeteringHost {
  struct Record {
    int32_t magic;
    uint32_t op, slot;
  };
  std::atomic<unsigned> count{0};
  Record records[256];
  uint8_t resizeAnswer = 1;

  uint64_t guardAnswer = 0;
  unsigned guardRequests = 0;
  char guardDomain[256] = {}, guardKey[64] = {};
  // Arms and disarms; how deep the arming went and whether a disarm came
  // unarmed; calls of 6 to 8 off the UI slot or with another id than given.
  unsigned arms = 0, disarms = 0, strayGuardCalls = 0;
  int armed = 0, deepest = 0;
  bool disarmedUnarmed = false;

  static int32_t Callback(int32_t magic, uint32_t op, uint32_t slot, uint64_t context, void* block) {
    auto* self = reinterpret_cast<MeteringHost*>(uintptr_t(context));
    const unsigned n = self->count.fetch_add(1);
    if (n < 256) self->records[n] = {magic, op, slot};
    if (op == 9 && block) *static_cast<uint8_t*>(block) = self->resizeAnswer;
    if (op >= kHostCrashGuardCreate && op <= kHostCrashGuardDisarm) self->OnGuard(op, slot, block);
    return 0;
  }

  void OnGuard(uint32_t op, uint32_t slot, void* block) {
    if (slot != 1 || !block) {
      ++strayGuardCalls;
      return;
    }
    if (op == kHostCrashGuardCreate) {
      auto* request = static_cast<PluginCrashGuardRequest*>(block);
      ++guardRequests;
      std::strncpy(guardDomain, request->domain ? request->domain : "", sizeof guardDomain - 1);
      std::strncpy(guardKey, request->key ? request->key : "", sizeof guardKey - 1);
      request->guard = guardAnswer;
      return;
    }
    uint32_t id = 0;
    std::memcpy(&id, block, 4);
    if (id != uint32_t(guardAnswer)) ++strayGuardCalls;
    if (op == kHostCrashGuardArm) {
      ++arms;
      deepest = std::max(deepest, ++armed);
    } else {
      ++disarms;
      if (--armed < 0) disarmedUnarmed = true;
    }
  }
};

// Whether the off-screen OpenGL implementation the editor draws with exists.
bool HasOffscreenOpenGL() {
  for (const char* name : {"libOSMesa.so.8", "libOSMesa.so.6", "libOSMesa.so"})
    if (void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
      dlclose(library);
      return true;
    }
  return false;
}

struct MeteringInstance {
  MeteringInstance(int32_t layout, float rate) {
    PluginCreateBlock create;
    std::memset(&create, 0, sizeof create);
    create.hostCallback = &MeteringHost::Callback;
    create.hostContext = uint64_t(uintptr_t(&host));
    create.instanceOut = &core;
    create.sampleRate = rate;
    create.channelConfig = layout;
    status = Call(kCreate, 1, nullptr, &create);
    if (core) Call(kInitialize, 1, core, nullptr);
  }
  ~MeteringInstance() {
    if (!core) return;
    Call(kUninitialize, 1, core, nullptr);
    Call(kDestroy, 1, core, nullptr);
  }
  MeteringHost host;
  PluginCore* core = nullptr;
  int32_t status = -1;
};

// The text and its terminator; the rest of the field is left as it was.
void PutText(std::vector<uint8_t>& d, size_t at, size_t width, const char* text) {
  const size_t n = std::strlen(text);
  ASSERT_LT(n, width);
  std::memcpy(d.data() + at, text, n + 1);
}

void PutWord(std::vector<uint8_t>& d, size_t at, uint32_t v) { std::memcpy(d.data() + at, &v, 4); }

uint32_t Code(const char (&c)[5]) {
  return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 |
         uint32_t(uint8_t(c[3]));
}

std::vector<uint8_t> Describe(const char* name) {
  std::vector<uint8_t> descriptor(6612 + 16, 0xCD);
  std::vector<uint8_t> request(1032, 0);
  std::strncpy(reinterpret_cast<char*>(request.data()), name, 1023);
  uint8_t* address = descriptor.data();
  std::memcpy(request.data() + 1024, &address, sizeof address);
  EXPECT_EQ(Call(0, 1, nullptr, request.data()), kPluginDone);
  return descriptor;
}

// The index of an element parameter ("<element> <parameter>"); 0xFFFFFFFF
// with a failure when there is none.
uint32_t ElementParameter(PluginCore* core, const std::string& name) {
  uint32_t count = 0;
  EXPECT_EQ(Call(kElementParameterCount, 1, core, &count), kPluginDone);
  std::vector<PluginElementParameterInfo> records(count);
  PluginListRequest list{count, {}, records.data()};
  if (count) { EXPECT_EQ(Call(kElementParameterList, 1, core, &list), kPluginDone); }
  for (uint32_t i = 0; i < count; ++i)
    if (name == records[i].name) return i;
  ADD_FAILURE() << "no element parameter " << name;
  return 0xFFFFFFFFu;
}

}  // namespace

TEST(MeteringHost, ExportsOnlyTheEntry) {
  ASSERT_NE(Metering().entry(), nullptr);
  EXPECT_EQ(HostTest::ExportedSymbols(Metering().path()), std::vector<std::string>{"PluginCoreCallback"});
}

// Every byte of the record, as the identity's table and the record's layout
// give it; the identifiers left to the build are checked for their form.
// Behind each text's terminator the field keeps the wrapper's bytes.
TEST(MeteringHost, TheDescriptorIsTheIdentityByteForByte) {
  const std::vector<uint8_t> actual = Describe("Ormelin");
  EXPECT_EQ(std::vector<uint8_t>(actual.begin() + 6612, actual.end()), std::vector<uint8_t>(16, 0xCD))
      << "written past its 6612 bytes";

  std::vector<uint8_t> d(6612 + 16, 0xCD);
  PutText(d, 0, 64, "Tessaly");
  PutText(d, 64, 256, "Tessaly, Inc.");
  PutText(d, 320, 256, "com.tessaly.audioplugins");
  PutText(d, 576, 64, "Ormelin");
  PutText(d, 640, 64, "Ormelin");
  PutText(d, 704, 256, "Tessaly Ormelin");
  PutText(d, 960, 64, "1.04");
  PutWord(d, 1024, 1040);
  PutWord(d, 1028, 438);
  uint32_t numericID;
  std::memcpy(&numericID, actual.data() + 1032, 4);
  EXPECT_GE(numericID, 1000000u);
  EXPECT_LE(numericID, 9999999u);
  PutWord(d, 1032, numericID);
  PutWord(d, 1036, 1);
  const uint32_t words1040[] = {1, 0, 0, 0, /*1056*/ 0, /*1060*/ 0, /*1064*/ 1, /*1068*/ 1, 1, 1, 1, 1, 1, 1, 0,
                                /*1100*/ 1, 1, /*1108*/ 980, 620};
  for (size_t i = 0; i < sizeof words1040 / 4; ++i) PutWord(d, 1040 + 4 * i, words1040[i]);
  PutText(d, 1116, 1024, "");
  PutWord(d, 2140, 0);
  PutText(d, 2144, 64, "Ormelin");
  PutWord(d, 2208, 0);
  // Three 16-byte identifiers, equal but for the fourth byte, counting up.
  for (unsigned i = 0; i < 3; ++i) std::memcpy(d.data() + 2212 + 16 * i, actual.data() + 2212 + 16 * i, 16);
  for (unsigned i = 1; i < 3; ++i)
    for (unsigned b = 0; b < 16; ++b) {
      const uint8_t first = actual[2212 + b], other = actual[2212 + 16 * i + b];
      EXPECT_EQ(other, b == 3 ? uint8_t(first + i) : first) << "identifier " << i << " byte " << b;
    }
  PutWord(d, 2260, Code("TnOR"));
  PutWord(d, 2264, 0);
  PutText(d, 2268, 1024, "Tessaly, Inc.\nTessaly Inc\nTessaly\nTsly\nTs");
  PutWord(d, 3292, Code("Tsly"));
  PutText(d, 3296, 1024, "Tessaly Ormelin\nTsOrmelin");
  PutText(d, 4320, 1024, "");
  PutWord(d, 5344, Code("TOR0"));
  const uint32_t words5348[] = {512, 1, 0, 0, /*5364*/ 0, /*5368*/ 0};
  for (size_t i = 0; i < sizeof words5348 / 4; ++i) PutWord(d, 5348 + 4 * i, words5348[i]);
  PutText(d, 5372, 64, "ANALYZE");
  PutText(d, 5436, 64, "");
  PutWord(d, 5500, Code("aufx"));
  PutWord(d, 5504, Code("Tsly"));
  PutWord(d, 5508, Code("TnOR"));
  PutText(d, 5512, 64, "Ormelin");
  PutWord(d, 5576, Code("Tsly"));
  PutWord(d, 5580, Code("TnOR"));
  PutWord(d, 5584, 0);
  const std::string map(reinterpret_cast<const char*>(actual.data() + 5588));
  EXPECT_LT(map.size(), 1024u);
  EXPECT_TRUE(map.size() > 13 && map.compare(map.size() - 13, 13, "TsOrmelin.map") == 0) << map;
  PutText(d, 5588, 1024, map.c_str());

  for (size_t i = 0; i < d.size(); ++i)
    if (actual[i] != d[i]) {
      ADD_FAILURE() << "first difference at byte " << i << ": " << int(actual[i]) << ", expected " << int(d[i]);
      break;
    }
  // Every name gives the same identity.
  EXPECT_EQ(Describe("Another Name"), actual);
}

TEST(MeteringHost, WrongCallsAnswerTheirStatusAndChangeNothing) {
  std::vector<uint8_t> request(1032, 0);
  std::strcpy(reinterpret_cast<char*>(request.data()), "Ormelin");
  EXPECT_EQ(Call(0, 1, nullptr, request.data()), kPluginNoBlock) << "no descriptor address";
  EXPECT_EQ(Call(0, 1, nullptr, nullptr), kPluginNoBlock);
  EXPECT_EQ(Call(0, 1, nullptr, request.data(), 1073), kPluginWrongMagic);
  EXPECT_EQ(Call(38, 1, nullptr, nullptr), kPluginUnknownOperation);
  EXPECT_EQ(Call(kInitialize, 1, nullptr, nullptr), kPluginNoInstance);

  // More than six channels (code 6) and the discrete layouts (7 and up)
  // make no instance.
  for (int32_t layout : {6, 7, 10, -1}) {
    MeteringInstance refused(layout, 48000.0f);
    EXPECT_EQ(refused.status, kPluginRefused) << layout;
    EXPECT_EQ(refused.core, nullptr) << layout;
  }

  MeteringInstance instance(1, 48000.0f);
  ASSERT_EQ(instance.status, kPluginDone);
  ASSERT_NE(instance.core, nullptr);
  EXPECT_EQ(Call(kInitialize, 2, instance.core, nullptr), kPluginWrongThreadSlot);
  PluginAudioConfigRequest config{48000.0f, 1};
  EXPECT_EQ(Call(kAudioConfiguration, 2, instance.core, &config), kPluginWrongThreadSlot);
  EXPECT_EQ(Call(kAudioConfiguration, 1, instance.core, nullptr), kPluginNoBlock);
  for (uint32_t layout : {6u, 7u, 9u, 10u}) {
    PluginAudioConfigRequest wide{96000.0f, layout};
    EXPECT_EQ(Call(kAudioConfiguration, 1, instance.core, &wide), kPluginRefused) << layout;
  }
  // Still stereo: a block of two channels is measured and left as it was.
  std::vector<float> left(256, 0.25f), right(256, -0.5f);
  float* channels[2] = {left.data(), right.data()};
  PluginProcessBlock block{};
  block.frames = 256;
  block.channels = channels;
  EXPECT_EQ(Call(kProcess, 0, instance.core, &block), kPluginDone);
  EXPECT_EQ(left, std::vector<float>(256, 0.25f));
  EXPECT_EQ(right, std::vector<float>(256, -0.5f));
}

// This edition's operations 19 to 36 are the product line's 20 to 37, and
// its 37 is their 39: each answers as its counterpart does.
TEST(MeteringHost, EachOperationReachesItsCounterpart) {
  MeteringInstance instance(1, 48000.0f);
  ASSERT_NE(instance.core, nullptr);
  PluginCore* core = instance.core;

  EXPECT_EQ(Call(20, 1, core, nullptr), kPluginWrongThreadSlot) << "settle: processing slot only";
  EXPECT_EQ(Call(20, 0, core, nullptr), kPluginDone);

  PluginUIRequest editor{};
  EXPECT_EQ(Call(27, 0, core, &editor), kPluginWrongThreadSlot) << "editor: UI slot only";
  editor.subOperation = 10;
  editor.width = 5000;
  editor.height = 100;
  EXPECT_EQ(Call(27, 1, core, &editor), kPluginDone);
  EXPECT_EQ(editor.width, 3000);
  EXPECT_EQ(editor.height, 530);
  editor.subOperation = 12;
  EXPECT_EQ(Call(27, 1, core, &editor), kPluginRefused);

  PluginStateRequest state{};
  EXPECT_EQ(Call(30, 1, core, &state), kPluginDone);
  EXPECT_GT(state.data, 0u) << "state size";
  state.subOperation = 5;
  EXPECT_EQ(Call(30, 1, core, &state), kPluginRefused);

  PluginDefinitionQuery query{};
  EXPECT_EQ(Call(32, 1, core, &query), kPluginDone);
  query.subOperation = 5;
  EXPECT_EQ(Call(32, 1, core, &query), kPluginNoBlock) << "no text buffer";
  query.subOperation = 6;
  EXPECT_EQ(Call(32, 1, core, &query), kPluginRefused);

  uint32_t custom[4] = {7, 7, 7, 7};
  EXPECT_EQ(Call(33, 1, core, custom), kPluginDone);
  EXPECT_EQ(custom[0], 0u);
  EXPECT_EQ(Call(36, 1, core, nullptr), kPluginNoBlock) << "element query";

  PluginPropertyRequest pump{kPluginPropertyIdlePump, 0, nullptr};
  EXPECT_EQ(Call(37, 1, core, &pump), kPluginDone);
  PluginPropertyRequest unknown{0x12345678u, 0, nullptr};
  EXPECT_EQ(Call(37, 1, core, &unknown), kPluginRefused);
}

// The editor asks the wrapper, with this edition's magic, whether it may
// show its resize button.
TEST(MeteringHost, TheEditorOpensAndAsksWhetherItMayResize) {
  MeteringInstance instance(1, 48000.0f);
  ASSERT_NE(instance.core, nullptr);
  instance.host.count = 0;
  PluginUIRequest open{};
  ASSERT_EQ(Call(kEditor, 1, instance.core, &open), kPluginDone);
  bool asked = false;
  for (unsigned i = 0; i < std::min(instance.host.count.load(), 256u); ++i) {
    EXPECT_EQ(instance.host.records[i].magic, kMagic);
    if (instance.host.records[i].op == 9) asked = instance.host.records[i].slot == 1;
  }
  EXPECT_TRUE(asked);
  PluginUIRequest close{};
  close.subOperation = 1;
  EXPECT_EQ(Call(kEditor, 1, instance.core, &close), kPluginDone);
}

// A host without a display gets the editor painted on request, as the other
// editors answer it: at the scale it asks, a scale it cannot use at 1.
TEST(MeteringHost, TheEditorPaintsIntoMemoryOnTheHostsRequest) {
  MeteringInstance instance(1, 48000.0f);
  ASSERT_NE(instance.core, nullptr);
  PluginUIRequest open{};
  open.parentView = reinterpret_cast<void*>(0x5a5a);
  ASSERT_EQ(Call(kEditor, 1, instance.core, &open), kPluginDone);
  PluginPropertyRequest pump{kPluginPropertyIdlePump, 0, nullptr};
  EXPECT_EQ(Call(37, 1, instance.core, &pump), kPluginDone);
  auto paint = [&](const char* request) {
    char reply[1024] = {};
    TestAutomation::HostAutomationBlock block{request, reply, sizeof reply, 0};
    PluginPropertyRequest ask{TestAutomation::kHostMessageAutomationRequest, sizeof block, &block};
    std::map<std::string, unsigned long> values;
    EXPECT_EQ(Call(37, 1, instance.core, &ask), kPluginDone) << request;
    if (!block.handled) return values;
    std::istringstream lines(reply);
    for (std::string line; std::getline(lines, line);) {
      const size_t eq = line.find('=');
      if (eq != std::string::npos) values[line.substr(0, eq)] = std::stoul(line.substr(eq + 1));
    }
    return values;
  };
  auto once = paint("Paint 1");
  ASSERT_EQ(once["Handled"], 1u);
  const unsigned long width = once["Paint Width"], height = once["Paint Height"];
  EXPECT_GE(width, 400u);
  EXPECT_GE(height, 300u);
  EXPECT_GT(once["Lit Pixels"], width * height / 10) << "the frame painted next to nothing";
  auto twice = paint("Paint 2");
  EXPECT_EQ(twice["Paint Width"], 2 * width);
  EXPECT_EQ(twice["Paint Height"], 2 * height);
  for (const char* unusable : {"Paint nan", "Paint 1e30", "Paint 0"}) {
    auto fallback = paint(unusable);
    EXPECT_EQ(fallback["Paint Width"], width) << unusable;
  }
  PluginUIRequest close{};
  close.subOperation = 1;
  EXPECT_EQ(Call(kEditor, 1, instance.core, &close), kPluginDone);
}

// The editor's spectrogram asks the wrapper for a crash guard named by the
// plug-in's preferences domain and "OpenGLFailed" (operation 6), and arms it
// (7) before each use of its OpenGL context and disarms it (8) after, never
// nested, on the UI slot, with the id the wrapper gave.
TEST(MeteringHost, TheSpectrogramArmsItsCrashGuardAroundItsOpenGLWork) {
  if (!HasOffscreenOpenGL()) GTEST_SKIP() << "no off-screen OpenGL implementation";
  MeteringInstance instance(1, 48000.0f);
  ASSERT_NE(instance.core, nullptr);
  instance.host.guardAnswer = (uint64_t(1) << 32) | 21u;
  PluginUIRequest open{};
  ASSERT_EQ(Call(kEditor, 1, instance.core, &open), kPluginDone);
  PluginPropertyRequest pump{kPluginPropertyIdlePump, 0, nullptr};
  // The spectrogram's tick runs every 16 ms.
  for (int i = 0; i < 40 && instance.host.arms < 3; ++i) {
    ASSERT_EQ(Call(37, 1, instance.core, &pump), kPluginDone);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  PluginUIRequest close{};
  close.subOperation = 1;
  ASSERT_EQ(Call(kEditor, 1, instance.core, &close), kPluginDone);

  const MeteringHost& host = instance.host;
  EXPECT_EQ(host.guardRequests, 1u);
  EXPECT_STREQ(host.guardKey, "OpenGLFailed");
  EXPECT_STREQ(host.guardDomain, "com.tessaly.audioplugins.Ormelin");
  EXPECT_GE(host.arms, 3u);
  EXPECT_EQ(host.arms, host.disarms);
  EXPECT_EQ(host.deepest, 1);
  EXPECT_FALSE(host.disarmedUnarmed);
  EXPECT_EQ(host.strayGuardCalls, 0u);
}

TEST(MeteringHost, HostParametersComeFromTheModulesOwnResources) {
  MeteringInstance instance(1, 44100.0f);
  ASSERT_NE(instance.core, nullptr);
  uint32_t count = 0;
  ASSERT_EQ(Call(kParameterCount, 1, instance.core, &count), kPluginDone);
  std::vector<PluginParameterInfo> records(count);
  PluginListRequest list{count, {}, records.data()};
  if (count) { ASSERT_EQ(Call(kParameterList, 1, instance.core, &list), kPluginDone); }
  std::vector<std::string> names;
  for (const PluginParameterInfo& r : records) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Level Pause", "Level Manual Reset Only", "Level Type",
                                             "Level Detect True Peaks"}));
}

TEST(MeteringHost, PreferencesAreKeptUnderTheConfigHome) {
  const char* home = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(home, nullptr);
  { MeteringInstance instance(1, 48000.0f); }
  std::ifstream file(std::string(home) + "/com.tessaly.audioplugins.Ormelin.json");
  ASSERT_TRUE(file.good());
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find("Level Forced Buffer Size"), std::string::npos) << text.str();
}

// With the editor open (the level meter measures only then), blocks of 1
// to 4096 frames, longer ones cut by the core, with the transport starting
// and stopping and the level meter's block size and reset mode changed from
// the UI slot between rounds: nothing on the processing thread touches the
// heap or waits on a lock, and the host's audio is never written.
TEST(MeteringHost, ProcessingTouchesNoHeapAtAnyBlockSize) {
  ASSERT_TRUE(HeapCounter::Active());
  ASSERT_TRUE(LockCounter::Active());
  const unsigned kBlocks[] = {1, 2, 63, 64, 511, 1024, 1025, 4096, 3001, 7, 128};
  const int32_t kTransport[] = {1, 2, 2, 1, 3, 4, 0, 2};
  for (int32_t layout : {0, 1, 2, 4, 5}) {
    for (float rate : {44100.0f, 96000.0f}) {
      SCOPED_TRACE(testing::Message() << "layout " << layout << " at " << rate);
      MeteringInstance instance(layout, rate);
      ASSERT_NE(instance.core, nullptr);
      const unsigned channels = layout == 0 ? 1 : layout == 1 ? 2 : unsigned(layout) + 1;
      std::vector<std::vector<float>> audio(channels, std::vector<float>(4096));
      for (unsigned c = 0; c < channels; ++c)
        for (unsigned i = 0; i < 4096; ++i) audio[c][i] = 0.001f * float((i * (c + 3)) % 997) - 0.4f;
      const std::vector<std::vector<float>> source = audio;
      std::vector<float*> table;
      for (auto& channel : audio) table.push_back(channel.data());
      PluginTransportInfo transport{};
      PluginProcessBlock block{};
      block.channels = table.data();
      block.transport = &transport;
      PluginUIRequest open{};
      ASSERT_EQ(Call(kEditor, 1, instance.core, &open), kPluginDone);
      const uint32_t bufferSize = ElementParameter(instance.core, "Varnel Level Forced Buffer Size");
      const uint32_t manualReset = ElementParameter(instance.core, "Varnel Level Manual Reset Only");
      TestSupport::ProcessingThread processing;
      unsigned heap = 0, waits = 0, n = 0;
      bool answered = true;
      const float kBufferItems[] = {5, 3, 0, 4};
      for (int round = 0; round < 4; ++round) {
        PluginValueRequest size{bufferSize, kBufferItems[round]};
        PluginValueRequest manual{manualReset, float(round % 2)};
        answered = Call(kSetElementParameter, 1, instance.core, &size) == kPluginDone && answered;
        answered = Call(kSetElementParameter, 1, instance.core, &manual) == kPluginDone && answered;
        for (unsigned frames : kBlocks) {
          block.frames = frames;
          transport.state = kTransport[n++ % 8];
          heap += processing.Run([&] {
            LockCounter::Begin();
            answered = Call(kProcess, 0, instance.core, &block) == kPluginDone && answered;
            waits += LockCounter::End().blocking;
          });
        }
      }
      EXPECT_TRUE(answered);
      EXPECT_EQ(heap, 0u);
      EXPECT_EQ(waits, 0u);
      EXPECT_TRUE(audio == source) << "the host's audio was written";
      PluginUIRequest close{};
      close.subOperation = 1;
      EXPECT_EQ(Call(kEditor, 1, instance.core, &close), kPluginDone);
    }
  }
}

namespace {

unsigned ThreadCount() {
  unsigned n = 0;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
    ::closedir(d);
  }
  return n;
}

// A child of this process whose command is name; -1 when there is none.
pid_t ChildNamed(const std::string& name) {
  pid_t found = -1;
  DIR* d = ::opendir("/proc");
  if (!d) return found;
  while (dirent* e = ::readdir(d)) {
    const pid_t pid = pid_t(std::atoi(e->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 > line.size()) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == ::getpid() && line.substr(open + 1, close - open - 1) == name) found = pid;
  }
  ::closedir(d);
  return found;
}

// The descriptors above the standard streams that a process holds.
unsigned DescriptorsAboveTwo(pid_t pid) {
  unsigned n = 0;
  if (DIR* d = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
    while (dirent* e = ::readdir(d)) n += e->d_name[0] != '.' && std::atoi(e->d_name) > 2;
    ::closedir(d);
  }
  return n;
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// In a process of its own (the test host keeps its copy loaded): on a thread
// of the host's, the editor starts the updater because a check is due, the
// host closes the editor, destroys the instance and closes the module while
// the updater still runs. The updater holds none of the host's descriptors;
// when it ends it is reaped, and no thread is left. Exit codes: 0 right, 1
// the host could not run the module, 2 no updater started, 4 the updater
// holds a descriptor of the host, 5 it was not reaped, 10 + n: n threads
// were left.
[[noreturn]] void CloseDuringAnUpdateCheck(const std::string& module) {
  char pattern[] = "/tmp/metering-unload-XXXXXX";
  const std::string dir = ::mkdtemp(pattern) ? pattern : "";
  if (dir.empty()) ::_exit(1);
  const std::string config = dir + "/config", program = dir + "/updater";
  ::mkdir(config.c_str(), 0700);
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  WriteFile(program, "#!/bin/sh\nexec sleep 20\n");
  ::chmod(program.c_str(), 0755);
  WriteFile(config + "/com.Tessaly.Updater.json",
            "{\"AnyHost\": {\"UpdateInterval\": {\"Type\": \"Number\", \"Value\": 1}}}\n");
  WriteFile(config + "/com.tessaly.audioplugins.Ormelin.json",
            "{\"AnyHost\": {\"SilentUpdaterPath\": {\"Type\": \"String\", \"Value\": \"" + program + "\"}}}\n");
  // A descriptor a host might hold open without close-on-exec.
  const int hostFile = ::open((dir + "/host-file").c_str(), O_CREAT | O_RDWR, 0600);
  if (hostFile < 0) ::_exit(1);

  const unsigned before = ThreadCount();
  pid_t updater = -1;
  bool ran = false;
  std::thread([&]() {
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto entry = handle ? reinterpret_cast<PluginCoreCallbackFunction>(dlsym(handle, "PluginCoreCallback")) : nullptr;
    if (!entry) return;
    auto call = [entry](uint32_t op, PluginCore* core, void* block) { return entry(kMagic, op, 1, core, block, 0); };
    MeteringHost host;
    PluginCore* core = nullptr;
    PluginCreateBlock create;
    std::memset(&create, 0, sizeof create);
    create.hostCallback = &MeteringHost::Callback;
    create.hostContext = uint64_t(uintptr_t(&host));
    create.instanceOut = &core;
    create.sampleRate = 48000.0f;
    create.channelConfig = 1;
    if (call(kCreate, nullptr, &create) != kPluginDone || !core) return;
    call(kInitialize, core, nullptr);
    PluginUIRequest open{};
    call(kEditor, core, &open);
    for (int i = 0; i < 1000 && (updater = ChildNamed("sleep")) < 0; ++i) ::usleep(5000);
    PluginUIRequest close{};
    close.subOperation = 1;
    call(kEditor, core, &close);
    call(kUninitialize, core, nullptr);
    call(kDestroy, core, nullptr);
    dlclose(handle);
    ran = true;
  }).join();
  if (!ran) ::_exit(1);
  if (updater <= 0) ::_exit(2);
  const unsigned held = DescriptorsAboveTwo(updater);
  ::kill(updater, SIGKILL);
  const std::string proc = "/proc/" + std::to_string(updater);
  for (int i = 0; i < 400 && ::access(proc.c_str(), F_OK) == 0; ++i) ::usleep(5000);
  const bool reaped = ::access(proc.c_str(), F_OK) != 0;
  if (!reaped) ::waitpid(updater, nullptr, 0);
  unsigned after = ThreadCount();
  for (int i = 0; i < 100 && after > before; ++i) {
    ::usleep(10000);
    after = ThreadCount();
  }
  std::filesystem::remove_all(dir);
  if (held) ::_exit(4);
  if (!reaped) ::_exit(5);
  ::_exit(after > before ? int(10 + after - before) : 0);
}

}  // namespace

TEST(MeteringHost, AnUpdaterStartedBeforeTheModuleClosesGetsNoHostDescriptorAndLeavesNoThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string module = std::string(TAVRO_PLUGIN_FOLDER) + "/" + TAVRO_METERING_PLUGIN + ".so";
  EXPECT_EXIT(CloseDuringAnUpdateCheck(module), ::testing::ExitedWithCode(0), "");
}

#endif  // TAVRO_METERING_PLUGIN
