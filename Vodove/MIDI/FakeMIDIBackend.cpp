/*
 * Keeps MIDI devices in memory, so that code written against MIDIBackend runs without hardware.
 * Devices are added first and are known by their index; opening one yields a stream handle that
 * leads back to it. Feed queues messages that Read later takes out in order, while Write records
 * what was sent and the size of each call.
 */
#include "Vodove/MIDI/FakeMIDIBackend.h"

namespace Vodove {

int FakeMIDIBackend::AddInput(const std::string& name) {
  Device d;
  d.name = name;
  d.input = true;
  devices.push_back(d);
  return int(devices.size()) - 1;
}

int FakeMIDIBackend::AddOutput(const std::string& name) {
  Device d;
  d.name = name;
  d.output = true;
  devices.push_back(d);
  return int(devices.size()) - 1;
}

void FakeMIDIBackend::Feed(int number, uint8_t status, uint8_t data1, uint8_t data2) {
  Message m;
  // Status goes in the lowest byte: 0x90, 60, 100 becomes 0x643C90.
  m.message = int32_t(uint32_t(status) | uint32_t(data1) << 8 | uint32_t(data2) << 16);
  // An unknown device number throws here, unlike the calls below, which answer with an error or an
  // empty description.
  devices.at(size_t(number)).pending.push_back(m);
}

MIDIBackend::DeviceDescription FakeMIDIBackend::GetDeviceInfo(int number) {
  DeviceDescription d;
  if (number < 0 || size_t(number) >= devices.size() || !devices[size_t(number)].present) return d;
  const Device& dev = devices[size_t(number)];
  d.present = true;
  // The name points into the device's own string, so it is not to be kept once the devices change.
  d.name = dev.hasName ? dev.name.c_str() : nullptr;
  d.input = dev.input;
  d.output = dev.output;
  return d;
}

int FakeMIDIBackend::OpenStream(int number, bool input, Stream& stream) {
  stream = nullptr;
  if (number < 0 || size_t(number) >= devices.size()) return -1;
  Device& dev = devices[size_t(number)];
  if (dev.failOpen || (input ? !dev.input : !dev.output)) return -1;
  // Handles are counter values, not addresses, and must never be dereferenced. Each open gets its
  // own, even on the same device.
  stream = reinterpret_cast<Stream>(nextStream_++);
  streams_[stream] = number;
  ++dev.openCount;
  return 0;
}

int FakeMIDIBackend::OpenInput(int number, Stream& stream) { return OpenStream(number, true, stream); }

int FakeMIDIBackend::OpenOutput(int number, Stream& stream) { return OpenStream(number, false, stream); }

void FakeMIDIBackend::Close(Stream stream) {
  auto it = streams_.find(stream);
  // An unknown or already closed stream is ignored, so openCount drops once per open.
  if (it == streams_.end()) return;
  --devices[size_t(it->second)].openCount;
  streams_.erase(it);
}

int FakeMIDIBackend::Read(Stream stream, Message* messages, int count) {
  auto it = streams_.find(stream);
  if (it == streams_.end()) return -1;
  Device& dev = devices[size_t(it->second)];
  int n = 0;
  while (n < count && !dev.pending.empty()) {
    messages[n++] = dev.pending.front();
    dev.pending.pop_front();
  }
  return n;
}

int FakeMIDIBackend::Write(Stream stream, const Message* messages, int count) {
  auto it = streams_.find(stream);
  if (it == streams_.end()) return -1;
  Device& dev = devices[size_t(it->second)];
  dev.written.insert(dev.written.end(), messages, messages + count);
  // Keeps the call boundaries, which the joined message list loses.
  dev.writeSizes.push_back(count);
  return 0;
}

}  // namespace Vodove
