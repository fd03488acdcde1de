#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "ExciterTestSupport.h"
#include "TsBase/Util/ByteStream.h"
#include "TsBase/Util/FileStream.h"
#include "dsp/modules/Exciter/ModelCache.h"
#include "dsp/modules/Exciter/TriodeModel.h"
#include "dsp/modules/Exciter/TubeModel.h"
#include "tests/support/AllocationLimit.h"

using namespace DSP;
using namespace DSP::Shared::Exciter;

namespace {
// Small models: a low rate keeps the warm-up short, a coarse grid the table.
const float kRate = 2000.0f;
const unsigned kGrid = 24;

const ModelSet& SharedModels() {
  static ModelSet set = BuildAndSaveModels(Util::FolderPath(), kRate, kGrid);
  return set;
}

std::vector<float> Sine(unsigned n, double cycles, float amplitude) {
  std::vector<float> v(n);
  for (unsigned i = 0; i < n; ++i) v[i] = amplitude * float(std::sin(2.0 * M_PI * cycles * i / n));
  return v;
}

template <typename Model>
std::vector<float> RunModel(Model& m, const std::vector<float>& in) {
  std::vector<float> out(in.size());
  for (size_t i = 0; i < in.size(); ++i) out[i] = m.Process(in[i]);
  return out;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
}  // namespace

TEST(KorenFunction, KneeIsContinuousAndPlateCutsOff) {
  KorenFunction f;
  for (double edge : {f.lo(), f.hi()}) {
    const double below = f.Evaluate(Eigen::Vector2d(edge - 1e-9, 250))[0];
    const double at = f.Evaluate(Eigen::Vector2d(edge, 250))[0];
    const double above = f.Evaluate(Eigen::Vector2d(edge + 1e-9, 250))[0];
    EXPECT_NEAR(below, at, 1e-9);
    EXPECT_NEAR(above, at, 1e-9);
  }
  EXPECT_EQ(f.Evaluate(Eigen::Vector2d(0.0, -50.0))[1], 0.0);
  EXPECT_EQ(f.Jacobian(Eigen::Vector2d(0.0, -50.0))(1, 0), 0.0);
  EXPECT_EQ(f.Jacobian(Eigen::Vector2d(0.0, -50.0))(1, 1), 0.0);
  // The Jacobian matches finite differences of Evaluate.
  const Eigen::Vector2d v(-1.2, 220.0);
  const Eigen::Matrix2d j = f.Jacobian(v);
  for (int c = 0; c < 2; ++c) {
    Eigen::Vector2d d = Eigen::Vector2d::Zero();
    d[c] = 1e-6;
    const Eigen::Vector2d num = (f.Evaluate(v + d) - f.Evaluate(v - d)) / 2e-6;
    EXPECT_NEAR(num[0], j(0, c), 1e-6);
    EXPECT_NEAR(num[1], j(1, c), 1e-6 * std::max(1.0, std::fabs(j(1, c))));
  }
}

TEST(TubeModels, SilenceSettlesToZeroAndCopiesAreIndependent) {
  const ModelSet& set = SharedModels();
  ASSERT_TRUE(set.IsComplete());
  std::unique_ptr<Triode> original(new Triode(*set.triode));
  Triode copy(*original);
  EXPECT_EQ(copy.GetStage().TableData(), original->GetStage().TableData());
  const std::vector<float> in = Sine(1000, 20, 0.8f);
  const std::vector<float> a = RunModel(*original, in);
  original.reset();  // the copy keeps the shared table alive
  const std::vector<float> b = RunModel(copy, in);
  EXPECT_EQ(a, b);
  copy.Reset();
  EXPECT_EQ(RunModel(copy, in), a);
  std::vector<float> quiet = RunModel(copy, std::vector<float>(20000, 0.0f));
  EXPECT_LT(std::fabs(quiet.back()), 1e-4f);
  DualTriode dual(*set.dualTriode);
  quiet = RunModel(dual, std::vector<float>(20000, 0.0f));
  EXPECT_LT(std::fabs(quiet.back()), 1e-4f);
}

// The circuits are asymmetric: a sine comes out with a second harmonic.
TEST(TubeModels, BothModelsAddEvenHarmonics) {
  const ModelSet& set = SharedModels();
  const unsigned n = 2000;
  const std::vector<float> in = Sine(n, 40, 2.0f);
  Triode t(*set.triode);
  DualTriode d(*set.dualTriode);
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind ? "dual triode" : "triode");
    std::vector<float> out = kind ? RunModel(d, in) : RunModel(t, in);
    out = kind ? RunModel(d, in) : RunModel(t, in);  // second pass: settled
    const double h1 = ExciterTest::BinMagnitude(out, 0, n, 40);
    const double h2 = ExciterTest::BinMagnitude(out, 0, n, 80);
    ASSERT_GT(h1, 1e-4);
    EXPECT_GT(h2 / h1, 1e-3);
    for (float v : out) ASSERT_TRUE(std::isfinite(v));
  }
}

TEST(TubeModelFiles, RoundTripSharesCachedTables) {
  ExciterTest::TempFolder dir;
  const Util::FolderPath folder{String(dir.path.c_str())};
  SaveModels(folder, kRate, SharedModels());
  const std::string triodeFile = dir.path + TriodeFileName(kRate).StdString();
  EXPECT_EQ(TriodeFileName(44100.0f), String("exciter-triode-44100.000000.dat"));
  EXPECT_EQ(DualTriodeFileName(48000.0f), String("exciter-dualtriode-48000.000000.dat"));
  EXPECT_EQ(ReadAll(triodeFile).size(), 100u + 832u + kGrid * kGrid * 16u);
  ExciterMemoryCache cache;
  ModelSet a = LoadModels(folder, kRate, &cache);
  ModelSet b = LoadModels(folder, kRate, &cache);
  ASSERT_TRUE(a.IsComplete());
  ASSERT_TRUE(b.IsComplete());
  EXPECT_EQ(a.triode->GetStage().TableData(), b.triode->GetStage().TableData());
  EXPECT_EQ(a.dualTriode->GetSecondStage().TableData(), b.dualTriode->GetSecondStage().TableData());
  EXPECT_EQ(cache.triodeTables.size(), 1u);
  EXPECT_EQ(cache.dualTriodeTables.size(), 2u);
  const std::vector<float> in = Sine(500, 10, 1.0f);
  Triode built(*SharedModels().triode), loaded(*a.triode);
  EXPECT_EQ(RunModel(built, in), RunModel(loaded, in));
  DualTriode builtDual(*SharedModels().dualTriode), loadedDual(*a.dualTriode);
  EXPECT_EQ(RunModel(builtDual, in), RunModel(loadedDual, in));
  // No temporary files are left behind.
  EXPECT_EQ(system(("ls '" + dir.path + "' | grep -q tmp").c_str()) == 0, false);
}

// The cache lends tables to the models that hold them and keeps none for
// a rate no model uses any more: an exciter that left a rate releases its
// tables, and a later load reads them again.
TEST(TubeModelFiles, CacheKeepsOnlyTablesThatModelsHold) {
  ExciterTest::TempFolder dir;
  const Util::FolderPath folder{String(dir.path.c_str())};
  SaveModels(folder, kRate, SharedModels());
  const uint64_t setBytes = 3u * kGrid * kGrid * sizeof(KTableEntry);
  ExciterMemoryCache cache;
  ModelSet a = LoadModels(folder, kRate, &cache);
  ASSERT_TRUE(a.IsComplete());
  Triode copy(*a.triode);
  EXPECT_EQ(cache.HeldBytes(), setBytes);
  a = ModelSet();
  EXPECT_EQ(cache.HeldBytes(), uint64_t(kGrid) * kGrid * sizeof(KTableEntry)) << "the copy still holds its table";
  const KTableEntry* held = copy.GetStage().TableData();
  ModelSet b = LoadModels(folder, kRate, &cache);
  ASSERT_TRUE(b.IsComplete());
  EXPECT_EQ(b.triode->GetStage().TableData(), held);
  b = ModelSet();
  copy = Triode(*SharedModels().triode);
  EXPECT_EQ(cache.HeldBytes(), 0u);
  ModelSet c = LoadModels(folder, kRate, &cache);
  ASSERT_TRUE(c.IsComplete());
  EXPECT_EQ(cache.HeldBytes(), setBytes);
  EXPECT_EQ(cache.triodeTables.size(), 1u);
  EXPECT_EQ(cache.dualTriodeTables.size(), 2u);
}

// Damaged files are never trusted: each is refused, and nothing reads past
// the table that the file describes.
TEST(TubeModelFiles, DamagedFilesAreRejected) {
  ExciterTest::TempFolder dir;
  const Util::FolderPath folder{String(dir.path.c_str())};
  SaveModels(folder, kRate, SharedModels());
  const std::string triodeFile = dir.path + TriodeFileName(kRate).StdString();
  const std::vector<uint8_t> good = ReadAll(triodeFile);
  struct Damage {
    const char* what;
    size_t offset;
    std::vector<uint8_t> bytes;
    size_t truncateTo;
  } cases[] = {
      {"magic big-endian", 0, {0x8B, 0xAD, 0x43, 0xFC}, 0},
      {"version 5", 4, {5, 0, 0, 0}, 0},
      {"matrix shape", 100 + 8, {3, 0, 0, 0, 2, 0, 0, 0}, 0},
      {"grid larger than table", 100 + 816, {200, 0, 0, 0}, 0},
      {"entry count larger than file", 100 + 824, {0, 0, 0, 0, 0, 0, 1, 0}, 0},
      // 2^30 x 2^30 entries of 16 bytes: the byte count wraps to zero.
      {"grid product overflows", 100 + 816, {0, 0, 0, 0x40, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0x10}, 0},
      {"truncated table", 0, {}, good.size() - 7},
      {"truncated header", 0, {}, 50},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    std::vector<uint8_t> bad = good;
    for (size_t k = 0; k < d.bytes.size(); ++k) bad[d.offset + k] = d.bytes[k];
    if (d.truncateTo) bad.resize(d.truncateTo);
    WriteAll(triodeFile, bad);
    EXPECT_FALSE(LoadModels(folder, kRate, nullptr).IsComplete());
  }
  WriteAll(triodeFile, good);
  EXPECT_TRUE(LoadModels(folder, kRate, nullptr).IsComplete());
  EXPECT_FALSE(LoadModels(folder, 4000.0f, nullptr).IsComplete());
}

TEST(TubeModelFiles, ReadErrorsCarryTheirMessages) {
  Util::ByteStream written;
  written.SetByteOrder(1);
  ASSERT_TRUE(SharedModels().triode->Write(written));
  const std::vector<uint8_t> bytes = written.GetBuffer();
  struct Case {
    size_t offset;
    uint8_t value;
    float rate;
    const char* message;
  } cases[] = {
      {0, 0x00, kRate, "Triode magic number 0x"},
      {4, 3, kRate, "Cannot load triode version 3"},
      {0, 0xFC, 48000.0f, "Triode sampling rate"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = bytes;
    b[c.offset] = c.value;
    Util::ByteStream in(std::move(b));
    in.SetByteOrder(1);
    try {
      Triode t(in, nullptr, c.rate);
      ADD_FAILURE() << "accepted";
    } catch (const DSP::Shared::Exciter::Exception::InvalidFormat& e) {
      EXPECT_NE(e.Message().StdString().find(c.message), std::string::npos) << e.Message().StdString();
    }
  }
}

// Grid counts whose byte count wraps are refused as a stream error before
// anything is allocated, not by the allocator.
TEST(TubeModelFiles, GridCountsAreCheckedBeforeAllocating) {
  Util::ByteStream written;
  written.SetByteOrder(1);
  ASSERT_TRUE(SharedModels().triode->Write(written));
  std::vector<uint8_t> bytes = written.GetBuffer();
  const uint8_t grid[] = {0, 0, 0, 0x40, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0x10};  // 2^30 x 2^30, 2^60 entries
  std::copy(std::begin(grid), std::end(grid), bytes.begin() + 100 + 816);
  Util::ByteStream in(std::move(bytes));
  in.SetByteOrder(1);
  try {
    Triode t(in, nullptr, kRate);
    ADD_FAILURE() << "accepted";
  } catch (const Util::Exception::DataStreamIO& e) {
    EXPECT_EQ(e.Message(), String("Lookup table extends past the end of the data"));
  }
}

// A truncated file is rebuilt by the calculation thread and written anew.
TEST(TubeModelFiles, TruncatedFileIsRebuiltAndRewritten) {
  ExciterTest::TempFolder dir;
  const Util::FolderPath folder{String(dir.path.c_str())};
  SaveModels(folder, kRate, SharedModels());
  const std::string dualFile = dir.path + DualTriodeFileName(kRate).StdString();
  std::vector<uint8_t> good = ReadAll(dualFile);
  WriteAll(dualFile, std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2));

  struct Recipient : ModelRecipient {
    std::unique_ptr<CalculationPayload> MakeCalculationPayload(const ModelSet& set, int) override {
      std::unique_ptr<CalculationPayload> p(new CalculationPayload);
      p->triodes.assign(4, {set.triode});
      p->dualTriodes.assign(4, {set.dualTriode});
      return p;
    }
    void SetCalculationPayload(std::unique_ptr<CalculationPayload> p, float rate) override {
      if (p) rates.push_back(rate);
    }
    void SetModelsReady() override { ready = true; }
    std::vector<float> rates;
    bool ready = false;
  } r;
  ModelRequest request;
  request.element = &r;
  request.rate = kRate;
  request.channels = 1;
  {
    CalculationThread t(&r, folder, folder, nullptr, {request, request}, kGrid);
    EXPECT_EQ(t.GetRemainingRequests().size(), 2u);
    EXPECT_FALSE(r.ready);
    ASSERT_TRUE(t.Start());
    t.Join();
  }
  EXPECT_TRUE(r.ready);
  EXPECT_EQ(r.rates, std::vector<float>({kRate, kRate}));
  EXPECT_EQ(ReadAll(dualFile).size(), good.size());
  // With every file valid, construction serves everything itself.
  Recipient again;
  request.element = &again;
  CalculationThread t(&again, folder, folder, nullptr, {request}, kGrid);
  EXPECT_TRUE(t.GetRemainingRequests().empty());
  EXPECT_TRUE(again.ready);
  EXPECT_EQ(again.rates.size(), 1u);
}

// A stop abandons a build in the middle, so that an element at a high rate
// goes at once: the thread gives no models and writes no files.
TEST(TubeModelFiles, AStopAbandonsTheBuildAndWritesNothing) {
  ExciterTest::TempFolder dir;
  const Util::FolderPath folder{String(dir.path.c_str())};
  const std::atomic<bool> stopped{true};
  EXPECT_FALSE(BuildAndSaveModels(folder, kRate, kGrid, &stopped).IsComplete());
  EXPECT_TRUE(Triode(kRate, kGrid, &stopped).IsAbandoned());
  EXPECT_TRUE(DualTriode(kRate, kGrid, &stopped).IsAbandoned());
  EXPECT_FALSE(Triode(kRate, kGrid).IsAbandoned());

  struct Recipient : ModelRecipient {
    std::unique_ptr<CalculationPayload> MakeCalculationPayload(const ModelSet&, int) override {
      return std::unique_ptr<CalculationPayload>(new CalculationPayload);
    }
    void SetCalculationPayload(std::unique_ptr<CalculationPayload> p, float) override {
      if (p) ++payloads;
    }
    void SetModelsReady() override { ready = true; }
    std::atomic<int> payloads{0};
    std::atomic<bool> ready{false};
  } r;
  // Ten seconds of warm-up at this rate (7.68 million samples), which even an
  // optimised build takes a good part of a second to compute: the stop comes
  // while the first model is being built.
  const float high = 768000.0f;
  ModelRequest request;
  request.element = &r;
  request.rate = high;
  request.channels = 2;
  {
    CalculationThread t(&r, folder, folder, nullptr, {request}, kGrid);
    ASSERT_TRUE(t.Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    t.Stop();
    t.Join();
  }
  EXPECT_FALSE(r.ready);
  EXPECT_EQ(r.payloads.load(), 0);
  std::ifstream triode(dir.path + TriodeFileName(high).StdString());
  std::ifstream dual(dir.path + DualTriodeFileName(high).StdString());
  EXPECT_FALSE(triode.good());
  EXPECT_FALSE(dual.good());
}

// Memory that runs out while the models are built ends nothing: the thread
// returns, the element is told it has no models (never that they are ready),
// nothing is handed over or written, and the failure waits, with its rate,
// for the program to tell.
TEST(TubeModelFiles, ABuildWithoutMemoryEndsTheThreadAndIsTold) {
  ASSERT_TRUE(TestSupport::AllocationLimit::active());
  ExciterTest::TempFolder dir;
  const Util::FolderPath folder{String(dir.path.c_str())};
  struct Recipient : ModelRecipient {
    std::unique_ptr<CalculationPayload> MakeCalculationPayload(const ModelSet&, int) override {
      return std::unique_ptr<CalculationPayload>(new CalculationPayload);
    }
    void SetCalculationPayload(std::unique_ptr<CalculationPayload> p, float) override {
      if (p) ++payloads;
    }
    void SetModelsReady() override { ready = true; }
    void SetModelsFailed(const String& why) override { failures.push_back(why.StdString()); }
    int payloads = 0;
    bool ready = false;
    std::vector<std::string> failures;
  } r;
  const unsigned grid = kGrid;
  const size_t table = size_t(grid) * grid * sizeof(KTableEntry);
  ModelRequest base, over;
  base.element = over.element = &r;
  base.rate = kRate;
  over.rate = 4.0f * kRate;
  base.channels = over.channels = 2;
  TakeModelFailures();
  const unsigned escaped = Util::Thread::GetEscapedRuns();
  unsigned refused = 0;
  {
    CalculationThread t(&r, folder, folder, nullptr, {base, over}, grid);
    TestSupport::AllocationLimit limit(table / 2);
    ASSERT_TRUE(t.Start());
    t.Join();
    refused = limit.refused();
  }
  EXPECT_GE(refused, 1u);
  EXPECT_EQ(Util::Thread::GetEscapedRuns(), escaped) << "the thread answers its failure itself";
  EXPECT_EQ(r.failures, std::vector<std::string>{"not enough memory"});
  EXPECT_FALSE(r.ready);
  EXPECT_EQ(r.payloads, 0);
  const std::vector<ModelFailure> told = TakeModelFailures();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].rate, kRate);
  EXPECT_EQ(told[0].why.StdString(), "not enough memory");
  EXPECT_TRUE(TakeModelFailures().empty()) << "taken once";
  EXPECT_FALSE(std::ifstream(dir.path + TriodeFileName(kRate).StdString()).good());

  // With the memory back, a new thread builds both rates.
  CalculationThread again(&r, folder, folder, nullptr, {base, over}, grid);
  ASSERT_TRUE(again.Start());
  again.Join();
  EXPECT_TRUE(r.ready);
  EXPECT_EQ(r.payloads, 2);
  EXPECT_TRUE(TakeModelFailures().empty());
}
