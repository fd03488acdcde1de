#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/exception.hpp>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "dsp/element/Element.h"

namespace DSP {

// Raised when an edge would close a cycle. The edge is not kept: the chain
// stays as it was before the call.
class ChainCycleError : public boost::not_a_dag {
 public:
  ChainCycleError(const String& from, const String& to);
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// A directed acyclic graph of processing nodes, each holding one or more
// elements, with a processing order and a grid layout recomputed after every
// change. Not thread-safe: one owner thread per instance.
// What a caller passes when adding a node: four option flags and a name
// (empty for the name of the node's first element).
struct ElementChainNodeOptions {
  std::array<uint8_t, 4> flags{{0, 0, 0, 0}};
  String name;
};

class ElementChain {
 public:
  typedef ElementChainNodeOptions NodeOptions;

  struct ElementProperties {
    String name;
    std::vector<std::shared_ptr<Element>> elements;
    std::array<uint8_t, 4> options{{0, 0, 0, 0}};
    int id = 0;
    // Scratch of the chain processor: the buffer the node processes.
    float** buffer = nullptr;
    // Depth-first colour: 0 not visited, 1 being visited, 4 finished.
    uint32_t colour = 0;
    unsigned index = 0;
  };

  struct NodeLayout {
    checked_value<int> column;
    checked_value<int> row;
  };

  typedef boost::adjacency_list<boost::listS, boost::listS, boost::bidirectionalS, ElementProperties,
                                boost::no_property, boost::no_property, boost::listS>
      Graph;
  typedef Graph::vertex_descriptor Node;
  typedef std::map<unsigned, NodeLayout> Layout;

  static Node NoNode() { return Graph::null_vertex(); }

  explicit ElementChain(int maximumLane);
  ElementChain(const ElementChain& other);
  ElementChain& operator=(const ElementChain&) = delete;
  virtual ~ElementChain();

  virtual const Layout& GetLayout() const { return layout_; }

  Node AddNode(const std::shared_ptr<Element>& element, const NodeOptions& options = NodeOptions());
  Node AddNode(const std::vector<std::shared_ptr<Element>>& elements, const NodeOptions& options = NodeOptions());
  void RemoveNode(Node node);
  void RemoveNode(int id);
  Node FindNode(int id) const;
  Node FindNode(const String& name) const;
  bool HasNode(const String& name) const;

  // An edge that would close a cycle throws ChainCycleError and is dropped.
  void AddEdge(Node from, Node to);
  void AddEdge(int from, int to);
  void AddEdge(const String& from, const String& to);
  void RemoveEdge(Node from, Node to);
  void RemoveEdge(int from, int to);
  void DisconnectNode(Node node);
  void DisconnectNode(int id);
  void RemoveInEdges(Node node);
  void RemoveInEdges(int id);
  void RemoveOutEdges(Node node);
  void RemoveOutEdges(int id);
  unsigned GetInDegree(Node node) const;
  unsigned GetInDegree(int id) const;
  unsigned GetOutDegree(Node node) const;
  unsigned GetOutDegree(int id) const;
  bool GetNodeOption(Node node, unsigned flag) const;
  bool GetNodeOption(int id, unsigned flag) const;

  // Removes everything; no Changed emission.
  void Clear();
  // Removes every edge; order and layout stay until the next change.
  void DisconnectAll();
  bool IsAcyclic() const;

  int GetMaximumLane() const { return maximumLane_; }
  unsigned GetNodeCount() const { return static_cast<unsigned>(boost::num_vertices(graph_)); }
  const std::list<Node>& GetProcessingOrder() const { return order_; }
  Graph& GetGraph() { return graph_; }
  const Graph& GetGraph() const { return graph_; }
  ElementProperties& operator[](Node node) { return graph_[node]; }
  const ElementProperties& operator[](Node node) const { return graph_[node]; }
  // Node names in processing order.
  std::vector<String> GetOrderedNames() const;

  Signal<void>& Changed() { return changed_; }

 private:
  void UpdateOrder();
  void Visit(Node node);
  void RebuildLayout();

  Signal<void> changed_;
  int maximumLane_;
  int nextId_ = 0;
  Graph graph_;
  std::list<Node> order_;
  Layout layout_;
};

}  // namespace DSP
