/*
 * Keeps a block processor's configuration; growth goes through the virtual Init, so 600 frames
 * after a maximum of 512 rebuild a subclass's state too.
 */
#include "dsp/kernels/AudioProcessor.h"

namespace DSP {

void AudioProcessor::Init(int channels, int param, int blockSize) {
  numChannels = channels;
  subclassParam = param;
  maxBlockSize = blockSize;
}

void AudioProcessor::Process(float** /*in*/, unsigned numFrames, float** /*out*/) {
  if (static_cast<int>(numFrames) > maxBlockSize) SetMaxBlockSize(static_cast<int>(numFrames));
}

void AudioProcessor::SetMaxBlockSize(int frames) { Init(numChannels, subclassParam, frames); }

}  // namespace DSP
