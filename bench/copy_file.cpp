// The copy task in MB/s on one 256 MB file, beside a bare copy_file_range of
// the same file into the same folder; and the task's check of a destination
// that already holds the same bytes (reused, nothing copied).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "app/tasks/files/CopyFileTask.h"

namespace {

// 256 << 20 = 268435456 bytes, a whole number of the 1 MiB blocks written below, so the source
// ends exactly at this size.
constexpr size_t kBytes = size_t(256) << 20;

// The source file and the two folders the benchmarks share. When any step of the setup fails, ok
// stays false and each benchmark skips itself.
struct Files {
  Files() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array, not a
    // pointer to a literal.
    char tmpl[] = "/tmp/TsCopyBenchXXXXXX";
    if (!mkdtemp(tmpl)) return;
    root = tmpl;
    ::mkdir((root + "/src").c_str(), 0755);
    ::mkdir((root + "/dst").c_str(), 0755);
    source = root + "/src/take.wav";
    const int fd = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    std::vector<unsigned char> block(1 << 20);
    // The fixed seed gives the same bytes in each run, and x carries on from block to block, so
    // the blocks are not copies of one another.
    uint32_t x = 12345;
    bool written = true;
    for (size_t done = 0; done < kBytes && written; done += block.size()) {
      for (unsigned char& b : block) b = static_cast<unsigned char>((x = x * 1664525u + 1013904223u) >> 24);
      written = ::write(fd, block.data(), block.size()) == ssize_t(block.size());
    }
    // close comes first in the condition so that the descriptor is closed even after a short
    // write; its own result counts too, since a write error may only show up there.
    ok = ::close(fd) == 0 && written;
  }
  ~Files() {
    ::unlink(source.c_str());
    ::unlink(target().c_str());
    ::rmdir((root + "/src").c_str());
    ::rmdir((root + "/dst").c_str());
    ::rmdir(root.c_str());
  }
  std::string target() const { return root + "/dst/take.wav"; }
  std::string root, source;
  bool ok = false;
};

// Built on the first call, which the benchmarks make before their timed loops, and removed at
// normal program exit.
Files& files() {
  static Files f;
  return f;
}

std::shared_ptr<TavroApp::CopyFileTask> makeTask() {
  const Files& f = files();
  return std::make_shared<TavroApp::CopyFileTask>(std::vector<Util::FilePath>{Util::FilePath(String(f.source))},
                                                  Util::FolderPath(String(f.root + "/dst/")));
}

void BM_CopyTask(benchmark::State& state) {
  if (!files().ok) return state.SkipWithError("no source file");
  for (auto _ : state) {
    // The old copy is removed outside the timing. If it stayed, the task would find identical
    // bytes and reuse them, and the check for one copied file would fail.
    state.PauseTiming();
    ::unlink(files().target().c_str());
    auto task = makeTask();
    state.ResumeTiming();
    task->runNow();
    if (task->getCopiedFiles().size() != 1) state.SkipWithError("copy failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
// Real time, because a copy spends much of its time waiting on the kernel and the disk, which CPU
// time would leave out.
BENCHMARK(BM_CopyTask)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyFileRange(benchmark::State& state) {
  if (!files().ok) return state.SkipWithError("no source file");
  for (auto _ : state) {
    state.PauseTiming();
    ::unlink(files().target().c_str());
    state.ResumeTiming();
    const int in = ::open(files().source.c_str(), O_RDONLY | O_CLOEXEC);
    // O_EXCL makes the open fail if the target is still there, so a run can't overwrite an old
    // copy unnoticed.
    const int out = ::open(files().target().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    size_t left = kBytes;
    while (in >= 0 && out >= 0 && left > 0) {
      // With null offsets the kernel advances both descriptors' own positions, so a partial copy
      // resumes where it stopped. Zero means the source ended early and a negative result is an
      // error; either way left stays above 0 and is reported below.
      const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, left, 0);
      if (n <= 0) break;
      left -= size_t(n);
    }
    if (out >= 0) ::close(out);
    if (in >= 0) ::close(in);
    if (left != 0) state.SkipWithError("copy_file_range failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_CopyFileRange)->Unit(benchmark::kMillisecond)->UseRealTime();

// The destination holds the same bytes: the task compares and reuses it.
void BM_CopyTaskReusesIdenticalFile(benchmark::State& state) {
  if (!files().ok) return state.SkipWithError("no source file");
  ::unlink(files().target().c_str());
  // An untimed first copy puts the file in place, so that each timed run finds it there.
  makeTask()->runNow();
  for (auto _ : state) {
    state.PauseTiming();
    auto task = makeTask();
    state.ResumeTiming();
    task->runNow();
    // A file in the copied list means the task did not accept the existing one, so the time would
    // be that of a copy.
    if (!task->getCopiedFiles().empty()) state.SkipWithError("copied again");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_CopyTaskReusesIdenticalFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
