#pragma once

namespace DSP {

// Base of the block processors that are not elements. Init stores the
// configuration; subclasses override it, store the same values and build
// their state. Process grows the block size on demand by re-initialising.
class AudioProcessor {
 public:
  AudioProcessor() = default;
  virtual ~AudioProcessor() {}

  // subclassParam is the subclass's own value (a sample rate, for example).
  virtual void Init(int numChannels, int subclassParam, int maxBlockSize);
  // Only guards the block size: a block larger than the maximum calls
  // SetMaxBlockSize(numFrames) first.
  virtual void Process(float** in, unsigned numFrames, float** out);
  virtual void Reset() {}
  // Re-initialises through Init with the new block size.
  virtual void SetMaxBlockSize(int frames);

  int GetMaxBlockSize() const { return maxBlockSize; }
  int GetNumChannels() const { return numChannels; }
  int GetSubclassParam() const { return subclassParam; }

 protected:
  int maxBlockSize = 0;
  int numChannels = 0;
  int subclassParam = 0;
};

}  // namespace DSP
