#include "dsp/blocks/MultichannelBuffer.h"

#include <utility>

#include "math/IPPMemory.h"

namespace DSP {

MultichannelBuffer::MultichannelBuffer(unsigned channels) : numChannels_(channels) { updateChannelPointers(); }

MultichannelBuffer::MultichannelBuffer(unsigned channels, unsigned frames) : numChannels_(channels) {
  updateChannelPointers();
  setNumFrames(frames);
}

MultichannelBuffer::MultichannelBuffer(const MultichannelBuffer& other)
    : numChannels_(other.numChannels_), capacity_(other.capacity_), numFrames_(other.numFrames_), data_(other.data_) {
  updateChannelPointers();
}

MultichannelBuffer& MultichannelBuffer::operator=(const MultichannelBuffer& other) {
  if (this == &other) return *this;
  unsigned oldTotal = capacity_ * numChannels_;
  numChannels_ = other.numChannels_;
  // The block is reused: the stride is whatever fits the old storage.
  capacity_ = numChannels_ ? oldTotal / numChannels_ : 0;
  numFrames_ = 0;  // the samples are replaced below
  data_.resize(static_cast<size_t>(numChannels_) * capacity_);
  updateChannelPointers();
  setNumFrames(other.numFrames_);
  if (other.numFrames_) {
    for (unsigned i = 0; i < numChannels_; ++i)
      IPP::Move_8u(numFrames_ * 4u, other.channelSpans_[i].data, channelPointers_[i]);
  }
  return *this;
}

MultichannelBuffer::~MultichannelBuffer() {
  for (multichannel_buffer_detail::canary_node* n = head_.next; n; n = n->next)
    if (n->target) n->target->invalidate();
  multichannel_buffer_detail::unlink(head_);
}

void MultichannelBuffer::resize(unsigned frames) {
  if (frames <= capacity_) return;
  std::vector<float> oldData;
  std::vector<ChannelSpan<float>> oldSpans;
  bool keep = numFrames_ != 0;
  if (keep) {
    oldData.swap(data_);
    oldSpans.swap(channelSpans_);
  }
  capacity_ = frames;
  data_.assign(static_cast<size_t>(numChannels_) * capacity_, 0.0f);
  updateChannelPointers();
  if (keep) {
    for (size_t i = 0; i < oldSpans.size() && i < numChannels_; ++i) {
      if (channelSpans_[i].frames == 0 || !oldSpans[i].data) continue;
      IPP::Move_8u(static_cast<uint32_t>(oldSpans[i].frames * 4u), oldSpans[i].data, channelPointers_[i]);
    }
  }
}

void MultichannelBuffer::updateChannelPointers() {
  channelPointers_.resize(numChannels_, nullptr);
  channelSpans_.resize(numChannels_);
  for (unsigned i = 0; i < numChannels_; ++i) {
    float* p = data_.empty() ? nullptr : data_.data() + static_cast<size_t>(i) * capacity_;
    channelPointers_[i] = p;
    channelSpans_[i] = ChannelSpan<float>(p, numFrames_);
  }
}

void MultichannelBuffer::setNumFrames(unsigned frames) {
  resize(frames);
  numFrames_ = frames;
  updateChannelPointers();
}

bool MultichannelBuffer::append(const MultichannelBuffer& other) {
  if (other.numChannels_ != numChannels_) return false;
  unsigned start = numFrames_;
  unsigned add = other.numFrames_;
  if (add == 0) return true;
  if (&other == this) {
    MultichannelBuffer copy(other);
    return append(copy);
  }
  setNumFrames(start + add);
  for (unsigned i = 0; i < numChannels_; ++i)
    IPP::Move_8u(add * 4u, other.channelPointers_[i], channelPointers_[i] + start);
  return true;
}

}  // namespace DSP
