#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/String.h"
#include "Vodove/MIDI/MIDIEvent.h"

namespace Vodove {

// The MIDI system calls the devices make, PortMidi's by default. Tests install
// a fake (FakeMIDIBackend) for the whole process.
class MIDIBackend {
 public:
  struct DeviceDescription {
    bool present = false;  // false: no information for that number
    const char* name = nullptr;
    bool input = false;
    bool output = false;
  };
  typedef void* Stream;
  // Messages as PortMidi packs them: status | data1 << 8 | data2 << 16.
  struct Message {
    int32_t message = 0;
    int32_t timestamp = 0;
  };

  virtual ~MIDIBackend() = default;
  virtual void Initialize() = 0;
  virtual void Terminate() = 0;
  virtual int CountDevices() = 0;
  virtual DeviceDescription GetDeviceInfo(int number) = 0;
  // 0 on success with the stream set; an error number otherwise.
  virtual int OpenInput(int number, Stream& stream) = 0;
  virtual int OpenOutput(int number, Stream& stream) = 0;
  virtual void Close(Stream stream) = 0;
  // Up to count messages; a negative answer is an error.
  virtual int Read(Stream stream, Message* messages, int count) = 0;
  virtual int Write(Stream stream, const Message* messages, int count) = 0;

  // The process's backend (PortMidi unless one was installed).
  static MIDIBackend& Current();
  // Installs a backend (null restores PortMidi); not thread-safe, for tests.
  static void SetCurrent(MIDIBackend* backend);
};

// One MIDI input or output, held by a shared pointer.
class MIDIDevice {
 public:
  static const unsigned MaxEventsPerRead = 1024;

  MIDIDevice(bool isInput, int32_t deviceNumber);
  ~MIDIDevice();
  MIDIDevice(const MIDIDevice&) = delete;
  MIDIDevice& operator=(const MIDIDevice&) = delete;

  bool IsInput() const { return isInput_; }
  int32_t GetDeviceNumber() const { return deviceNumber_; }
  bool IsOpen() const { return stream_ != nullptr; }

  // False when already open or when the MIDI system refuses.
  bool Open();
  void Close();
  // Open inputs only. Consumers sharing the stream each pass a key of their
  // own; each receives every batch once, and the first to come back starts
  // the next batch.
  void Read(std::vector<MIDIEvent>& events, uint64_t consumerKey);
  // Empties the batch and discards up to 1024 pending events.
  void Flush();
  // Open outputs only; sent in chunks of at most 1024.
  void Write(const std::vector<MIDIEvent>& events);

  // Note numbers held on by the events read so far.
  bool IsNoteOn(unsigned note) const;

 private:
  bool isInput_;
  int32_t deviceNumber_;
  MIDIBackend::Stream stream_ = nullptr;
  std::vector<uint64_t> consumerKeys_;
  std::vector<MIDIEvent> events_;
  uint64_t noteState_[2] = {0, 0};
  std::vector<MIDIBackend::Message> scratch_;
};

}  // namespace Vodove
