#include "HostSupport.h"

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include "tests/support/HostApplicationInfo.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

namespace HostTest {

Library::Library(const std::string& path) : path_(path) {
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
  Library*& slot = (*loaded)[name];
  if (!slot) slot = new Library(std::string(TAVRO_PLUGIN_FOLDER) + "/" + name + ".so");
  return *slot;
}

std::vector<std::string> ExportedSymbols(const std::string& path) {
  std::vector<std::string> names;
  std::ifstream in(path, std::ios::binary);
  // Only the headers and the dynamic symbol and string tables are read.
  auto read = [&in](uint64_t offset, uint64_t size) {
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
    if (at + sizeof s <= table.size()) std::memcpy(&s, table.data() + at, sizeof s);
    return s;
  };
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr symbols = section(i);
    if (symbols.sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr stringsHeader = section(symbols.sh_link);
    const std::string syms = read(symbols.sh_offset, symbols.sh_size);
    const std::string strings = read(stringsHeader.sh_offset, stringsHeader.sh_size);
    for (size_t at = 0; at + sizeof(Elf64_Sym) <= syms.size(); at += sizeof(Elf64_Sym)) {
      Elf64_Sym sym;
      std::memcpy(&sym, syms.data() + at, sizeof sym);
      const unsigned bind = ELF64_ST_BIND(sym.st_info);
      if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
      if (sym.st_name < strings.size()) names.push_back(strings.c_str() + sym.st_name);
    }
  }
  return names;
}

int32_t Host::Callback(int32_t magic, uint32_t op, uint32_t, uint64_t context, void* block) {
  auto* self = reinterpret_cast<Host*>(uintptr_t(context));
  if (magic != kPluginInterfaceMagic) return 1;
  ++self->calls;
  if (op == kHostLatencyChanged && block) self->latency = *static_cast<uint32_t*>(block);
  static const char kName[] = "Tavro Test Host";
  if (op == kHostApplicationInfo && block) TestSupport::AnswerHostApplicationInfo(block, kName);
  return 0;
}

Instance::Instance(Library& lib, float sampleRate) : library(lib), rate(sampleRate) {
  PluginCreateBlock create;
  std::memset(&create, 0, sizeof create);
  create.hostCallback = &Host::Callback;
  create.hostContext = uint64_t(uintptr_t(&host));
  std::strncpy(create.resourceFolder, "/nonexistent/resources", sizeof create.resourceFolder - 1);
  std::strncpy(create.launchOptions.text, "Mode:Test|Lang:de", sizeof create.launchOptions.text - 1);
  create.launchOptions.hostFormat = kHostFormatVST3;
  create.instanceOut = &core;
  create.sampleRate = sampleRate;
  create.channelConfig = 1;
  if (library.Call(1, 1, nullptr, &create) != kPluginDone || !core) {
    ADD_FAILURE() << library.path() << " made no instance";
    core = nullptr;
    return;
  }
  PluginAudioConfigRequest config{sampleRate, 1};
  Call(17, 1, &config);
  Call(5, 1, nullptr);
}

Instance::~Instance() {
  if (!core) return;
  Call(6, 1, nullptr);
  library.Call(7, 1, core, nullptr);
}

std::vector<PluginParameterInfo> Instance::ParameterRecords() {
  uint32_t count = 0;
  EXPECT_EQ(Call(8, 1, &count), kPluginDone);
  std::vector<PluginParameterInfo> records(count);
  PluginListRequest list{count, {}, records.data()};
  if (count) {
    EXPECT_EQ(Call(9, 1, &list), kPluginDone);
  }
  return records;
}

std::map<std::string, uint32_t> Instance::Parameters() {
  const std::vector<PluginParameterInfo> records = ParameterRecords();
  std::map<std::string, uint32_t> out;
  for (uint32_t i = 0; i < records.size(); ++i) out[records[i].name] = i;
  return out;
}

uint32_t Instance::Index(const std::string& name) {
  const auto params = Parameters();
  auto it = params.find(name);
  if (it == params.end()) {
    ADD_FAILURE() << "no host parameter \"" << name << "\" in " << library.path();
    return 0xFFFFFFFFu;
  }
  return it->second;
}

int32_t Instance::Set(uint32_t index, float value, uint32_t slot) {
  PluginValueRequest r{index, value};
  return Call(11, slot, &r);
}

float Instance::Get(uint32_t index, uint32_t slot) {
  PluginValueRequest r{index, 0};
  EXPECT_EQ(Call(10, slot, &r), kPluginDone);
  return r.value;
}

void Instance::Process(Audio& audio, unsigned block) {
  const size_t frames = audio[0].size();
  for (size_t at = 0; at < frames; at += block) {
    const unsigned n = unsigned(std::min<size_t>(block, frames - at));
    std::vector<float*> channels;
    for (auto& c : audio) channels.push_back(c.data() + at);
    PluginProcessBlock b{};
    b.frames = n;
    b.channels = channels.data();
    b.transport = &transport;
    ASSERT_EQ(Call(22, 0, &b), kPluginDone);
  }
}

std::vector<uint8_t> Instance::Save() {
  PluginStateRequest size{};
  EXPECT_EQ(Call(31, 1, &size), kPluginDone);
  std::vector<uint8_t> bytes(size.data);
  PluginStateRequest write{};
  write.subOperation = 2;
  write.data = uint64_t(uintptr_t(bytes.data()));
  write.size = bytes.size();
  EXPECT_EQ(Call(31, 1, &write), kPluginDone);
  EXPECT_EQ(write.failed, 0u);
  return bytes;
}

bool Instance::Restore(const std::vector<uint8_t>& bytes, uint32_t version) {
  PluginStateRequest restore{};
  restore.subOperation = 3;
  restore.data = uint64_t(uintptr_t(bytes.data()));
  restore.size = bytes.size();
  restore.version = version;
  EXPECT_EQ(Call(31, 1, &restore), kPluginDone);
  return restore.failed == 0;
}

bool Instance::RestoreChunk(uint32_t identifier, uint32_t version, uint32_t byteCount,
                            const std::vector<uint8_t>& bytes, uint32_t size) {
  // The chunk lies in a buffer of exactly its stated size, so that reading
  // past it is a fault the sanitizer sees.
  std::vector<uint8_t> chunk(12 + bytes.size());
  std::memcpy(chunk.data(), &identifier, 4);
  std::memcpy(chunk.data() + 4, &version, 4);
  std::memcpy(chunk.data() + 8, &byteCount, 4);
  if (!bytes.empty()) std::memcpy(chunk.data() + 12, bytes.data(), bytes.size());
  PluginStateChunkRequest request{};
  request.word = size;
  request.chunk = reinterpret_cast<const PluginStateChunk*>(chunk.data());
  EXPECT_EQ(Call(32, 1, &request), kPluginDone);
  return request.failed == 0;
}

uint32_t Instance::Latency() {
  uint32_t latency = 0xFFFFFFFFu;
  EXPECT_EQ(Call(18, 0, &latency), kPluginDone);
  return latency;
}

void Instance::Pump() {
  PluginPropertyRequest idle{kPluginPropertyIdlePump, 0, nullptr};
  EXPECT_EQ(Call(39, 1, &idle), kPluginDone);
}

void Instance::SetRate(float sampleRate) {
  rate = sampleRate;
  PluginAudioConfigRequest config{sampleRate, 1};
  EXPECT_EQ(Call(17, 1, &config), kPluginDone);
}

Audio Noise(unsigned frames, unsigned seed, float level) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> d(-level, level);
  Audio audio(2, std::vector<float>(frames));
  for (auto& c : audio)
    for (float& x : c) x = d(random);
  return audio;
}

Audio Silence(unsigned frames) { return Audio(2, std::vector<float>(frames, 0.0f)); }

float DecibelsToGain(float db) { return std::pow(10.0f, db / 20.0f); }

}  // namespace HostTest
