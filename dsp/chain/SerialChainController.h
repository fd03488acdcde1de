/*
 * Declares the controller that edits and queries the element chain by name, for a given thread
 * side. Elements come from an installed provider or factory, edits go to the chain manager, and
 * the public signals tell listeners what changed.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/Trackable.h"
#include "dsp/chain/ElementChainManager.h"

namespace DSP {

// The chain as one serial list of modules, for the UI thread: list edits
// become graph operations of the chain manager.
class SerialChainController : public Trackable {
 public:
  typedef std::map<String, std::shared_ptr<Element>> ElementMap;
  // Returns a reference and is called anew for each lookup, so the map has to outlive the call and
  // may change between calls.
  typedef std::function<const ElementMap&()> ElementMapProvider;
  // May return null; addElementByName then adds nothing.
  typedef std::function<std::shared_ptr<Element>(const String&)> ElementFactory;

  struct LayoutRecord {
    int id = 0;
    // Can be unset; getOrderedLayout returns only records with a valid column.
    checked_value<int> column;
    checked_value<int> row;
  };

  // Silences the public signals while it lives.
  class NotificationBlocker {
   public:
    explicit NotificationBlocker(SerialChainController& controller);

   private:
    std::vector<ConnectionBlock> blocks_;
  };

  explicit SerialChainController(ElementChainManager* manager);
  virtual ~SerialChainController();

  void setElementMapProvider(ElementMapProvider provider) { provider_ = std::move(provider); }
  void setElementFactory(ElementFactory factory) { factory_ = std::move(factory); }
  std::vector<String> getOrderedElements(ElementThreadID thread) const;
  std::vector<LayoutRecord> getOrderedLayout(ElementThreadID thread) const;
  String getElementName(ElementThreadID thread, int id) const;
  void addElement(ElementThreadID thread, const std::shared_ptr<Element>& element);
  void addElementByName(ElementThreadID thread, const String& name);
  void removeElement(ElementThreadID thread, const String& name);
  void moveElement(ElementThreadID thread, const String& name, const checked_value<String>& predecessor,
                   const checked_value<String>& successor);
  // Throws ChainOrderError for a name given twice; nothing changes then.
  void setOrder(ElementThreadID thread, const std::vector<String>& names);
  std::vector<String> getAvailableElements(ElementThreadID thread) const;
  std::vector<String> getAllElementNames() const;
  void forgetElement(ElementThreadID thread, const String& name);
  void saveDefaultOrder(ElementThreadID thread);
  void getSavedOrder(std::vector<String>& out) const { out = savedOrder_; }

  // The public signals are fed by the private ones below through forwarding connections, which
  // gives NotificationBlocker one connection for each to block.
  Signal<void> orderChanged;
  Signal<void> elementsRemoved;
  Signal<const String&> elementAdded;

 private:
  void Detach(ElementThreadID thread, ElementChain::Node node);

  // Not owned; it has to stay alive while this controller is used.
  ElementChainManager* manager_;
  ElementMapProvider provider_;
  ElementFactory factory_;
  // True only while moveElement rewires the graph; UIChainChanged does not send order_ then.
  bool moving_ = false;
  // The order at the last saveDefaultOrder; empty before that.
  std::vector<String> savedOrder_;
  SignalConnection orderForward_, removedForward_, addedForward_;
  Signal<void> order_;
  Signal<void> removed_;
  Signal<const String&> added_;
  // Connections whose handlers capture this; the destructor cuts them.
  std::vector<SignalConnection> managerConnections_;
};

}  // namespace DSP
