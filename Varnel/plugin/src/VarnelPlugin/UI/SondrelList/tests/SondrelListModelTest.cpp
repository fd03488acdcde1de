/*
 * Checks the model against two in-memory fakes: a registry that hands out names and tokens by id,
 * and a planes side that turns a remembered token into a current id and records what the model
 * sets. The tests fill the fakes, call refresh(), then read the rows. A change in the registry is
 * followed by another refresh() before the rows are read again.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/SondrelList/SondrelListModel.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

#include "dsp/meters/tests/FakeMeterDataRegistry.h"

namespace {

using UI::SondrelListModel;

// Sources with names and tokens.
class Registry : public MeterTest::FakeMeterDataRegistry {
 public:
  void Add(uint32_t id, const char* name, const char* token) {
    sources[id] = Source();
    names[id] = String(name);
    tokens[id] = String(token);
  }
  std::map<String, String> GetProperties(uint32_t id) override {
    std::map<String, String> p;
    if (!sources.count(id)) return p;
    // An unnamed source has no "Name" property at all, rather than an empty one. Source 6 in the
    // first test takes this path and is listed as "Sondrel [6]".
    if (!names[id].IsEmpty()) p[String("Name")] = names[id];
    p[String("SerializationToken")] = tokens[id];
    return p;
  }
  std::map<uint32_t, String> names, tokens;
};

// The spectrogram's side: per plane a type and a remembered token.
class Planes : public SondrelListModel::Planes {
 public:
  explicit Planes(Registry* registry) : registry_(registry) {}
  unsigned getPlaneSourceType(unsigned plane) override { return types[plane]; }
  checked_value<unsigned> getPlaneSourceId(unsigned plane) override {
    // An empty token means the plane remembers no source. The early return keeps it from matching
    // a source that was added with an empty token.
    if (!registry_ || tokens[plane].IsEmpty()) return checked_value<unsigned>();
    // The token is looked up afresh on each call, so a plane's id can appear later: "t-vox" yields
    // nothing until source 9 is added with that token.
    for (uint32_t id : registry_->GetSources())
      if (registry_->tokens[id] == tokens[plane]) return checked_value<unsigned>(id);
    return checked_value<unsigned>();
  }
  String getSourceName(unsigned id) override {
    if (registry_ && registry_->sources.count(id) && !registry_->names[id].IsEmpty()) return registry_->names[id];
    return String("Sondrel [%1]").Arg(id);
  }
  // Only records the call. Types and tokens stay as the test set them, so a choice does not feed
  // back into the rows.
  void setPlaneSource(unsigned plane, unsigned type, unsigned id) override { calls.emplace_back(plane, type, id); }

  // As the tests use them: 0 selects the blank entry, 2 selects "Output", and 1 selects a
  // registered source through the plane's token.
  unsigned types[8] = {};
  String tokens[8];
  std::vector<std::tuple<unsigned, unsigned, unsigned>> calls;

 private:
  Registry* registry_;
};

std::vector<String> Texts(std::initializer_list<const char*> list) {
  std::vector<String> out;
  for (const char* s : list) out.push_back(String(s));
  return out;
}

TEST(SondrelListModel, NamesSortWithoutCaseAndPrefixesFirst) {
  // Names that differ only in case are not less than each other, as a strict ordering for sorting
  // requires. The "z" case puts a non-ASCII UTF-8 name after the ASCII letters.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"Alpha", "alpha2", true}, {"alpha2", "Alpha", false}, {"alpha", "ALPHA", false}, {"Beta", "alpha", false},
      {"z", "\xc3\xa9", true},   {"", "a", true},            {"a", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(std::get<2>(c), SondrelListModel::NameLess(String(std::get<0>(c)), String(std::get<1>(c))))
        << std::get<0>(c) << " < " << std::get<1>(c);

  Registry registry;
  registry.Add(3, "beta", "b");
  registry.Add(4, "Alpha", "a");
  registry.Add(5, "alpha2", "a2");
  registry.Add(6, "", "n");
  Planes planes(&registry);
  SondrelListModel model(&registry, planes);
  model.refresh();
  for (unsigned p = 0; p < 8; ++p)
    EXPECT_EQ(Texts({"", "Output", "Alpha", "alpha2", "beta", "Sondrel [6]"}), model.getRow(p).items);
}

TEST(SondrelListModel, RowsFollowThePlanes) {
  Registry registry;
  registry.Add(3, "Drums", "t-drums");
  registry.Add(4, "Bass", "t-bass");
  Planes planes(&registry);
  planes.types[0] = 2;
  planes.types[1] = 1;
  planes.tokens[1] = String("t-drums");
  planes.types[2] = 1;
  planes.tokens[2] = String("t-vox");  // not running
  SondrelListModel model(&registry, planes);
  model.refresh();

  struct Expect {
    unsigned plane, selected;
    bool enabled;
    size_t items;
  };
  // With the list "", "Output", "Bass", "Drums", plane 1 finds "Drums" at index 3. Plane 2's token
  // matches no source, so its row alone gains a fifth entry and selects it at index 4. Plane 3 has
  // type 0, which also disables its boxes.
  const Expect expected[] = {{0, 1, true, 4}, {1, 3, true, 4}, {2, 4, true, 5}, {3, 0, false, 4}};
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.plane);
    const SondrelListModel::Row& row = model.getRow(e.plane);
    EXPECT_EQ(e.selected, row.selected);
    EXPECT_EQ(e.enabled, row.boxesEnabled);
    EXPECT_EQ(e.items, row.items.size());
  }
  EXPECT_EQ(String("[Missing]"), model.getRow(2).items.back());

  // The missing source registers: the refresh on its arrival names it.
  registry.Add(9, "Vox", "t-vox");
  // "Vox" sorts last and takes the place of "[Missing]", so index 4 stays selected while its text
  // changes.
  model.refresh();
  EXPECT_EQ(Texts({"", "Output", "Bass", "Drums", "Vox"}), model.getRow(2).items);
  EXPECT_EQ(4u, model.getRow(2).selected);
}

TEST(SondrelListModel, ChoicesSetThePlaneSource) {
  Registry registry;
  registry.Add(3, "Drums", "t-drums");
  registry.Add(4, "Bass", "t-bass");
  Planes planes(&registry);
  planes.types[5] = 1;
  planes.tokens[5] = String("gone");
  SondrelListModel model(&registry, planes);
  model.refresh();
  EXPECT_TRUE(model.onSourceChosen(2, 0));
  EXPECT_TRUE(model.onSourceChosen(2, 1));
  EXPECT_TRUE(model.onSourceChosen(2, 3));  // Drums, after Bass
  EXPECT_FALSE(model.onSourceChosen(5, 4)) << "[Missing]";
  EXPECT_FALSE(model.onSourceChosen(8, 0)) << "no such plane";
  typedef std::tuple<unsigned, unsigned, unsigned> Call;
  // The two refused choices leave no call behind. The last value of the third call is the id of
  // "Drums", which here equals its list index, 3.
  EXPECT_EQ((std::vector<Call>{Call(2, 0, 0), Call(2, 2, 0), Call(2, 1, 3)}), planes.calls);
}

TEST(SondrelListModel, WithoutABundleOnlyTheOwnSignalIsOffered) {
  // With a null registry no token resolves, so plane 0 shows "[Missing]" right after the two fixed
  // entries.
  Planes planes(nullptr);
  planes.types[0] = 1;
  planes.tokens[0] = String("t");
  SondrelListModel model(nullptr, planes);
  model.refresh();
  EXPECT_TRUE(model.getTable().empty());
  EXPECT_EQ(Texts({"", "Output", "[Missing]"}), model.getRow(0).items);
  EXPECT_EQ(2u, model.getRow(0).selected);
  EXPECT_EQ(Texts({"", "Output"}), model.getRow(1).items);
  EXPECT_TRUE(model.getRow(8).items.empty());
}

}  // namespace
