#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/Thread.h"
#include "dsp/modules/Exciter/TriodeModel.h"

namespace DSP {
namespace Shared {
namespace Exciter {

// Lookup tables read from model files, shared by every exciter of a registry.
class ExciterMemoryCache {
 public:
  ExciterMemoryCache() {
    dualTriodeTables.max_load_factor(1.0f);
    triodeTables.max_load_factor(1.0f);
  }
  KTableMap dualTriodeTables;
  KTableMap triodeTables;
  // The bytes of the tables that some model still holds.
  uint64_t HeldBytes() const;
};

// Both models of one sample rate.
struct ModelSet {
  std::shared_ptr<Triode> triode;
  std::shared_ptr<DualTriode> dualTriode;
  bool IsComplete() const { return triode && dualTriode; }
};

// Per band row (four rows) one model per channel.
struct CalculationPayload {
  std::vector<std::vector<std::shared_ptr<Triode>>> triodes;
  std::vector<std::vector<std::shared_ptr<DualTriode>>> dualTriodes;
};

// What the calculation thread needs of the element it serves.
class ModelRecipient {
 public:
  virtual ~ModelRecipient() = default;
  virtual std::unique_ptr<CalculationPayload> MakeCalculationPayload(const ModelSet& set, int channels) = 0;
  // May be called from the calculation thread while the element processes.
  virtual void SetCalculationPayload(std::unique_ptr<CalculationPayload> payload, float rate) = 0;
  virtual void SetModelsReady() = 0;
  // The models could not be made (why: "not enough memory", or what the
  // build threw); no payload follows. Called on the calculation thread.
  virtual void SetModelsFailed(const String& why) { (void)why; }
};

// A build of models that failed on a calculation thread: its rate and why.
struct ModelFailure {
  float rate = 0;
  String why;
};
// The failures since the last call, oldest first, for the program to tell;
// any thread. The list keeps the last few when nobody takes them.
std::vector<ModelFailure> TakeModelFailures();

// "exciter-triode-44100.000000.dat" and "exciter-dualtriode-44100.000000.dat".
String TriodeFileName(float rate);
String DualTriodeFileName(float rate);
// $XDG_CACHE_HOME (else ~/.cache) + "/Tessaly/Tavro 7/Exciter Cache/".
Util::FolderPath DefaultExciterModelFolder();

// Reads both models of a rate; an incomplete set when a file is missing,
// damaged, truncated or of another rate.
ModelSet LoadModels(const Util::FolderPath& folder, float rate, ExciterMemoryCache* cache);
// Builds both models; writes their files (each through a temporary file that
// is renamed into place) unless the folder path is empty.
// Writes both files of a complete set.
void SaveModels(const Util::FolderPath& folder, float rate, const ModelSet& set);
// A set `stop` flag abandons the build: an incomplete set, nothing written.
ModelSet BuildAndSaveModels(const Util::FolderPath& folder, float rate, unsigned gridSize = kTubeGridSize,
                            const std::atomic<bool>* stop = nullptr);

struct ModelRequest {
  ModelRecipient* element = nullptr;
  float rate = 0;
  int channels = 0;
  bool IsCleared() const { return !element && rate == 0 && channels == 0; }
};

// Serves what model files can serve at construction, on the creating
// thread; builds the rest on its own thread when started.
class CalculationThread : public Util::Thread {
 public:
  // The thread's name; the system keeps its first 15 bytes.
  static constexpr const char* kName = "ZirederUdeziv::CalculationThread";
  CalculationThread(ModelRecipient* element, const Util::FolderPath& folderA, const Util::FolderPath& folderB,
                    ExciterMemoryCache* cache, const std::vector<ModelRequest>& requests,
                    unsigned gridSize = kTubeGridSize);
  ~CalculationThread() override;

  void Stop() { stop_.store(true); }
  bool IsStopRequested() const { return stop_.load(); }
  const std::vector<ModelRequest>& GetRemainingRequests() const { return requests_; }

  // Stops the thread and lets it end on its own: once this returns it
  // touches none of its recipients, and nobody waits for the model it was
  // building. Threads let go are joined when the next one is let go after
  // they ended, and at the latest when this library is unloaded. Once that
  // list is gone (static destruction), a thread let go is joined at once.
  static void LetGo(std::unique_ptr<CalculationThread> thread);
  // Threads let go and not yet joined.
  static size_t LetGoCount();
  // Joins every thread let go (each was stopped, so none takes long).
  static void JoinLetGo();

 protected:
  void Run() override;

 private:
  // Builds and hands over; may throw (memory), which Run answers. rate: the
  // one being built.
  void BuildAndHandOver(float& rate);
  void Failed(float rate, const String& why);

  // Held while the models are handed over, and by LetGo.
  std::mutex handOver_;
  bool letGo_ = false;
  ModelRecipient* element_;
  Util::FolderPath folderA_, folderB_;
  std::vector<ModelRequest> requests_;
  unsigned gridSize_;
  std::atomic<bool> stop_{false};
};

}  // namespace Exciter
}  // namespace Shared
}  // namespace DSP
