/*
 * Turns edits of a serial element list into graph operations of the chain manager and reports them
 * as signals. Queries read the manager's layout back in column order. Events go first to the
 * private signals order_, removed_ and added_, which forward to the public ones, so that a
 * NotificationBlocker can cut the forwarding. Signals of the manager feed the same path, with
 * moving_ holding back order reports in the middle of a move.
 */
#include "dsp/chain/SerialChainController.h"

#include <algorithm>

namespace DSP {

SerialChainController::NotificationBlocker::NotificationBlocker(SerialChainController& c) {
  blocks_.emplace_back(c.orderForward_);
  blocks_.emplace_back(c.removedForward_);
  blocks_.emplace_back(c.addedForward_);
}

SerialChainController::SerialChainController(ElementChainManager* manager) : manager_(manager) {
  orderForward_ = order_.forwardTo(orderChanged);
  removedForward_ = removed_.forwardTo(elementsRemoved);
  addedForward_ = added_.forwardTo(elementAdded);
  managerConnections_.push_back(manager_->UIChainChanged().connect(this, [this]() {
    if (!moving_) order_();
  }));
  managerConnections_.push_back(manager_->NodesRemoved().connect(this, [this]() { removed_(); }));
  managerConnections_.push_back(
      manager_->OrderStateLoading().connect(this, [this](const std::vector<uint8_t>& bytes) {
        // A loaded order may name elements that have no UI node yet. They are added through the
        // provider or the factory; a name that neither knows is passed over.
        for (const String& name : manager_->ParseOrder(array_ref<const uint8_t>(bytes.data(), bytes.size())))
          if (!manager_->HasNode(kUIThread, name)) addElementByName(kUIThread, name);
      }));
}

SerialChainController::~SerialChainController() {
  // The handlers capture this, so they must not run once this object is gone.
  for (auto& c : managerConnections_) c.disconnect();
}

std::vector<SerialChainController::LayoutRecord> SerialChainController::getOrderedLayout(
    ElementThreadID thread) const {
  std::vector<LayoutRecord> out;
  const ElementChain::Layout& layout = manager_->GetLayout(thread);
  // Collects the entries column by column: columns 2, 0, 1 come out as 0, 1, 2. An entry without a
  // column, or with one not below the layout size, is left out; entries that share a column keep
  // the layout's own order.
  for (int column = 0; column < static_cast<int>(layout.size()); ++column)
    for (const auto& entry : layout)
      if (entry.second.column.valid() && entry.second.column.get() == column)
        out.push_back(LayoutRecord{static_cast<int>(entry.first), entry.second.column, entry.second.row});
  return out;
}

std::vector<String> SerialChainController::getOrderedElements(ElementThreadID thread) const {
  std::vector<String> names;
  for (const LayoutRecord& r : getOrderedLayout(thread)) {
    ElementChain::Node n = manager_->FindNode(thread, r.id);
    if (n != ElementChain::NoNode()) names.push_back(manager_->GetChain(thread)[n].name);
  }
  return names;
}

String SerialChainController::getElementName(ElementThreadID thread, int id) const {
  ElementChain::Node n = manager_->FindNode(thread, id);
  return n == ElementChain::NoNode() ? String() : manager_->GetChain(thread)[n].name;
}

void SerialChainController::addElement(ElementThreadID thread, const std::shared_ptr<Element>& element) {
  if (!element) return;
  manager_->AddElement(thread, element);
  added_(element->GetName());
}

void SerialChainController::addElementByName(ElementThreadID thread, const String& name) {
  std::shared_ptr<Element> element;
  if (provider_) {
    const ElementMap& map = provider_();
    auto it = map.find(name);
    if (it != map.end() && it->second) element = it->second;
  }
  // The factory is asked only when the provider's map has no entry for the name or a null one.
  if (!element && factory_) element = factory_(name);
  if (!element || manager_->HasNode(thread, name)) return;
  manager_->AddElement(thread, element);
  added_(element->GetName());
}

void SerialChainController::Detach(ElementThreadID thread, ElementChain::Node node) {
  const ElementChain::Graph& g = manager_->GetGraph(thread);
  // An inner node is bridged before it is cut out: in A-B-C, detaching B adds the edge A-C. A node
  // at either end has no pair to join and is just disconnected.
  if (boost::in_degree(node, g) > 0 && boost::out_degree(node, g) > 0) {
    // The neighbours are copied out first, because AddEdge changes the graph whose edge ranges are
    // walked here.
    std::vector<ElementChain::Node> sources, targets;
    for (auto e : boost::make_iterator_range(boost::in_edges(node, g))) sources.push_back(boost::source(e, g));
    for (auto e : boost::make_iterator_range(boost::out_edges(node, g))) targets.push_back(boost::target(e, g));
    for (auto s : sources)
      for (auto t : targets) manager_->AddEdge(thread, s, t);
  }
  manager_->DisconnectNode(thread, node);
}

void SerialChainController::removeElement(ElementThreadID thread, const String& name) {
  if (IsDSPSide(thread)) return;
  ElementChain::Node node = manager_->FindNode(thread, name);
  if (node == ElementChain::NoNode()) return;
  Detach(thread, node);
  manager_->RemoveNode(thread, node);
  removed_();
}

void SerialChainController::moveElement(ElementThreadID thread, const String& name,
                                        const checked_value<String>& predecessor,
                                        const checked_value<String>& successor) {
  if (IsDSPSide(thread)) return;
  const ElementChain::Node none = ElementChain::NoNode();
  const ElementChain::Node node = manager_->FindNode(thread, name);
  const ElementChain::Node pre = predecessor.valid() ? manager_->FindNode(thread, predecessor.get()) : none;
  const ElementChain::Node suc = successor.valid() ? manager_->FindNode(thread, successor.get()) : none;
  if (node == none || node == pre || node == suc || (pre == none && suc == none) || pre == suc) return;
  const ElementChain::Graph& g = manager_->GetGraph(thread);
  // The target gap has to exist before anything changes: pre and suc must be joined directly, a
  // lone pre must have nothing after it and a lone suc nothing before it. Otherwise the call does
  // nothing and sends no signal.
  if (pre != none && suc != none) {
    if (!boost::edge(pre, suc, g).second) return;
  } else if (pre != none) {
    if (boost::out_degree(pre, g) != 0) return;
  } else if (boost::in_degree(suc, g) != 0) {
    return;
  }
  // Keeps chain changes of the manager from sending order_ for each half-done step; listeners get
  // one signal at the end. A throw has to clear the flag too, or later changes would go
  // unreported.
  moving_ = true;
  try {
    Detach(thread, node);
    // Moving B between C and D in A-B-C-D: Detach leaves A-C-D, then C-D gives way to C-B and B-D,
    // and the result is A-C-B-D.
    if (pre != none) {
      manager_->RemoveOutEdges(thread, pre);
      manager_->AddEdge(thread, pre, node);
    }
    if (suc != none) {
      manager_->RemoveInEdges(thread, suc);
      manager_->AddEdge(thread, node, suc);
    }
  } catch (...) {
    moving_ = false;
    throw;
  }
  moving_ = false;
  order_();
}

void SerialChainController::setOrder(ElementThreadID thread, const std::vector<String>& names) {
  if (IsDSPSide(thread)) return;
  std::vector<String> sorted(names);
  // Sorting a copy puts equal names side by side: B, A, B becomes A, B, B. The check runs before
  // the first change to the chain.
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 1; i < sorted.size(); ++i)
    if (sorted[i] == sorted[i - 1])
      TS_THROW(ChainOrderError, String("The chain order names \"%1\" more than once").Arg(sorted[i]));
  const size_t previous = manager_->GetOrder().size();
  manager_->DisconnectAll(thread);
  for (size_t i = 1; i < names.size(); ++i) manager_->AddEdge(thread, names[i - 1], names[i]);
  // Only a shorter order counts as a removal; a reordering of the same length does not send this
  // signal.
  if (names.size() < previous) removed_();
  manager_->SetOrder(names);
}

std::vector<String> SerialChainController::getAvailableElements(ElementThreadID thread) const {
  std::vector<String> out;
  if (!provider_) return out;
  for (const auto& e : provider_())
    if (!manager_->HasNode(thread, e.first)) out.push_back(e.first);
  return out;
}

std::vector<String> SerialChainController::getAllElementNames() const {
  std::vector<String> out;
  if (!provider_) return out;
  for (const auto& e : provider_()) out.push_back(e.first);
  return out;
}

void SerialChainController::forgetElement(ElementThreadID thread, const String& name) {
  manager_->ForgetElement(thread, name);
}

void SerialChainController::saveDefaultOrder(ElementThreadID thread) {
  savedOrder_ = getOrderedElements(thread);
  manager_->SetDefaultOrder(savedOrder_);
}

}  // namespace DSP
