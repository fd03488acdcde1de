#pragma once

#include <cstdint>
#include <vector>

#include "dsp/chain/ElementChain.h"
#include "dsp/element/ChannelConfig.h"

namespace DSP {

class ElementHost;

// Runs one block through the nodes of a chain in processing order: a serial
// run stays in one scratch buffer, a fork copies, a join adds, and the ends
// of the graph are summed into the output. Allocates nothing in Process.
class ElementChainProcessor {
 public:
  struct Buffer {
    std::vector<std::vector<float>> storage;
    std::vector<float*> channels;
    bool inUse = false;
  };

  ElementChainProcessor(int maxBlockSize, int maximumLane);
  virtual ~ElementChainProcessor();

  void SetChannelConfig(ChannelConfig config);
  // frames must not exceed the maximum block size. `scanned`: the caller
  // scanned io for insane samples; a series hands that on from element to
  // element, and the answer says whether the block left the last one as
  // sane as it came, scanned. `heldHost`: the host whose processing mutex
  // this thread holds for the call, if any (a series runs its elements of
  // that host as held).
  bool Process(ElementChain& chain, unsigned frames, float** io, bool scanned = false, ElementHost* heldHost = nullptr);

  unsigned GetChannelCount() const { return channelCount_; }
  // Audio: calls that ran a module otherwise than repeating its last short
  // way (any call of a chain that is not a plain series). While it stands,
  // the modules' latencies stand too, as far as their short ways follow
  // noted changes.
  uint64_t GetModuleBlockCount() const noexcept { return moduleBlocks_; }
  const std::vector<Buffer>& GetBuffers() const { return buffers_; }

 private:
  static bool IsSeries(ElementChain& chain);
  Buffer* TakeFree();
  Buffer* Owner(float** channels);
  void Release(Buffer& buffer, unsigned frames);
  void Abort(ElementChain& chain);
  // The graph's nodes in order, their ends left in use; false (aborted) when
  // the buffers ran out.
  bool RunGraph(ElementChain& chain, unsigned frames, float** io);

  int maxBlockSize_;
  int maximumLane_;
  unsigned channelCount_ = 0;
  uint64_t moduleBlocks_ = 0;
  std::vector<Buffer> buffers_;
};

}  // namespace DSP
