/*
 * Loads plug-in modules with dlopen and passes calls on to the one function they export. Load
 * keeps a Library per name for the whole process; the drivers hold a reference to theirs and
 * supply the Entry through which their base class reaches the module. MeteringDriver translates
 * operation numbers on that path, so tests can use one numbering for both editions. The rest are
 * helpers: a reader of ELF symbol tables, level arithmetic and a change of rate.
 */
#include "HostSupport.h"

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "TsBase/Util/LeakChecks.h"

#ifdef TAVRO_LEAK_CHECKS
// The loaded plug-ins' editors draw through Mesa's drivers.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  // LeakSanitizer finds this function by its name, hence the C linkage and the default visibility.
  return Util::kLeakSuppressions;
}
#endif

namespace HostTest {

Library::Library(const std::string& path) : path_(path) {
  // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a test. RTLD_LOCAL
  // keeps the modules, which share the entry's name, out of each other's symbol lookup.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
    return;
  }
  entry_ = reinterpret_cast<PluginCoreCallbackFunction>(dlsym(handle_, "PluginCoreCallback"));
}

Library::~Library() {
  if (handle_) dlclose(handle_);
}

int32_t Library::Call(uint32_t op, uint32_t slot, PluginCore* instance, void* block, int32_t magic) const {
  // Reached when the module did not load or lacks the symbol; callers get -1 instead of a call
  // through a null pointer.
  if (!entry_) return -1;
  return entry_(magic, op, slot, instance, block, 0);
}

const std::vector<std::string>& DeliverableNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    std::stringstream list(TAVRO_PLUGIN_NAMES);
    std::string name;
    while (std::getline(list, name, ',')) out.push_back(name);
    return out;
  }();
  return names;
}

Library& Load(const std::string& name) {
  // Loaded for the rest of the process, as a host keeps them: unloading a
  // module whose threads left thread-local blocks behind upsets the leak
  // checker's scan at exit.
  static auto* loaded = new std::map<std::string, Library*>();
  // operator[] makes a null pointer for a new name, which triggers the load. A library that failed
  // to load is kept too, so it is not tried again.
  Library*& slot = (*loaded)[name];
  if (!slot) slot = new Library(std::string(TAVRO_PLUGIN_FOLDER) + "/" + name + ".so");
  return *slot;
}

std::vector<std::string> ExportedSymbols(const std::string& path) {
  std::vector<std::string> names;
  std::ifstream in(path, std::ios::binary);
  // Only the headers and the dynamic symbol and string tables are read.
  auto read = [&in](uint64_t offset, uint64_t size) {
    // Returns exactly size bytes or an empty string. The stream's error state is cleared after a
    // short read, as later reads would fail otherwise.
    std::string bytes(size, '\0');
    in.seekg(std::streamoff(offset));
    in.read(&bytes[0], std::streamsize(size));
    if (!in) bytes.clear();
    in.clear();
    return bytes;
  };
  const std::string head = read(0, sizeof(Elf64_Ehdr));
  if (head.size() != sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr header;
  std::memcpy(&header, head.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return names;
  const std::string table = read(header.e_shoff, uint64_t(header.e_shnum) * header.e_shentsize);
  auto section = [&](unsigned i) {
    Elf64_Shdr s{};
    const size_t at = size_t(i) * header.e_shentsize;
    // An index beyond the table yields a zeroed header, whose type is SHT_NULL, so the loop below
    // passes over it.
    if (at + sizeof s <= table.size()) std::memcpy(&s, table.data() + at, sizeof s);
    return s;
  };
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr symbols = section(i);
    if (symbols.sh_type != SHT_DYNSYM) continue;
    // For a dynamic symbol table, sh_link is the index of the string table that holds its names.
    const Elf64_Shdr stringsHeader = section(symbols.sh_link);
    const std::string syms = read(symbols.sh_offset, symbols.sh_size);
    const std::string strings = read(stringsHeader.sh_offset, stringsHeader.sh_size);
    for (size_t at = 0; at + sizeof(Elf64_Sym) <= syms.size(); at += sizeof(Elf64_Sym)) {
      Elf64_Sym sym;
      // Copied out because the bytes of a string need not be aligned for an Elf64_Sym.
      std::memcpy(&sym, syms.data() + at, sizeof sym);
      const unsigned bind = ELF64_ST_BIND(sym.st_info);
      // Undefined entries are imports from other modules and local ones are not visible outside,
      // so neither counts as exported.
      if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
      if (sym.st_name < strings.size()) names.push_back(strings.c_str() + sym.st_name);
    }
  }
  return names;
}

Instance::Instance(Library& lib, float sampleRate) : library(lib) {
  blockTransport = &transport;
  // Called here and not in the base constructor, where a virtual call would not yet reach this
  // class's Entry.
  Create(library.path(), sampleRate, 1, "Mode:Test|Lang:de");
}

Audio Silence(unsigned frames) { return Audio(2, std::vector<float>(frames, 0.0f)); }

float DecibelsToGain(float db) { return std::pow(10.0f, db / 20.0f); }

MeteringDriver::MeteringDriver(Library& library, float rate) : library_(library) { Create(library.path(), rate); }

int32_t MeteringDriver::Entry(uint32_t op, uint32_t slot, PluginCore* instance, void* block) {
  uint32_t own = op;
  // 19 and 38 have no counterpart in the metering edition and are answered without calling it. Of
  // the others, 1 to 18 pass unchanged, 22 becomes 21 and 39 becomes 37.
  if (op == 19 || op == 38) return kPluginUnknownOperation;
  if (op >= 20 && op <= 37) own = op - 1;
  if (op == 39) own = 37;
  return library_.Call(own, slot, instance, block, 1061);
}

DeliverableDriver::DeliverableDriver(Library& library, float rate) : library_(library) {
  Create(library.path(), rate, 1, "Mode:Test|Lang:de");
}

std::vector<std::string> AllDeliverables() {
  std::vector<std::string> names = DeliverableNames();
#ifdef TAVRO_METERING_PLUGIN
  names.push_back(TAVRO_METERING_PLUGIN);
#endif
  return names;
}

std::unique_ptr<TestSupport::PluginDriver> Make(const std::string& name, float rate) {
#ifdef TAVRO_METERING_PLUGIN
  if (name == TAVRO_METERING_PLUGIN)
    return std::unique_ptr<TestSupport::PluginDriver>(new MeteringDriver(Load(name), rate));
#endif
  return std::unique_ptr<TestSupport::PluginDriver>(new DeliverableDriver(Load(name), rate));
}

void ChangeRate(TestSupport::PluginDriver& d, float rate) {
  // The first field is 0 to stop and 1 to start; the new rate is applied between the two, while
  // processing is stopped.
  PluginProcessingStateRequest stop{0, 0};
  EXPECT_EQ(d.Call(20, 1, &stop), kPluginDone);
  d.SetRate(rate);
  PluginProcessingStateRequest start{1, 0};
  EXPECT_EQ(d.Call(20, 1, &start), kPluginDone);
}

// Reads two channels over a's length, so b must be at least as long. If a is b times 1.1, the
// ratio is 0.01 and the result -20 dB.
double DifferenceDb(const TestSupport::PluginAudio& a, const TestSupport::PluginAudio& b) {
  double diff = 0, energy = 0;
  for (unsigned c = 0; c < 2; ++c)
    for (size_t k = 0; k < a[c].size(); ++k) {
      const double e = double(a[c][k]) - b[c][k];
      diff += e * e;
      energy += double(b[c][k]) * b[c][k];
    }
  if (diff == 0) return -400;
  // With b silent and a not, the ratio has no value; 400 stands for a difference beyond any limit
  // a test would set.
  return energy > 0 ? 10 * std::log10(diff / energy) : 400;
}

}  // namespace HostTest
