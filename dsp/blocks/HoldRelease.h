#pragma once

namespace DSP {

// Meter ballistics: jumps to values further from rest than shown, holds them,
// then glides back to rest exponentially and snaps when close.
class HoldRelease {
 public:
  void Init(unsigned holdMs, unsigned releaseMs, bool ignoreFalls, bool ignoreRises, float rateHz, float rest,
            float threshold);
  void Init(unsigned holdMs, unsigned releaseMs, bool ignoreFalls, bool ignoreRises, double rateHz, float rest,
            float threshold);
  float Update(float x);
  void ProcessBlock(unsigned n, float* data);
  // Two followers over blocks of one length in arrays that do not overlap,
  // their steps interleaved so that the two recursions overlap in time: each
  // array and follower ends as its own ProcessBlock leaves it.
  static void ProcessPair(unsigned n, HoldRelease& a, float* dataA, HoldRelease& b, float* dataB);
  void Reset();

  float value = 0;
  float releaseCoef = 1;
  float rest = 0;
  float threshold = 0;
  int holdCount = 0;
  int holdLength = 0;
  bool ignoreFalls = false;
  bool ignoreRises = false;
};

}  // namespace DSP
