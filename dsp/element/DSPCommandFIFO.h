#pragma once

#include <cstdint>
#include <memory>

#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/String.h"
#include "dsp/element/DSPCommand.h"

namespace DSP {

// Ring of command pointers between one producing and one consuming side.
// Holds at most size - 1 commands; a growable FIFO doubles when full.
class DSPCommandFIFO {
 public:
  DSPCommandFIFO(const String& name, unsigned size, bool growable);
  ~DSPCommandFIFO();
  DSPCommandFIFO(const DSPCommandFIFO&) = delete;
  DSPCommandFIFO& operator=(const DSPCommandFIFO&) = delete;

  // False (and nothing stored) only when full and not growable.
  bool Push(DSPCommand* command);
  bool Pop(DSPCommand*& command);

  const String& GetName() const { return name_; }
  unsigned GetSize() const;
  unsigned GetCount() const;
  bool IsEmpty() const { return GetCount() == 0; }
  const Atomic::CriticalSection& GetReadLock() const { return readLock_; }
  const Atomic::CriticalSection& GetWriteLock() const { return writeLock_; }

 private:
  void Grow();

  String name_;
  bool growable_;
  uint32_t readIndex_ = 0;
  uint32_t writeIndex_ = 0;
  uint32_t size_;
  DSPCommand** slots_;
  Atomic::CriticalSection readLock_;
  Atomic::CriticalSection writeLock_;
};

}  // namespace DSP
