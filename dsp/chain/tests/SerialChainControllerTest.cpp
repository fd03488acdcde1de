/*
 * Checks a serial chain controller by reading the chain back as a string of letters and counting
 * the signals it sends. A fixture map offers elements A to D by name, and the chain starts as ABC,
 * so D can be found but is not placed. Moves, whole orders, additions and removals go through the
 * controller with the UI thread's id, while the manager beneath holds the chain, the default order
 * and the stored bytes.
 */
#include <gtest/gtest.h>

#include "ChainTestSupport.h"
#include "dsp/chain/SerialChainController.h"
#include "dsp/chain/TavroElementChainManager.h"

using namespace DSP;
using ChainTest::AffineElement;
using ChainTest::TestHost;

namespace {

class SerialChain : public ::testing::Test {
 protected:
  // Signals are connected before the first additions so that `added` records A, B and C; the order
  // count is cleared afterwards, so tests count from the finished chain.
  SerialChain() {
    for (const char* n : {"A", "B", "C", "D"}) pool[String(n)] = std::make_shared<AffineElement>(&host, String(n));
    controller.setElementMapProvider([this]() -> const SerialChainController::ElementMap& { return pool; });
    controller.orderChanged.connect([this]() { ++orderSignals; });
    controller.elementsRemoved.connect([this]() { ++removedSignals; });
    controller.elementAdded.connect([this](const String& n) { added.push_back(n.StdString()); });
    for (const char* n : {"A", "B", "C"}) controller.addElementByName(kUIThread, String(n));
    orderSignals = 0;
  }
  std::string Order() {
    std::string out;
    for (const String& n : controller.getOrderedElements(kUIThread)) out += n.StdString();
    return out;
  }
  static checked_value<String> Name(const char* n) { return n ? checked_value<String>(String(n)) : checked_value<String>(); }

  // Declaration order matters: the manager takes the host's address and the controller the
  // manager's, so each must be constructed after the one it points to.
  TestHost host;
  ElementChainManager manager{&host, kChannelConfigStereo, 4, 44100.0f};
  SerialChainController controller{&manager};
  SerialChainController::ElementMap pool;
  int orderSignals = 0;
  int removedSignals = 0;
  std::vector<std::string> added;
};

TEST_F(SerialChain, MovesBetweenNeighboursOrToAnEnd) {
  EXPECT_EQ("ABC", Order());
  EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), added);
  struct Move {
    const char* name;
    const char* before;
    const char* after;
    const char* result;
    int signals;
  };
  // The rows share one chain, so each starts from the previous result: ABC becomes BAC, then B
  // after C gives ACB. Reordering rows changes what they test.
  const Move moves[] = {
      {"A", "B", "C", "BAC", 1},      // between two neighbours
      {"B", "C", nullptr, "ACB", 1},  // after the last
      {"A", "C", nullptr, "ACB", 0},  // C is not last: refused
      {"A", "A", "C", "ACB", 0},      // onto itself
      {"B", "A", "B", "ACB", 0},      // neighbour is the node itself
      {"A", "C", "A", "ACB", 0},      // not adjacent in that order
      {"B", nullptr, "A", "BAC", 1},  // before the first
      {"C", nullptr, nullptr, "BAC", 0},
  };
  for (const Move& m : moves) {
    orderSignals = 0;
    controller.moveElement(kUIThread, String(m.name), Name(m.before), Name(m.after));
    EXPECT_EQ(m.result, Order()) << m.name;
    EXPECT_EQ(m.signals, orderSignals) << m.name;
  }
  // Reads the chain with the DSP thread's id, since a move must show there as well.
  EXPECT_EQ("BAC", [this]() {
    std::string out;
    for (const String& n : manager.GetChain(kDSPThread).GetOrderedNames()) out += n.StdString();
    return out;
  }());
}

TEST_F(SerialChain, OrdersRemovalsAndSilencedNotifications) {
  controller.setOrder(kUIThread, {String("C"), String("A"), String("B")});
  EXPECT_EQ("CAB", Order());
  EXPECT_EQ(0, removedSignals);
  // An order also removes what it doesn't name: from CAB, both C and A go.
  controller.setOrder(kUIThread, {String("B"), String("D")});
  EXPECT_EQ("B", Order());  // D is neither in the chain nor pooled
  controller.addElementByName(kUIThread, String("D"));
  controller.setOrder(kUIThread, {String("B"), String("D")});
  EXPECT_EQ("BD", Order());
  EXPECT_GE(removedSignals, 1);
  // The repeated B rejects the whole order, and BD stays as it was.
  EXPECT_THROW(controller.setOrder(kUIThread, {String("B"), String("D"), String("B")}), ChainOrderError);
  EXPECT_EQ("BD", Order());
  EXPECT_EQ((std::vector<String>{String("A"), String("C")}), controller.getAvailableElements(kUIThread));

  controller.addElementByName(kUIThread, String("B"));  // already there
  controller.addElementByName(kUIThread, String("Z"));  // no provider entry, no factory
  EXPECT_EQ("BD", Order());
  controller.setElementFactory([this](const String& n) { return std::make_shared<AffineElement>(&host, n); });
  controller.addElementByName(kUIThread, String("Z"));
  EXPECT_EQ("BDZ", Order());

  {
    SerialChainController::NotificationBlocker blocker(controller);
    const int before = orderSignals;
    controller.removeElement(kUIThread, String("D"));
    EXPECT_EQ(before, orderSignals);
    EXPECT_EQ("BZ", Order());
  }
  controller.removeElement(kUIThread, String("Z"));
  EXPECT_GT(orderSignals, 0);
  controller.saveDefaultOrder(kUIThread);
  std::vector<String> saved;
  controller.getSavedOrder(saved);
  EXPECT_EQ((std::vector<String>{String("B")}), saved);
  EXPECT_EQ(saved, manager.GetDefaultOrder());
}

TEST_F(SerialChain, RestoringAStoredOrderCreatesMissingModulesFirst) {
  // The chain holds ABC, so D has to be added before DA can be applied; B leaves the chain but
  // stays in the manager's pool.
  const auto bytes = ElementChainManager::WriteOrderBytes({String("D"), String("A")});
  manager.SetExtraBytes(bytes.data(), static_cast<unsigned>(bytes.size()));
  EXPECT_EQ("DA", Order());
  EXPECT_EQ(1u, manager.GetElementPool().count(String("B")));
}

}  // namespace
