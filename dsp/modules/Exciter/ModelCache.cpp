/*
 * Obtains the tube models of each requested sample rate, from files where possible and by building
 * them otherwise, and hands them to the elements that asked. A CalculationThread first tries
 * folder A and then folder B in its constructor; what is left is built in Run, saved to folder B
 * and delivered in one go at the end. Delivery, failure reports and LetGo share the handOver_
 * lock, which is what lets an element leave while its models are still being built. Threads let go
 * are parked in a static list until they are joined.
 */
#include "dsp/modules/Exciter/ModelCache.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <new>
#include <sstream>
#include <thread>
#include <vector>

#include "TsBase/Util/Dir.h"
#include "TsBase/Util/File.h"
#include "TsBase/Util/FileStream.h"

namespace DSP {
namespace Shared {
namespace Exciter {

namespace {

String RateText(float rate) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6f", double(rate));
  // The C library prints the decimal sign of the current locale, so a comma is turned back into a
  // point; otherwise the same rate would get another file name under another locale.
  return String(buffer).Replace(',', '.');
}

Util::File::OpenFlags ReadMode() { return Util::File::OpenFlags::Read | Util::File::OpenFlags::Binary; }
Util::File::OpenFlags WriteMode() {
  return Util::File::OpenFlags::Write | Util::File::OpenFlags::Truncate | Util::File::OpenFlags::Binary;
}

// A name no other writer uses at the same time.
String TemporaryName(const String& name) {
  std::ostringstream s;
  s << name.StdString() << ".tmp." << ::getpid() << "." << std::hash<std::thread::id>()(std::this_thread::get_id());
  return String(s.str().c_str());
}

// Writes a model under a temporary name and moves it into place, so that a
// reader only ever meets a complete file.
template <typename Model>
void WriteModelFile(const Util::FolderPath& folder, const String& name, const Model& model) {
  // The temporary file lies in the target's own folder, because rename works only within one file
  // system.
  const Util::FilePath temporary = folder.GetFilePath(TemporaryName(name));
  const Util::FilePath target = folder.GetFilePath(name);
  bool ok = false;
  try {
    Util::FileStream stream(temporary, WriteMode());
    stream.SetByteOrder(1);
    ok = model.Write(stream);
    // Closed inside the try, so that an exception while closing also counts as a failed write and
    // the file is not moved into place.
    if (ok) stream.Close();
  } catch (const ::Exception::Base&) {
    ok = false;
  }
  const std::string tmp = temporary.GetNativePathString().StdString();
  // A failed write or rename removes the temporary file and leaves the target as it was. The
  // caller is not told.
  if (!ok || std::rename(tmp.c_str(), target.GetNativePathString().CStr()) != 0) std::remove(tmp.c_str());
}

}  // namespace

String TriodeFileName(float rate) { return String("exciter-triode-%1.dat").Arg(RateText(rate)); }
String DualTriodeFileName(float rate) { return String("exciter-dualtriode-%1.dat").Arg(RateText(rate)); }

Util::FolderPath DefaultExciterModelFolder() {
  String base;
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // A relative XDG_CACHE_HOME is ignored. With HOME unset or empty as well, the base becomes
  // /tmp/.cache.
  if (xdg && *xdg == '/') {
    base = String(xdg);
  } else {
    const char* home = std::getenv("HOME");
    base = String(home && *home ? home : "/tmp") + String("/.cache");
  }
  return Util::FolderPath(base + String("/Tessaly/Tavro 7/Exciter Cache/"));
}

// The maps do not keep tables alive: an entry whose table has expired stays in the map but adds
// nothing to the sum.
uint64_t ExciterMemoryCache::HeldBytes() const {
  uint64_t bytes = 0;
  for (const KTableMap* map : {&dualTriodeTables, &triodeTables})
    for (const auto& entry : *map)
      if (!entry.second.table.expired()) bytes += entry.second.size * sizeof(KTableEntry);
  return bytes;
}

// Gives both models or neither: the set is filled only after both files have been read to their
// end, so a good triode file without its partner still yields an empty set. Without a cache the
// models get no table map to share.
ModelSet LoadModels(const Util::FolderPath& folder, float rate, ExciterMemoryCache* cache) {
  ModelSet set;
  try {
    Util::Dir dir(folder);
    if (!dir.Exists()) dir.Create(true);
  } catch (const ::Exception::Base&) {
    return set;
  }
  const Util::FilePath triodePath = folder.GetFilePath(TriodeFileName(rate));
  const Util::FilePath dualPath = folder.GetFilePath(DualTriodeFileName(rate));
  try {
    if (!Util::File(triodePath).Exists()) return set;
    std::shared_ptr<Triode> triode;
    {
      Util::FileStream stream(triodePath, ReadMode());
      stream.SetByteOrder(1);
      triode = std::make_shared<Triode>(stream, cache ? &cache->triodeTables : nullptr, rate);
      // Bytes left over mean that the file does not match what the model read, so it is treated as
      // damaged.
      if (stream.GetRemaining() != 0)
        throw Exception::InvalidFormat(String("Triode model file has trailing data"), String(), 0);
    }
    if (!Util::File(dualPath).Exists()) return set;
    std::shared_ptr<DualTriode> dual;
    {
      Util::FileStream stream(dualPath, ReadMode());
      stream.SetByteOrder(1);
      dual = std::make_shared<DualTriode>(stream, cache ? &cache->dualTriodeTables : nullptr, rate);
      if (stream.GetRemaining() != 0)
        throw Exception::InvalidFormat(String("Dual triode model file has trailing data"), String(), 0);
    }
    set.triode = triode;
    set.dualTriode = dual;
  } catch (const ::Exception::Base&) {
    // A damaged or foreign file is rebuilt by the caller.
    return ModelSet();
  } catch (const std::exception&) {
    return ModelSet();
  }
  return set;
}

void SaveModels(const Util::FolderPath& folder, float rate, const ModelSet& set) {
  if (folder.IsEmpty() || !set.IsComplete()) return;
  try {
    Util::Dir dir(folder);
    if (!dir.Exists()) dir.Create(true);
  } catch (const ::Exception::Base&) {
  }
  WriteModelFile(folder, TriodeFileName(rate), *set.triode);
  WriteModelFile(folder, DualTriodeFileName(rate), *set.dualTriode);
}

// Each file is written as soon as its model is ready. A stop during the second build therefore
// returns an empty set but leaves the triode file behind; LoadModels ignores it until the other
// file exists. A model finished just as the stop arrives is dropped too.
ModelSet BuildAndSaveModels(const Util::FolderPath& folder, float rate, unsigned gridSize,
                            const std::atomic<bool>* stop) {
  const bool write = !folder.IsEmpty();
  if (write) {
    try {
      Util::Dir dir(folder);
      if (!dir.Exists()) dir.Create(true);
    } catch (const ::Exception::Base&) {
    }
  }
  ModelSet set;
  set.triode = std::make_shared<Triode>(rate, gridSize, stop);
  if (set.triode->IsAbandoned() || (stop && stop->load())) return ModelSet();
  if (write) WriteModelFile(folder, TriodeFileName(rate), *set.triode);
  set.dualTriode = std::make_shared<DualTriode>(rate, gridSize, stop);
  if (set.dualTriode->IsAbandoned() || (stop && stop->load())) return ModelSet();
  if (write) WriteModelFile(folder, DualTriodeFileName(rate), *set.dualTriode);
  return set;
}

CalculationThread::CalculationThread(ModelRecipient* element, const Util::FolderPath& folderA, const Util::FolderPath& folderB,
                                     ExciterMemoryCache* cache, const std::vector<ModelRequest>& requests,
                                     unsigned gridSize)
    : Util::Thread(String(kName), kBackgroundClass),
      element_(element),
      folderA_(folderA),
      folderB_(folderB),
      requests_(requests),
      gridSize_(gridSize) {
  // Remembers the outcome per rate, failures included, so that requests for 44100, 44100 and 96000
  // look up the files of two rates, not three.
  std::map<float, ModelSet> loaded;
  for (ModelRequest& r : requests_) {
    auto found = loaded.find(r.rate);
    ModelSet set;
    if (found != loaded.end()) {
      set = found->second;
    } else {
      if (!folderA_.IsEmpty()) set = LoadModels(folderA_, r.rate, cache);
      if (!set.IsComplete() && !folderB_.IsEmpty()) set = LoadModels(folderB_, r.rate, cache);
      loaded[r.rate] = set;
    }
    if (set.IsComplete() && r.element) {
      r.element->SetCalculationPayload(r.element->MakeCalculationPayload(set, r.channels), r.rate);
      // A served request is blanked here and filtered out below, which leaves Run with the
      // unserved ones in their old order.
      r = ModelRequest();
    }
  }
  std::vector<ModelRequest> left;
  for (const ModelRequest& r : requests_)
    if (!r.IsCleared()) left.push_back(r);
  requests_.swap(left);
  if (requests_.empty()) {
    // With no requests left, Run builds nothing and just reports SetModelsReady, here on the
    // creating thread. The stop flag must be set afterwards, since Run returns at once when it is
    // set; a later start then does not report a second time.
    Run();
    stop_.store(true);
  }
}

// The join has to happen here, while the members that Run uses still exist. The stop comes first
// so that a build in progress is abandoned rather than waited for.
CalculationThread::~CalculationThread() {
  Stop();
  Join();
}

namespace {

constexpr size_t kMostKeptFailures = 16;
std::mutex failuresLock;
std::vector<ModelFailure>& Failures() {
  // Allocated once and never freed, so a thread that fails during static destruction still finds a
  // valid list. Callers hold failuresLock.
  static std::vector<ModelFailure>* failures = new std::vector<ModelFailure>;
  return *failures;
}

}  // namespace

std::vector<ModelFailure> TakeModelFailures() {
  std::vector<ModelFailure> taken;
  std::lock_guard<std::mutex> hold(failuresLock);
  taken.swap(Failures());
  return taken;
}

void CalculationThread::Run() {
  // Nothing leaves the thread: a build that cannot get its memory leaves the
  // element without models (its tube modes pass the band dry), and is told.
  float rate = 0.0f;
  try {
    // The rate comes back by reference, so the handlers can name the one being built; it is still
    // 0 if the failure came before the first request. Unwinding has released handOver_ by the time
    // Failed locks it again.
    BuildAndHandOver(rate);
    return;
  } catch (const std::bad_alloc&) {
    Failed(rate, String("not enough memory"));
  } catch (const ::Exception::Base& e) {
    Failed(rate, e.Message().IsEmpty() ? String("unknown error") : e.Message());
  } catch (const std::exception& e) {
    Failed(rate, String(*e.what() ? e.what() : "unknown error"));
  } catch (...) {
    Failed(rate, String("unknown error"));
  }
}

// Holding handOver_ from the check to the call keeps LetGo from returning in between, so the
// element is still there when it is told. failuresLock is taken inside handOver_; keep that order
// wherever both are needed.
void CalculationThread::Failed(float rate, const String& why) {
  try {
    std::lock_guard<std::mutex> hold(handOver_);
    // An element that is gone or going waits for nothing.
    if (stop_.load() || letGo_) return;
    if (element_) element_->SetModelsFailed(why);
    std::lock_guard<std::mutex> list(failuresLock);
    std::vector<ModelFailure>& failures = Failures();
    // The 17th untaken failure pushes out the oldest.
    if (failures.size() >= kMostKeptFailures) failures.erase(failures.begin());
    failures.push_back(ModelFailure{rate, why});
  } catch (...) {
    // Not even the report could be made: the element stays without models.
  }
}

// Builds everything first and delivers afterwards, so a failure at the second rate means that the
// first is not delivered either. The build loop runs without the lock and reads only the rates,
// because LetGo may clear the element pointers meanwhile.
void CalculationThread::BuildAndHandOver(float& rate) {
  if (stop_.load()) return;
  std::map<float, ModelSet> built;
  std::vector<ModelSet> sets;
  for (const ModelRequest& r : requests_) {
    if (stop_.load()) return;
    rate = r.rate;
    auto found = built.find(r.rate);
    // A stop abandons the model being built, so that the element can go at once.
    if (found == built.end()) found = built.emplace(r.rate, BuildAndSaveModels(folderB_, r.rate, gridSize_, &stop_)).first;
    sets.push_back(found->second);
  }
  std::lock_guard<std::mutex> hold(handOver_);
  // Checked again under the lock, since a stop during the last build leaves an incomplete set in
  // the list.
  if (stop_.load() || letGo_) return;
  for (size_t k = 0; k < requests_.size(); ++k) {
    // sets has one entry per request, in the same order, so the index k pairs them.
    const ModelRequest& r = requests_[k];
    if (r.element) r.element->SetCalculationPayload(r.element->MakeCalculationPayload(sets[k], r.channels), r.rate);
  }
  if (element_) element_->SetModelsReady();
}

namespace {

// Set as the list below goes (at exit, or as the library is unloaded). An
// exciter destroyed after that, from a static destructor of its host, joins
// its own thread instead: the list is not touched again. Constant-initialised
// and never destroyed, the flag can be read at any moment of that destruction.
std::atomic<bool> letGoListGone{false};

// The threads let go, until they are joined.
struct LetGoThreads {
  std::mutex lock;
  std::vector<std::unique_ptr<CalculationThread>> threads;
  // At exit or when the library is unloaded: none runs past its code.
  ~LetGoThreads() {
    std::vector<std::unique_ptr<CalculationThread>> last;
    {
      std::lock_guard<std::mutex> hold(lock);
      last.swap(threads);
      // Set under the same lock that empties the list. The joins follow outside it, through the
      // destructors of the threads.
      letGoListGone.store(true);
    }
    last.clear();
  }
};

LetGoThreads& TheLetGoThreads() {
  static LetGoThreads threads;
  return threads;
}

}  // namespace

// The stop goes first so that the build ends early. Taking handOver_ then waits for a delivery
// already under way, and once the pointers are cleared no new one can reach an element. A
// recipient must not call this for the same thread from a callback of Run's delivery or failure
// report: that lock is already held there and is not recursive.
void CalculationThread::LetGo(std::unique_ptr<CalculationThread> thread) {
  if (!thread) return;
  thread->Stop();
  {
    std::lock_guard<std::mutex> hold(thread->handOver_);
    thread->letGo_ = true;
    thread->element_ = nullptr;
    for (ModelRequest& r : thread->requests_) r.element = nullptr;
  }
  if (letGoListGone.load()) {
    // Stopped above, it ends soon.
    thread.reset();
    return;
  }
  LetGoThreads& all = TheLetGoThreads();
  std::vector<std::unique_ptr<CalculationThread>> ended;
  {
    std::lock_guard<std::mutex> hold(all.lock);
    for (auto& t : all.threads)
      if (!t->IsRunning()) ended.push_back(std::move(t));
    // Threads moved out above left null pointers behind, which are removed here. The new thread is
    // added after the sweep, so it waits for a later call.
    all.threads.erase(std::remove(all.threads.begin(), all.threads.end(), nullptr), all.threads.end());
    all.threads.push_back(std::move(thread));
  }
  // Joined outside the lock: each has ended already.
  ended.clear();
}

// Threads that have ended still count until a later LetGo or JoinLetGo takes them out.
size_t CalculationThread::LetGoCount() {
  if (letGoListGone.load()) return 0;
  LetGoThreads& all = TheLetGoThreads();
  std::lock_guard<std::mutex> hold(all.lock);
  return all.threads.size();
}

void CalculationThread::JoinLetGo() {
  if (letGoListGone.load()) return;
  LetGoThreads& all = TheLetGoThreads();
  std::vector<std::unique_ptr<CalculationThread>> joined;
  {
    std::lock_guard<std::mutex> hold(all.lock);
    // Taken out under the lock and joined without it, so other threads can call LetGo meanwhile;
    // what they add is not joined by this call.
    joined.swap(all.threads);
  }
  joined.clear();
}

}  // namespace Exciter
}  // namespace Shared
}  // namespace DSP
