#pragma once

// What the test gain lets a test see of the host during its run, read through
// the plug-in's exported "tavro_test_gain_probe".

#include <atomic>

struct LV2GainProbe {
  // Called in the middle of every run, on the thread that runs the plug-in.
  void (*duringRun)(void* user);
  void* user;
  // The gain control as the plug-in read it before and after the call.
  float gainBefore;
  float gainAfter;
  // Set while a run is under way; restores that came meanwhile.
  std::atomic<int> inRun;
  std::atomic<int> restoresDuringRun;
};

typedef LV2GainProbe* (*LV2GainProbeFunction)(void);
