#pragma once

// A host of our own: loads the plug-in deliverables as a host-format wrapper
// does and drives them only through PluginCoreCallback.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PluginCore/PluginInterface.h"
#include "tests/support/PluginDriver.h"

namespace HostTest {

// One loaded deliverable.
class Library {
 public:
  explicit Library(const std::string& path);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  void* handle() const { return handle_; }
  PluginCoreCallbackFunction entry() const { return entry_; }
  const std::string& path() const { return path_; }
  int32_t Call(uint32_t op, uint32_t slot, PluginCore* instance, void* block,
               int32_t magic = kPluginInterfaceMagic) const;

 private:
  std::string path_;
  void* handle_ = nullptr;
  PluginCoreCallbackFunction entry_ = nullptr;
};

// The deliverables by file name ("TsTavro7Equalizer" ...), loaded once.
const std::vector<std::string>& DeliverableNames();
Library& Load(const std::string& name);

// The names of the global symbols a shared object defines in its dynamic
// symbol table.
std::vector<std::string> ExportedSymbols(const std::string& path);

typedef TestSupport::PluginAudio Audio;

// One instance of a loaded deliverable, created, configured and started
// through its entry.
class Instance : public TestSupport::PluginDriver {
 public:
  Instance(Library& library, float rate = 48000.0f);
  ~Instance() override { Destroy(); }

  int32_t Entry(uint32_t op, uint32_t slot, PluginCore* instance, void* block) override {
    return library.Call(op, slot, instance, block);
  }
  // In blocks of 512 frames unless told, each with the instance's transport.
  void Process(Audio& audio, unsigned block = 512) { PluginDriver::Process(audio, block); }

  Library& library;
};

// Stereo noise.
inline Audio Noise(unsigned frames, unsigned seed, float level = 0.5f) {
  return TestSupport::Noise(2, frames, seed, level);
}
Audio Silence(unsigned frames);
float DecibelsToGain(float db);

// The metering plug-in's edition of the entry: its operations 19 to 36 are
// the product line's 20 to 37, its 37 is their 39; it calls the host with
// its own magic.
class MeteringDriver : public TestSupport::PluginDriver {
 public:
  MeteringDriver(Library& library, float rate);
  ~MeteringDriver() override { Destroy(); }
  int32_t Entry(uint32_t op, uint32_t slot, PluginCore* instance, void* block) override;

 private:
  Library& library_;
};

// A deliverable of the product line, made in the test mode with a German UI.
class DeliverableDriver : public TestSupport::PluginDriver {
 public:
  DeliverableDriver(Library& library, float rate);
  ~DeliverableDriver() override { Destroy(); }
  int32_t Entry(uint32_t op, uint32_t slot, PluginCore* instance, void* block) override {
    return library_.Call(op, slot, instance, block);
  }

 private:
  Library& library_;
};

// The deliverables and, where it is built, the metering plug-in.
std::vector<std::string> AllDeliverables();
// An instance of one of them through the driver its edition needs.
std::unique_ptr<TestSupport::PluginDriver> Make(const std::string& name, float rate);

// Processing stopped, the rate applied through the audio configuration and
// processing started, as a host does when its project's rate changes.
void ChangeRate(TestSupport::PluginDriver& d, float rate);
// Of b's energy, the part by which a differs from it, in dB (-400 when equal).
double DifferenceDb(const TestSupport::PluginAudio& a, const TestSupport::PluginAudio& b);

}  // namespace HostTest
