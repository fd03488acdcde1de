/*
 * Keeps elements as nodes of a directed graph without cycles and derives from it a linear order
 * and a grid layout. Adding or removing nodes or edges ends in UpdateOrder, which sorts the nodes
 * depth first, renumbers them, rebuilds the layout from the new order and at last signals the
 * change. Overloads taking an id or a name look up the graph node first; a failed lookup gives
 * NoNode(), which the edits ignore and the queries answer with zero or false. A cycle shows up
 * during the sort, as boost::not_a_dag.
 */
#include "dsp/chain/ElementChain.h"

#include <set>

namespace DSP {

namespace {

// gcc 12 finds an optional of the graph's named-vertex lookup used
// uninitialised inside add_vertex (a graph without names never reads it).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
ElementChain::Node AddVertex(const ElementChain::ElementProperties& p, ElementChain::Graph& graph) {
  return boost::add_vertex(p, graph);
}
#pragma GCC diagnostic pop

}  // namespace

ChainCycleError::ChainCycleError(const String& from, const String& to)
    : message_(String("The graph must be a DAG: an edge from \"%1\" to \"%2\" would close a cycle")
                   .Arg(from)
                   .Arg(to)
                   .StdString()) {}

ElementChain::ElementChain(int maximumLane) : maximumLane_(maximumLane) {}

// Node handles of the two graphs differ, so map leads from each old node to its copy while the
// edges are rebuilt. The copy holds the same elements but starts without buffers. It keeps the
// ids, and taking over nextId_ stops a later AddNode from repeating one of them.
ElementChain::ElementChain(const ElementChain& other) : maximumLane_(other.maximumLane_), nextId_(other.nextId_) {
  std::map<Node, Node> map;
  for (auto v : boost::make_iterator_range(boost::vertices(other.graph_))) {
    ElementProperties p = other.graph_[v];
    p.buffer = nullptr;
    p.colour = 0;
    map[v] = AddVertex(p, graph_);
  }
  for (auto e : boost::make_iterator_range(boost::edges(other.graph_)))
    boost::add_edge(map[boost::source(e, other.graph_)], map[boost::target(e, other.graph_)], graph_);
  UpdateOrder();
}

ElementChain::~ElementChain() = default;

ElementChain::Node ElementChain::AddNode(const std::shared_ptr<Element>& element, const NodeOptions& options) {
  return AddNode(std::vector<std::shared_ptr<Element>>{element}, options);
}

ElementChain::Node ElementChain::AddNode(const std::vector<std::shared_ptr<Element>>& elements,
                                         const NodeOptions& options) {
  ElementProperties p;
  // Names are not checked for duplicates; FindNode by name returns the first match in vertex
  // order.
  if (options.name.Length()) p.name = options.name;
  else if (!elements.empty() && elements.front()) p.name = elements.front()->GetName();
  p.elements = elements;
  p.options = options.flags;
  p.id = nextId_++;
  Node node = AddVertex(p, graph_);
  // Appends the new node behind the first other node without outgoing edges: with A -> B, adding C
  // gives B -> C. If several nodes are open-ended, only the first in vertex order is linked. The
  // new node leads nowhere yet, so this cannot close a cycle.
  if (boost::num_vertices(graph_) >= 2) {
    for (auto v : boost::make_iterator_range(boost::vertices(graph_))) {
      if (v == node || boost::out_degree(v, graph_) != 0) continue;
      boost::add_edge(v, node, graph_);
      break;
    }
  }
  UpdateOrder();
  return node;
}

void ElementChain::RemoveNode(Node node) {
  if (node == NoNode()) return;
  order_.remove(node);
  // Boost requires a vertex to have no edges left before it is removed. The neighbours are not
  // joined up: taking B out of A -> B -> C leaves A and C unconnected.
  boost::clear_vertex(node, graph_);
  boost::remove_vertex(node, graph_);
  UpdateOrder();
}

void ElementChain::RemoveNode(int id) { RemoveNode(FindNode(id)); }

ElementChain::Node ElementChain::FindNode(int id) const {
  for (auto v : boost::make_iterator_range(boost::vertices(graph_)))
    if (graph_[v].id == id) return v;
  return NoNode();
}

ElementChain::Node ElementChain::FindNode(const String& name) const {
  for (auto v : boost::make_iterator_range(boost::vertices(graph_)))
    if (graph_[v].name == name) return v;
  return NoNode();
}

bool ElementChain::HasNode(const String& name) const { return FindNode(name) != NoNode(); }

void ElementChain::AddEdge(Node from, Node to) {
  if (from == NoNode() || to == NoNode()) return;
  // The edge goes in first and the sort serves as the cycle test. On failure order_ is only half
  // built, so the edge is taken out and the order made again before the error leaves. An edge from
  // a node to itself is refused this way too.
  auto added = boost::add_edge(from, to, graph_).first;
  try {
    UpdateOrder();
  } catch (const boost::not_a_dag&) {
    boost::remove_edge(added, graph_);
    UpdateOrder();
    throw ChainCycleError(graph_[from].name, graph_[to].name);
  }
}

void ElementChain::AddEdge(int from, int to) { AddEdge(FindNode(from), FindNode(to)); }
void ElementChain::AddEdge(const String& from, const String& to) { AddEdge(FindNode(from), FindNode(to)); }

void ElementChain::RemoveEdge(Node from, Node to) {
  if (from == NoNode() || to == NoNode()) return;
  boost::remove_edge(from, to, graph_);
  UpdateOrder();
}

void ElementChain::RemoveEdge(int from, int to) { RemoveEdge(FindNode(from), FindNode(to)); }

void ElementChain::DisconnectNode(Node node) {
  if (node == NoNode()) return;
  boost::clear_vertex(node, graph_);
  UpdateOrder();
}

void ElementChain::DisconnectNode(int id) { DisconnectNode(FindNode(id)); }

void ElementChain::RemoveInEdges(Node node) {
  // With no edge to remove there is no reordering and no change signal.
  if (node == NoNode() || boost::in_degree(node, graph_) == 0) return;
  boost::clear_in_edges(node, graph_);
  UpdateOrder();
}

void ElementChain::RemoveInEdges(int id) { RemoveInEdges(FindNode(id)); }

void ElementChain::RemoveOutEdges(Node node) {
  if (node == NoNode() || boost::out_degree(node, graph_) == 0) return;
  boost::clear_out_edges(node, graph_);
  UpdateOrder();
}

void ElementChain::RemoveOutEdges(int id) { RemoveOutEdges(FindNode(id)); }

unsigned ElementChain::GetInDegree(Node node) const {
  return node == NoNode() ? 0u : static_cast<unsigned>(boost::in_degree(node, graph_));
}
unsigned ElementChain::GetInDegree(int id) const { return GetInDegree(FindNode(id)); }
unsigned ElementChain::GetOutDegree(Node node) const {
  return node == NoNode() ? 0u : static_cast<unsigned>(boost::out_degree(node, graph_));
}
unsigned ElementChain::GetOutDegree(int id) const { return GetOutDegree(FindNode(id)); }

bool ElementChain::GetNodeOption(Node node, unsigned flag) const {
  // Flags run from 0 to 3; a higher one reads as not set instead of indexing past the options.
  if (node == NoNode() || flag > 3) return false;
  return graph_[node].options[flag] != 0;
}
bool ElementChain::GetNodeOption(int id, unsigned flag) const { return GetNodeOption(FindNode(id), flag); }

// nextId_ is left alone, so the ids of cleared nodes are not handed out again.
void ElementChain::Clear() {
  graph_.clear();
  order_.clear();
  layout_.clear();
}

void ElementChain::DisconnectAll() {
  for (auto v : boost::make_iterator_range(boost::vertices(graph_))) boost::clear_vertex(v, graph_);
}

// Depth-first search with its own stack and colour map, leaving the colours stored in the graph
// alone. 0 is not seen, 1 is on the current path, 2 is finished. Meeting a 1 means an edge leads
// back into the path, hence a cycle; meeting a 2 is no cycle, only two branches joining.
bool ElementChain::IsAcyclic() const {
  std::map<Node, int> colour;
  std::vector<std::pair<Node, Graph::out_edge_iterator>> stack;
  for (auto root : boost::make_iterator_range(boost::vertices(graph_))) {
    if (colour[root] != 0) continue;
    colour[root] = 1;
    stack.emplace_back(root, boost::out_edges(root, graph_).first);
    while (!stack.empty()) {
      auto& top = stack.back();
      if (top.second == boost::out_edges(top.first, graph_).second) {
        colour[top.first] = 2;
        stack.pop_back();
        continue;
      }
      // The iterator is advanced before the push below, because emplace_back may move the stack's
      // storage and leave top dangling.
      Node next = boost::target(*top.second++, graph_);
      if (colour[next] == 1) return false;
      if (colour[next] == 0) {
        colour[next] = 1;
        stack.emplace_back(next, boost::out_edges(next, graph_).first);
      }
    }
  }
  return true;
}

std::vector<String> ElementChain::GetOrderedNames() const {
  std::vector<String> names;
  for (Node n : order_) names.push_back(graph_[n].name);
  return names;
}

// A node is pushed to the front only after everything it leads to has been placed, which puts each
// source before its targets. With A -> B and A -> C walked in that order, the list grows as B,
// then C B, then A C B. Colour 4 marks a finished node, which another path may reach again. The
// recursion goes as deep as the path being walked.
void ElementChain::Visit(Node node) {
  graph_[node].colour = 1;
  for (auto e : boost::make_iterator_range(boost::out_edges(node, graph_))) {
    Node t = boost::target(e, graph_);
    if (graph_[t].colour == 1) throw boost::not_a_dag();
    if (graph_[t].colour == 0) Visit(t);
  }
  graph_[node].colour = 4;
  order_.push_front(node);
}

void ElementChain::UpdateOrder() {
  order_.clear();
  // Colours left by the previous run, even one cut short by a cycle, must be reset, or Visit would
  // skip nodes or report a false cycle.
  for (auto v : boost::make_iterator_range(boost::vertices(graph_))) graph_[v].colour = 0;
  // A start node visited later lands in front of earlier ones: unconnected nodes A and B come out
  // as B, A.
  for (auto v : boost::make_iterator_range(boost::vertices(graph_)))
    if (graph_[v].colour == 0) Visit(v);
  unsigned index = 0;
  for (auto v : boost::make_iterator_range(boost::vertices(graph_))) graph_[v].index = index++;
  // Layout and signal come after the sort, so listeners see a finished order, and a cycle thrown
  // by Visit skips both.
  RebuildLayout();
  changed_();
}

// Follows order_, so a node's sources already have their places when it is reached. The column is
// one more than the largest source column; the row is the lowest source row still free there,
// otherwise the lowest free row. For A -> B, A -> C, B -> D, C -> D in the order A C B D, with
// maximumLane_ at least 1, the (column, row) pairs are A (0,0), C (1,0), B (1,1), D (2,0).
void ElementChain::RebuildLayout() {
  layout_.clear();
  std::set<std::pair<int, int>> taken;  // (column, row)
  auto freeRow = [&](int column) {
    for (int r = 0; r <= maximumLane_; ++r)
      if (!taken.count({column, r})) return r;
    // With every lane of the column taken, the node goes one row past the last lane; further nodes
    // that end up here share that cell.
    return maximumLane_ + 1;
  };
  for (Node n : order_) {
    int column = 0;
    int row = 0;
    if (boost::in_degree(n, graph_) == 0) {
      row = freeRow(0);
    } else {
      for (auto e : boost::make_iterator_range(boost::in_edges(n, graph_))) {
        const NodeLayout& s = layout_[static_cast<unsigned>(graph_[boost::source(e, graph_)].id)];
        column = std::max(column, s.column.get() + 1);
      }
      checked_value<int> best;
      for (auto e : boost::make_iterator_range(boost::in_edges(n, graph_))) {
        const int r = layout_[static_cast<unsigned>(graph_[boost::source(e, graph_)].id)].row.get();
        if (taken.count({column, r})) continue;
        if (!best.valid() || r < best.get()) best = r;
      }
      row = best.valid() ? best.get() : freeRow(column);
    }
    taken.insert({column, row});
    NodeLayout& l = layout_[static_cast<unsigned>(graph_[n].id)];
    l.column = column;
    l.row = row;
  }
}

}  // namespace DSP
