/*
 * Opens one MIDI input or output through a replaceable backend and turns packed 32-bit messages
 * into events and back. A device looks the backend up again whenever it touches its stream, so the
 * stream has to be closed before another backend is installed. Read pulls a batch, shares it among
 * consumers by key and updates the held-note bits that IsNoteOn answers from; Write packs events
 * in chunks. No lock is taken here, so callers sharing a device must keep their calls apart.
 */
#include "Vodove/MIDI/MIDIDevice.h"

#include <cmath>

#include <portmidi.h>

namespace Vodove {

namespace {

class PortMidiBackend : public MIDIBackend {
 public:
  void Initialize() override { Pm_Initialize(); }
  void Terminate() override { Pm_Terminate(); }
  int CountDevices() override { return Pm_CountDevices(); }
  DeviceDescription GetDeviceInfo(int number) override {
    DeviceDescription d;
    const PmDeviceInfo* info = Pm_GetDeviceInfo(number);
    if (!info) return d;
    d.present = true;
    d.name = info->name;
    d.input = info->input != 0;
    d.output = info->output != 0;
    return d;
  }
  int OpenInput(int number, Stream& stream) override {
    PortMidiStream* s = nullptr;
    PmError e = Pm_OpenInput(&s, number, nullptr, 0, nullptr, nullptr);
    stream = e == pmNoError ? s : nullptr;
    return e == pmNoError ? 0 : int(e);
  }
  int OpenOutput(int number, Stream& stream) override {
    PortMidiStream* s = nullptr;
    // The last argument is a latency of 0, with which PortMidi ignores timestamps and sends at
    // once.
    PmError e = Pm_OpenOutput(&s, number, nullptr, 0, nullptr, nullptr, 0);
    stream = e == pmNoError ? s : nullptr;
    return e == pmNoError ? 0 : int(e);
  }
  void Close(Stream stream) override { Pm_Close(static_cast<PortMidiStream*>(stream)); }
  int Read(Stream stream, Message* messages, int count) override {
    // The arrays are cast rather than copied, so Message must match PmEvent in size and field
    // order; the assertion checks the size.
    static_assert(sizeof(Message) == sizeof(PmEvent), "message layout");
    return Pm_Read(static_cast<PortMidiStream*>(stream), reinterpret_cast<PmEvent*>(messages), count);
  }
  int Write(Stream stream, const Message* messages, int count) override {
    return Pm_Write(static_cast<PortMidiStream*>(stream),
                    const_cast<PmEvent*>(reinterpret_cast<const PmEvent*>(messages)), count);
  }
};

PortMidiBackend portMidi;
MIDIBackend* current = &portMidi;

}  // namespace

MIDIBackend& MIDIBackend::Current() { return *current; }

void MIDIBackend::SetCurrent(MIDIBackend* backend) { current = backend ? backend : &portMidi; }

MIDIDevice::MIDIDevice(bool isInput, int32_t deviceNumber) : isInput_(isInput), deviceNumber_(deviceNumber) {
  consumerKeys_.reserve(100);
  events_.reserve(MaxEventsPerRead);
}

MIDIDevice::~MIDIDevice() { Close(); }

bool MIDIDevice::Open() {
  if (stream_) return false;
  MIDIBackend& midi = MIDIBackend::Current();
  MIDIBackend::Stream s = nullptr;
  int error = isInput_ ? midi.OpenInput(deviceNumber_, s) : midi.OpenOutput(deviceNumber_, s);
  if (error != 0 || !s) return false;
  stream_ = s;
  return true;
}

void MIDIDevice::Close() {
  if (!stream_) return;
  MIDIBackend::Current().Close(stream_);
  stream_ = nullptr;
}

void MIDIDevice::Read(std::vector<MIDIEvent>& events, uint64_t consumerKey) {
  if (!stream_ || !isInput_) return;
  bool seen = false;
  for (uint64_t k : consumerKeys_)
    if (k == consumerKey) seen = true;
  // A key already served in this batch means that consumer is back for more. With calls from A, B,
  // A the first reads a batch, the second shares it and the third reads the next, whether or not
  // other consumers saw the last one.
  if (consumerKeys_.empty() || seen) {
    consumerKeys_.clear();
    events_.clear();
    scratch_.resize(MaxEventsPerRead);
    int n = MIDIBackend::Current().Read(stream_, scratch_.data(), int(MaxEventsPerRead));
    // A negative n, an error, passes this cap and skips the loop, which leaves an empty batch.
    if (n > int(MaxEventsPerRead)) n = int(MaxEventsPerRead);
    for (int i = 0; i < n; ++i) {
      uint32_t m = uint32_t(scratch_[i].message);
      MIDIEvent e;
      // Status 0x93 with data 60 and 100 arrives as 0x643C93: channel 3, status 0x90, then 60 and
      // 100.
      e.channel = uint8_t(m & 0x0F);
      e.status = uint8_t(m & 0xF0);
      e.data1 = uint8_t((m >> 8) & 0xFF);
      e.data2 = uint8_t((m >> 16) & 0xFF);
      unsigned note = e.data1 & 0x7F;
      // Notes 0 to 63 use word 0 and 64 to 127 use word 1, so note 127 is bit 63 of word 1. The
      // channel plays no part: a note off on one channel clears a note begun on another.
      uint64_t bit = uint64_t(1) << (note & 63);
      if (e.status == 0x80 || (e.status == 0x90 && e.data2 == 0))
        noteState_[note >> 6] &= ~bit;
      else if (e.status == 0x90)
        noteState_[note >> 6] |= bit;
      events_.push_back(e);
    }
  }
  events.assign(events_.begin(), events_.end());
  consumerKeys_.push_back(consumerKey);
}

void MIDIDevice::Flush() {
  consumerKeys_.clear();
  events_.clear();
  if (!stream_ || !isInput_) return;
  scratch_.resize(MaxEventsPerRead);
  MIDIBackend::Current().Read(stream_, scratch_.data(), int(MaxEventsPerRead));
}

void MIDIDevice::Write(const std::vector<MIDIEvent>& events) {
  if (!stream_ || isInput_) return;
  for (size_t start = 0; start < events.size(); start += MaxEventsPerRead) {
    size_t n = std::min<size_t>(MaxEventsPerRead, events.size() - start);
    scratch_.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const MIDIEvent& e = events[start + i];
      scratch_[i].message = int32_t(uint32_t(e.channel & 0x0F) | uint32_t(e.status & 0xF0) |
                                    uint32_t(e.data1) << 8 | uint32_t(e.data2) << 16);
      scratch_[i].timestamp = int32_t(std::round(e.time));
    }
    MIDIBackend::Current().Write(stream_, scratch_.data(), int(n));
  }
}

bool MIDIDevice::IsNoteOn(unsigned note) const {
  if (note > 127) return false;
  return (noteState_[note >> 6] >> (note & 63)) & 1;
}

}  // namespace Vodove
