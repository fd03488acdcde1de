#pragma once

// What a seam test plug-in saw of its host, read by the tests through the
// plug-in's exported "SeamTestProbe".

#include <stdint.h>

struct SeamProbe {
  int32_t entered;            // entry point calls
  intptr_t hostVersion;       // audioMasterVersion answered at entry
  char vendor[64];            // audioMasterGetVendorString at entry
  char product[64];
  intptr_t vendorAnswer;
  intptr_t sampleRate;        // audioMasterGetSampleRate at effOpen... asked in effMainsChanged(1)
  int32_t opened;
  int32_t closed;
  int32_t blockSize;
  float rate;                 // effSetSampleRate
  int32_t connectedOutputs;   // bit mask of effConnectOutput
  int32_t mainsOn;            // effMainsChanged(1) calls
  int32_t mainsOff;
  intptr_t pinInput[3];       // audioMasterPinConnected for inputs 0..2, asked in processReplacing
  intptr_t pinOutput[3];
  int32_t timeFlags;          // VstTimeInfo flags seen by the last processReplacing
  double timeSamplePos;
  double timeTempo;
  int32_t processed;          // processReplacing calls
  int32_t events;             // MIDI events received
  int32_t lastDelta;
  uint8_t lastData[4];
  int32_t lastEventFlags;
  void* editParent;           // effEditOpen's pointer
  int32_t editIdles;
  int32_t idles;              // effIdle calls
  int32_t badIndex;           // parameter calls with an index beyond numParams
  // Set by a test: processReplacing asks for the host's texts into these.
  int32_t askTextsInProcess;
  char processVendor[64];
  char processProduct[64];
  intptr_t processVendorAnswer;
  // Set by a test: effGetEffectName answers 0 (no name).
  int32_t unnamed;
  // Set by a test: the next processReplacing makes this its initialDelay,
  // tells the host with audioMasterIOChanged and clears it.
  int32_t delayInProcess;
  intptr_t ioChangedAnswer;   // the host's answer to that call
};

typedef struct SeamProbe* (*SeamTestProbeFunction)(void);
