#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "ChainTestSupport.h"
#include "dsp/chain/ElementChain.h"
#include "dsp/chain/ElementChainProcessor.h"

using namespace DSP;
using ChainTest::AffineElement;
using ChainTest::Block;
using ChainTest::TestHost;

namespace {

struct Pos {
  int column, row;
};

class ChainGraph : public ::testing::Test {
 protected:
  std::shared_ptr<AffineElement> Make(const char* name, float gain = 1.0f, float offset = 0.0f) {
    return std::make_shared<AffineElement>(&host, String(name), gain, offset);
  }
  static std::vector<std::string> Names(const ElementChain& chain) {
    std::vector<std::string> out;
    for (const String& n : chain.GetOrderedNames()) out.push_back(n.StdString());
    return out;
  }
  static Pos At(const ElementChain& chain, const char* name) {
    const auto& l = chain.GetLayout().at(static_cast<unsigned>(chain[chain.FindNode(String(name))].id));
    EXPECT_TRUE(l.column.valid() && l.row.valid());
    return {l.column.get(), l.row.get()};
  }
  TestHost host;
};

TEST_F(ChainGraph, SerialAdditionLinksInOrderWithIdsAndLayout) {
  ElementChain chain(4);
  int changes = 0;
  chain.Changed().connect([&changes]() { ++changes; });
  chain.AddNode(Make("A"));
  chain.AddNode(Make("B"));
  chain.AddNode(Make("C"));
  EXPECT_EQ(3, changes);
  EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), Names(chain));
  const char* names[] = {"A", "B", "C"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(i, chain[chain.FindNode(String(names[i]))].id);
    EXPECT_EQ(i, At(chain, names[i]).column);
    EXPECT_EQ(0, At(chain, names[i]).row);
  }
  EXPECT_EQ(1u, chain.GetOutDegree(chain.FindNode(String("A"))));
  EXPECT_EQ(1u, chain.GetInDegree(chain.FindNode(String("C"))));

  // Without edges nodes come out in reverse creation order; an edge C->A
  // puts C first.
  chain.DisconnectAll();
  chain.AddEdge(String("C"), String("A"));
  EXPECT_EQ((std::vector<std::string>{"C", "B", "A"}), Names(chain));
}

TEST_F(ChainGraph, UnconnectedRootsOverflowTheMaximumLane) {
  ElementChain chain(1);
  chain.AddNode(Make("A"));
  chain.AddNode(Make("B"));
  chain.AddNode(Make("C"));
  chain.DisconnectAll();
  chain.RemoveEdge(chain.FindNode(String("A")), chain.FindNode(String("B")));  // recompute
  EXPECT_EQ((std::vector<std::string>{"C", "B", "A"}), Names(chain));
  EXPECT_EQ(0, At(chain, "C").row);
  EXPECT_EQ(1, At(chain, "B").row);
  EXPECT_EQ(2, At(chain, "A").row);
  for (const char* n : {"A", "B", "C"}) EXPECT_EQ(0, At(chain, n).column);
}

TEST_F(ChainGraph, NewNodeAttachesToFirstNodeWithoutOutgoingEdge) {
  ElementChain chain(4);
  chain.AddNode(Make("A"));
  chain.AddNode(Make("C"));  // A -> C
  chain.AddNode(Make("B"));  // C has no outgoing edge: C -> B
  EXPECT_EQ(1u, chain.GetInDegree(chain.FindNode(String("B"))));
  EXPECT_EQ(1u, chain.GetOutDegree(chain.FindNode(String("C"))));
  EXPECT_EQ((std::vector<std::string>{"A", "C", "B"}), Names(chain));
}

TEST_F(ChainGraph, RemovalDoubleEdgesIdsAndCopies) {
  ElementChain chain(4);
  chain.AddNode(Make("A"));
  chain.AddNode(Make("B"));
  chain.AddNode(Make("C"));
  chain.RemoveNode(chain.FindNode(String("B")));
  EXPECT_EQ(0u, chain.GetOutDegree(chain.FindNode(String("A"))));
  EXPECT_EQ(0u, chain.GetInDegree(chain.FindNode(String("C"))));
  EXPECT_EQ(3, chain[chain.AddNode(Make("D"))].id);  // never reused

  chain.AddEdge(String("A"), String("C"));
  chain.AddEdge(String("A"), String("C"));
  EXPECT_EQ(3u, chain.GetOutDegree(chain.FindNode(String("A"))));  // A->D, A->C twice
  chain.RemoveEdge(chain.FindNode(String("A")), chain.FindNode(String("C")));
  EXPECT_EQ(1u, chain.GetOutDegree(chain.FindNode(String("A"))));
  EXPECT_EQ(0u, chain.GetInDegree(chain.FindNode(String("C"))));

  ElementChain::NodeOptions flagged;
  flagged.flags = {{0, 1, 0, 1}};
  flagged.name = String("Named");
  chain.AddNode(Make("E"), flagged);
  ElementChain copy(chain);
  EXPECT_EQ(Names(chain), Names(copy));
  EXPECT_TRUE(copy.GetNodeOption(copy.FindNode(String("Named")), 1));
  EXPECT_FALSE(copy.GetNodeOption(copy.FindNode(String("Named")), 2));
  EXPECT_EQ(chain[copy.AddNode(Make("F"))].id, chain[chain.AddNode(Make("F"))].id);

  // Look-ups of missing nodes change nothing.
  const auto before = Names(chain);
  chain.AddEdge(77, 0);
  chain.RemoveNode(77);
  EXPECT_EQ(before, Names(chain));
  EXPECT_EQ(ElementChain::NoNode(), chain.FindNode(String("missing")));
  EXPECT_FALSE(chain.GetNodeOption(77, 0));
}

TEST_F(ChainGraph, CycleIsRefusedAndLeavesTheChainAsItWas) {
  ElementChain chain(4);
  chain.AddNode(Make("A"));
  chain.AddNode(Make("B"));
  chain.AddNode(Make("C"));
  const auto layoutBefore = chain.GetLayout();
  int changes = 0;
  chain.Changed().connect([&changes]() { ++changes; });
  try {
    chain.AddEdge(String("C"), String("A"));
    FAIL() << "a cycle was accepted";
  } catch (const boost::not_a_dag& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("\"C\" to \"A\""));
  }
  EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), Names(chain));
  EXPECT_EQ(0u, chain.GetOutDegree(chain.FindNode(String("C"))));
  EXPECT_TRUE(chain.IsAcyclic());
  EXPECT_EQ(layoutBefore.size(), chain.GetLayout().size());
  EXPECT_EQ(2, At(chain, "C").column);
  // The chain still works normally afterwards.
  chain.AddEdge(String("A"), String("C"));
  EXPECT_EQ(2u, chain.GetOutDegree(chain.FindNode(String("A"))));
}

// ---- Processor ----

struct Shape {
  const char* name;
  std::vector<std::pair<int, int>> edges;  // over nodes 0..3 = gains 2, 3, 5, 7
  int nodes;
  float expected;                          // output for an input of 1
};

class ChainProcessing : public ::testing::TestWithParam<Shape> {};

TEST_P(ChainProcessing, ForksCopyJoinsAddEndsSum) {
  const Shape& s = GetParam();
  TestHost host;
  const float gains[] = {2, 3, 5, 7};
  ElementChain chain(4);
  std::vector<ElementChain::Node> nodes;
  for (int i = 0; i < s.nodes; ++i)
    nodes.push_back(chain.AddNode(std::make_shared<AffineElement>(&host, String("N%1").Arg(i), gains[i])));
  chain.DisconnectAll();
  for (auto e : s.edges) chain.AddEdge(nodes[e.first], nodes[e.second]);
  if (s.edges.empty() && s.nodes > 1) chain.RemoveOutEdges(nodes[0]);
  ElementChain ordered(chain);  // recomputed order

  ElementChainProcessor processor(64, 4);
  processor.SetChannelConfig(kChannelConfigStereo);
  Block io(2, 64, 1.0f);
  processor.Process(ordered, 64, io.Channels());
  for (unsigned c = 0; c < 2; ++c) {
    EXPECT_FLOAT_EQ(s.expected, io.data[c][0]) << s.name;
    EXPECT_FLOAT_EQ(s.expected, io.data[c][63]) << s.name;
  }
  for (const auto& b : processor.GetBuffers()) EXPECT_FALSE(b.inUse);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ChainProcessing,
                         ::testing::Values(Shape{"single", {}, 1, 2.0f},
                                           Shape{"serial", {{0, 1}, {1, 2}}, 3, 30.0f},
                                           Shape{"fork", {{0, 1}, {0, 2}}, 3, 2.0f * 3 + 2.0f * 5},
                                           Shape{"diamond", {{0, 1}, {0, 2}, {1, 3}, {2, 3}}, 4,
                                                 (2.0f * 3 + 2.0f * 5) * 7},
                                           Shape{"two roots", {}, 2, 2.0f + 3.0f}),
                         [](const ::testing::TestParamInfo<Shape>& i) {
                           std::string n = i.param.name;
                           for (char& c : n)
                             if (c == ' ') c = '_';
                           return n;
                         });

// The output is the sum of the graph's ends over silence, in every shape: a
// -0 that leaves the last node comes out +0, other values bit for bit.
TEST(ChainProcessor, TheOutputIsTheEndsSumOverSilence) {
  struct Case {
    const char* name;
    int nodes;
    std::vector<std::pair<int, int>> edges;
  };
  const Case cases[] = {{"single", 1, {}}, {"serial", 3, {{0, 1}, {1, 2}}}, {"fork", 3, {{0, 1}, {0, 2}}}};
  for (const Case& c : cases) {
    TestHost host;
    ElementChain chain(4);
    std::vector<ElementChain::Node> nodes;
    // Bypassed nodes leave the samples as they come, -0 among them.
    for (int i = 0; i < c.nodes; ++i) {
      auto e = std::make_shared<AffineElement>(&host, String("N%1").Arg(i));
      e->SetParamValue(DSP::kDSPThread, String("Bypass"), DSP::ParamValue(true));
      nodes.push_back(chain.AddNode(e));
    }
    chain.DisconnectAll();
    for (auto e : c.edges) chain.AddEdge(nodes[e.first], nodes[e.second]);
    ElementChain ordered(chain);
    ElementChainProcessor processor(8, 4);
    processor.SetChannelConfig(kChannelConfigStereo);
    Block io(2, 8, 0.0f);
    const float in[8] = {-0.0f, 0.0f, 3.0f, -5.0f, 1e-40f, -1e-40f, 7.25f, -0.0f};
    for (unsigned ch = 0; ch < 2; ++ch) std::copy(in, in + 8, io.data[ch].begin());
    processor.Process(ordered, 8, io.Channels());
    const unsigned ends = c.name == std::string("fork") ? 2u : 1u;
    for (unsigned ch = 0; ch < 2; ++ch)
      for (unsigned i = 0; i < 8; ++i) {
        float expected = 0.0f;
        for (unsigned k = 0; k < ends; ++k) expected += in[i];
        uint32_t a, b;
        std::memcpy(&a, &io.data[ch][i], 4);
        std::memcpy(&b, &expected, 4);
        EXPECT_EQ(a, b) << c.name << " channel " << ch << " sample " << i;
      }
    for (const auto& b : processor.GetBuffers()) EXPECT_FALSE(b.inUse) << c.name;
  }
}

// A module that throws leaves the graph's buffers as a finished block leaves
// them: the next block runs as in a fresh processor, from every node's throw.
TEST(ChainProcessor, ABlockAfterAModuleThrewRunsAsInAFreshProcessor) {
  struct Throwing : AffineElement {
    using AffineElement::AffineElement;
    bool throwNext = false;
    void ProcessDSP(unsigned frames, float** channels) override {
      if (throwNext) {
        throwNext = false;
        throw std::runtime_error("module failed");
      }
      AffineElement::ProcessDSP(frames, channels);
    }
  };
  const float gains[] = {2, 3, 5, 7};
  for (int thrower = 0; thrower < 4; ++thrower) {
    SCOPED_TRACE(thrower);
    TestHost host;
    ElementChain chain(4);
    std::vector<ElementChain::Node> nodes;
    std::vector<std::shared_ptr<Throwing>> elements;
    for (int i = 0; i < 4; ++i) {
      elements.push_back(std::make_shared<Throwing>(&host, String("N%1").Arg(i), gains[i]));
      nodes.push_back(chain.AddNode(elements.back()));
    }
    chain.DisconnectAll();
    for (auto e : std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 3}, {2, 3}})
      chain.AddEdge(nodes[e.first], nodes[e.second]);
    ElementChain diamond(chain);
    ElementChainProcessor processor(64, 4);
    processor.SetChannelConfig(kChannelConfigStereo);
    Block io(2, 64, 1.0f);
    elements[thrower]->throwNext = true;
    EXPECT_THROW(processor.Process(diamond, 64, io.Channels()), std::runtime_error);
    for (const auto& b : processor.GetBuffers()) EXPECT_FALSE(b.inUse);
    for (auto v : boost::make_iterator_range(boost::vertices(diamond.GetGraph())))
      EXPECT_EQ(nullptr, diamond[v].buffer);
    io.Fill(1.0f);
    processor.Process(diamond, 64, io.Channels());
    for (unsigned c = 0; c < 2; ++c) EXPECT_FLOAT_EQ((2.0f * 3 + 2.0f * 5) * 7, io.data[c][17]);
  }
}

TEST(ChainProcessor, EmptyChainAndBufferExhaustionPassTheBlockThrough) {
  TestHost host;
  ElementChainProcessor processor(32, 0);
  processor.SetChannelConfig(kChannelConfigStereo);
  EXPECT_EQ(2u, processor.GetBuffers().size());
  Block io(2, 32, 0.5f);
  ElementChain empty(0);
  processor.Process(empty, 32, io.Channels());
  EXPECT_FLOAT_EQ(0.5f, io.data[1][31]);

  ElementChain chain(0);
  for (const char* n : {"A", "B", "C"}) chain.AddNode(std::make_shared<AffineElement>(&host, String(n), 4.0f));
  chain.DisconnectAll();
  chain.RemoveOutEdges(chain.FindNode(String("A")));
  chain.RemoveEdge(chain.FindNode(String("A")), chain.FindNode(String("B")));
  processor.Process(chain, 32, io.Channels());
  EXPECT_FLOAT_EQ(0.5f, io.data[0][0]);  // the third root found no buffer
  for (auto v : boost::make_iterator_range(boost::vertices(chain.GetGraph()))) EXPECT_EQ(nullptr, chain[v].buffer);
  for (const auto& b : processor.GetBuffers()) EXPECT_FALSE(b.inUse);

  // A node without elements passes its input on.
  ElementChain hollow(2);
  hollow.AddNode(std::vector<std::shared_ptr<Element>>{}, ElementChain::NodeOptions{{{0, 0, 0, 0}}, String("X")});
  processor.Process(hollow, 32, io.Channels());
  EXPECT_FLOAT_EQ(0.5f, io.data[0][5]);
}

}  // namespace
