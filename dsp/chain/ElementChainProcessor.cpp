/*
 * Runs one block of audio through a chain's graph, in the caller's own block when the graph is a
 * plain series and through a pool of scratch buffers otherwise. SetChannelConfig builds the pool
 * and fixes the channel count, so it has to come before Process and never during it. In the graph
 * path a node's `buffer` pointer carries its input: RunGraph hands buffers forward along the
 * edges, and those still in use afterwards belong to the graph's ends, which Process sums into io.
 * Each graph run leaves the buffers free and the node pointers null, which the next one relies on.
 */
#include "dsp/chain/ElementChainProcessor.h"

#include <algorithm>
#include <cstring>

#include "dsp/element/ElementImpl.h"
#include "dsp/kernels/SignedZeros.h"

namespace DSP {

// Negative sizes are clamped here, so later casts to unsigned cannot wrap; a lane of -1 still
// gives one buffer.
ElementChainProcessor::ElementChainProcessor(int maxBlockSize, int maximumLane)
    : maxBlockSize_(std::max(0, maxBlockSize)), maximumLane_(std::max(-1, maximumLane)) {}

ElementChainProcessor::~ElementChainProcessor() = default;

void ElementChainProcessor::SetChannelConfig(ChannelConfig config) {
  channelCount_ = DSP::GetChannelCount(config);
  // One buffer per lane from 0 to maximumLane_ plus a spare for forks and joins: a maximum lane of
  // 3 gives 5 buffers.
  buffers_.resize(static_cast<size_t>(maximumLane_ + 2));
  for (Buffer& b : buffers_) {
    b.storage.resize(channelCount_);
    for (auto& c : b.storage) c.resize(static_cast<size_t>(maxBlockSize_), 0.0f);
    b.channels.resize(channelCount_);
    // Taken again on every call, because the resizes above may have moved the samples.
    for (unsigned c = 0; c < channelCount_; ++c) b.channels[c] = b.storage[c].data();
    b.inUse = false;
  }
}

ElementChainProcessor::Buffer* ElementChainProcessor::TakeFree() {
  for (Buffer& b : buffers_)
    if (!b.inUse) {
      b.inUse = true;
      return &b;
    }
  return nullptr;
}

// Finds a buffer by the address of its channel array, the same pointer that nodes hold, not by its
// samples.
ElementChainProcessor::Buffer* ElementChainProcessor::Owner(float** channels) {
  for (Buffer& b : buffers_)
    if (b.channels.data() == channels) return &b;
  return nullptr;
}

void ElementChainProcessor::Release(Buffer& buffer, unsigned frames) {
  buffer.inUse = false;
  for (unsigned c = 0; c < channelCount_; ++c) std::memset(buffer.channels[c], 0, frames * sizeof(float));
}

void ElementChainProcessor::Abort(ElementChain& chain) {
  for (Buffer& b : buffers_) b.inUse = false;
  for (auto v : boost::make_iterator_range(boost::vertices(chain.GetGraph()))) chain[v].buffer = nullptr;
}

namespace {
void Copy(float** to, float** from, unsigned channels, unsigned frames) {
  for (unsigned c = 0; c < channels; ++c) std::memcpy(to[c], from[c], frames * sizeof(float));
}
void Add(float** to, float** from, unsigned channels, unsigned frames) {
  for (unsigned c = 0; c < channels; ++c) {
    float* t = to[c];
    const float* f = from[c];
    for (unsigned i = 0; i < frames; ++i) t[i] += f[i];
  }
}
// The series path passes io as both source and destination, so SumFromZero has to work in place.
void Assign(float** to, float** from, unsigned channels, unsigned frames) {
  for (unsigned c = 0; c < channels; ++c) SumFromZero(to[c], from[c], frames);
}
}  // namespace

// Every node in the processing order feeds the next one alone, and no other
// edge exists: one root, no fork, no join, one end.
bool ElementChainProcessor::IsSeries(ElementChain& chain) {
  const ElementChain::Graph& g = chain.GetGraph();
  const std::list<ElementChain::Node>& order = chain.GetProcessingOrder();
  const size_t n = boost::num_vertices(g);
  // Three nodes need exactly two edges. The count rules out edges besides the links checked below,
  // and also rejects an empty graph, since 0 + 1 != 0.
  if (order.size() != n || boost::num_edges(g) + 1 != n) return false;
  auto next = order.begin();
  for (auto it = order.begin(); it != order.end(); ++it) {
    ++next;
    if (next == order.end()) return boost::out_degree(*it, g) == 0;
    if (boost::out_degree(*it, g) != 1 || boost::target(*boost::out_edges(*it, g).first, g) != *next) return false;
  }
  return false;
}

bool ElementChainProcessor::Process(ElementChain& chain, unsigned frames, float** io, bool scanned,
                                    ElementHost* heldHost) {
  frames = std::min(frames, static_cast<unsigned>(maxBlockSize_));
  ElementChain::Graph& g = chain.GetGraph();
  if (boost::num_vertices(g) == 0) {
    for (Buffer& b : buffers_) b.inUse = false;
    return false;
  }
  // A plain series runs in the caller's block itself: it would stay in one
  // buffer, copied in and summed out (which turns -0 into +0 and keeps
  // every sample as sane as it was).
  if (IsSeries(chain) && !buffers_.empty()) {
    SeriesRun run(heldHost);
    // Each element's answer becomes the next one's `scanned`, so the last answer is the one
    // returned.
    for (ElementChain::Node node : chain.GetProcessingOrder())
      for (const auto& e : g[node].elements)
        if (e) scanned = run.Run(e.get(), e->AsElementImpl(), frames, io, scanned);
    if (run.GetOwnBlocks()) ++moduleBlocks_;
    Assign(io, io, channelCount_, frames);
    return scanned;
  }
  // Counted before the run, so a block that aborts or throws counts too.
  ++moduleBlocks_;
  try {
    // When the buffers run out, io still holds the input, because RunGraph only reads it.
    if (!RunGraph(chain, frames, io)) return false;
  } catch (...) {
    // As a finished block leaves them: the next starts from free buffers.
    Abort(chain);
    throw;
  }
  // The ends summed onto silence, the first one in the same pass that
  // clears the output (0 + x, as the sum gives it: -0 comes out +0).
  bool first = true;
  for (Buffer& b : buffers_) {
    if (!b.inUse) continue;
    if (first) Assign(io, b.channels.data(), channelCount_, frames);
    else Add(io, b.channels.data(), channelCount_, frames);
    first = false;
  }
  // No end left a buffer in use, so the output is silence rather than the untouched input.
  if (first)
    for (unsigned c = 0; c < channelCount_; ++c) std::memset(io[c], 0, frames * sizeof(float));
  for (Buffer& b : buffers_) b.inUse = false;
  for (auto v : boost::make_iterator_range(boost::vertices(g))) g[v].buffer = nullptr;
  return false;
}

// Depends on the processing order placing a node after all its predecessors; otherwise a node
// would run before its input is complete.
bool ElementChainProcessor::RunGraph(ElementChain& chain, unsigned frames, float** io) {
  ElementChain::Graph& g = chain.GetGraph();
  for (ElementChain::Node node : chain.GetProcessingOrder()) {
    ElementChain::ElementProperties& p = g[node];
    float** input = p.buffer;
    // No predecessor delivered anything, so this is a root. It works on a copy of io, which keeps
    // the input intact for further roots.
    if (!input) {
      Buffer* b = TakeFree();
      if (!b) {
        Abort(chain);
        return false;
      }
      Copy(b->channels.data(), io, channelCount_, frames);
      input = b->channels.data();
    }
    for (const auto& e : p.elements)
      if (e) e->Process(frames, input);

    const auto outDegree = boost::out_degree(node, g);
    if (outDegree == 1) {
      ElementChain::Node target = boost::target(*boost::out_edges(node, g).first, g);
      float**& targetBuffer = g[target].buffer;
      // The first arrival hands over its buffer without a copy; later ones are added to it and
      // their buffers freed. With A and B both feeding C, C runs in A's buffer and B's returns to
      // the pool.
      if (!targetBuffer) {
        targetBuffer = input;
      } else {
        Add(targetBuffer, input, channelCount_, frames);
        if (Buffer* own = Owner(input)) Release(*own, frames);
      }
      p.buffer = nullptr;
    } else if (outDegree > 1) {
      for (auto e : boost::make_iterator_range(boost::out_edges(node, g))) {
        float**& targetBuffer = g[boost::target(e, g)].buffer;
        if (targetBuffer) {
          Add(targetBuffer, input, channelCount_, frames);
        } else {
          // The input stays in use until every edge is served, so a fork into two fresh targets
          // holds three buffers at once.
          Buffer* b = TakeFree();
          if (!b) {
            Abort(chain);
            return false;
          }
          Copy(b->channels.data(), input, channelCount_, frames);
          targetBuffer = b->channels.data();
        }
      }
      p.buffer = nullptr;
      if (Buffer* own = Owner(input)) Release(*own, frames);
    }
    // No edge: an end of the graph; its buffer stays in use for the output.
  }
  return true;
}

}  // namespace DSP
