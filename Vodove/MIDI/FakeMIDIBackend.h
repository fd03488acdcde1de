#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "Vodove/MIDI/MIDIDevice.h"

namespace Vodove {

// A MIDI system in memory for tests: devices are declared up front, inputs are
// fed by the test, outputs keep what was written. Install it with
// MIDIBackend::SetCurrent (ScopedFakeMIDI does both).
class FakeMIDIBackend : public MIDIBackend {
 public:
  struct Device {
    bool present = true;
    bool hasName = true;
    std::string name;
    bool input = false;
    bool output = false;
    bool failOpen = false;
    int32_t openCount = 0;  // streams currently open on it
    std::deque<Message> pending;
    std::vector<Message> written;
    std::vector<int> writeSizes;  // messages per Write call
  };

  std::vector<Device> devices;
  int initializeCount = 0;
  int terminateCount = 0;

  int AddInput(const std::string& name);
  int AddOutput(const std::string& name);
  void Feed(int number, uint8_t status, uint8_t data1, uint8_t data2);

  void Initialize() override { ++initializeCount; }
  void Terminate() override { ++terminateCount; }
  int CountDevices() override { return int(devices.size()); }
  DeviceDescription GetDeviceInfo(int number) override;
  int OpenInput(int number, Stream& stream) override;
  int OpenOutput(int number, Stream& stream) override;
  void Close(Stream stream) override;
  int Read(Stream stream, Message* messages, int count) override;
  int Write(Stream stream, const Message* messages, int count) override;

 private:
  int OpenStream(int number, bool input, Stream& stream);
  std::map<Stream, int> streams_;
  uintptr_t nextStream_ = 1;
};

class ScopedFakeMIDI {
 public:
  ScopedFakeMIDI() { MIDIBackend::SetCurrent(&backend); }
  ~ScopedFakeMIDI() { MIDIBackend::SetCurrent(nullptr); }
  FakeMIDIBackend backend;
};

}  // namespace Vodove
