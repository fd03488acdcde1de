#include "Vodove/Hosting/LV2Plugin.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/data-access/data-access.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/parameters/parameters.h>
#include <lv2/port-props/port-props.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>
#include <dlfcn.h>
#include <link.h>
#include <suil/suil.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "Vodove/Hosting/LV2Bundles.h"
#include "Vodove/Hosting/UIProbe.h"
#include "app-frame/AppLog.h"
#include "Vodove/MIDI/MIDIEvent.h"

namespace Vodove {

namespace {

const uint32_t kDefaultMaxBlock = 4096;
// An atom port's buffer: this, or the larger size the port asks for
// (rsz:minimumSize) up to kMaxAtomBufferBytes.
const uint32_t kAtomBufferBytes = 16384;
const uint32_t kMaxAtomBufferBytes = 1u << 22;
// The smallest ring of messages between a plug-in and its own UI.
const uint32_t kMinMessageRing = 1u << 16;
// A UI's idle step takes at most this many of the plug-in's messages.
const size_t kMaxMessagesPerIdle = 4096;
const char* const kExternalUI = "http://kxstudio.sf.net/ns/lv2ext/external-ui#Widget";
const uint32_t kMaxPendingEvents = 256;
const uint32_t kStateMagic = 0x5332564C;  // "LV2S" in memory
const uint32_t kStateVersion = 1;

enum class PortKind { AudioIn, AudioOut, ControlIn, ControlOut, AtomIn, AtomOut, Other };

struct Port {
  uint32_t index = 0;
  PortKind kind = PortKind::Other;
  bool optional = false;
  bool toggled = false;
  bool integer = false;
  bool enumeration = false;
  bool logarithmic = false;
  bool midi = false;
  bool sideChain = false;  // lv2:isSideChain
  uint32_t minimumSize = 0;  // rsz:minimumSize of an atom port; 0 without
  String symbol;
  String name;
  String unit = String("");
  bool gainFactor = false;  // a unit of its own labelled "gain": a linear factor
  float minimum = 0.0f;
  float maximum = 1.0f;
  float defaultValue = 0.0f;
  // Enumeration: (value, label) in the description's order.
  std::vector<std::pair<float, String>> scalePoints;
};

String NodeText(const LilvNode* node) {
  return node && lilv_node_as_string(node) ? String(lilv_node_as_string(node)) : String();
}

// The symbol of a unit of the LV2 units vocabulary; null for another.
const char* UnitSymbol(const char* uri) {
  static const std::pair<const char*, const char*> kUnits[] = {
      {"bar", "bars"}, {"beat", "beats"}, {"bpm", "BPM"},  {"cent", "ct"},   {"cm", "cm"},
      {"coef", ""},    {"db", "dB"},      {"degree", "\u00b0"}, {"frame", "frames"}, {"hz", "Hz"},
      {"inch", "in"},  {"khz", "kHz"},    {"km", "km"},    {"m", "m"},       {"mhz", "MHz"},
      {"midiNote", "note"}, {"mile", "mi"}, {"min", "min"}, {"mm", "mm"},   {"ms", "ms"},
      {"oct", "oct"},  {"pc", "%"},       {"s", "s"},      {"semitone12TET", "semi"}};
  const size_t prefix = std::strlen(LV2_UNITS_PREFIX);
  if (!uri || std::strncmp(uri, LV2_UNITS_PREFIX, prefix) != 0) return nullptr;
  for (const auto& unit : kUnits)
    if (!std::strcmp(uri + prefix, unit.first)) return unit.second;
  return nullptr;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A value written to a control input, held to the port's range; false for
// NaN, which has no place in it.
bool HoldToRange(float minimum, float maximum, float& value) {
  if (std::isnan(value)) return false;
  const float low = std::min(minimum, maximum), high = std::max(minimum, maximum);
  value = std::min(std::max(value, low), high);
  return true;
}

// Keeps every library loaded now for the life of the process. A UI brings
// libraries of its own (a GL vendor library and driver among them) that
// would be unloaded with its display, while code or data of theirs may still
// be reached, or looked for by a leak check at exit.
void PinLoadedLibraries() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](struct dl_phdr_info* info, size_t, void* data) -> int {
        if (info->dlpi_name && info->dlpi_name[0])
          static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
        return 0;
      },
      &names);
  for (const std::string& name : names)
    if (void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(handle);
}

// Bytes of the state blob, read with bounds checks.
class Reader {
 public:
  Reader(const uint8_t* bytes, uint32_t size) : p_(bytes), end_(bytes + size) {}
  bool u32(uint32_t& v) { return raw(&v, 4); }
  bool f32(float& v) { return raw(&v, 4); }
  bool text(std::string& out) {
    uint32_t n = 0;
    if (!u32(n) || static_cast<size_t>(end_ - p_) < n) return false;
    out.assign(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return true;
  }
  bool bytes(std::vector<uint8_t>& out) {
    uint32_t n = 0;
    if (!u32(n) || static_cast<size_t>(end_ - p_) < n) return false;
    out.assign(p_, p_ + n);
    p_ += n;
    return true;
  }
  bool atEnd() const { return p_ == end_; }

 private:
  bool raw(void* to, size_t n) {
    if (static_cast<size_t>(end_ - p_) < n) return false;
    std::memcpy(to, p_, n);
    p_ += n;
    return true;
  }
  const uint8_t* p_;
  const uint8_t* end_;
};

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), b, b + 4);
}
void PutText(std::vector<uint8_t>& out, const std::string& s) {
  PutU32(out, static_cast<uint32_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

// Messages (a port index and an atom) from one thread to one other through
// a ring of bytes whose size is fixed when it is made: once made, no heap,
// no lock and no wait on either side. A message that does not fit is
// refused whole.
class MessageRing {
 public:
  // Room for `bytes` (rounded up to a power of two); not while in use.
  void make(size_t bytes) {
    size_t n = 64;
    while (n < bytes) n <<= 1;
    data_.assign(n, 0);
    head_.store(0, std::memory_order_relaxed);
    tail_.store(0, std::memory_order_relaxed);
  }
  bool made() const { return !data_.empty(); }
  size_t bytes() const { return data_.size(); }

  // Writer: the `size` bytes of an atom, its header first.
  bool push(uint32_t port, const void* atom, uint32_t size) {
    const uint64_t need = sizeof(Header) + Pad(size);
    const uint64_t head = head_.load(std::memory_order_relaxed);
    const uint64_t tail = tail_.load(std::memory_order_acquire);
    if (data_.size() - (head - tail) < need) return false;
    const Header h{port, size};
    put(head, &h, sizeof h);
    put(head + sizeof h, atom, size);
    head_.store(head + need, std::memory_order_release);
    return true;
  }

  // Reader: the next message's port and size (bytes of its atom); false
  // when there is none.
  bool peek(uint32_t& port, uint32_t& size) const {
    const uint64_t tail = tail_.load(std::memory_order_relaxed);
    if (head_.load(std::memory_order_acquire) == tail) return false;
    Header h;
    get(tail, &h, sizeof h);
    port = h.port;
    size = h.size;
    return true;
  }
  // Reader: copies the next message's atom to `to` (room for the size
  // peek gave) and takes it off.
  void pop(void* to) {
    const uint64_t tail = tail_.load(std::memory_order_relaxed);
    Header h;
    get(tail, &h, sizeof h);
    get(tail + sizeof h, to, h.size);
    tail_.store(tail + sizeof h + Pad(h.size), std::memory_order_release);
  }
  // Reader: takes the next message off unread.
  void skip() {
    const uint64_t tail = tail_.load(std::memory_order_relaxed);
    Header h;
    get(tail, &h, sizeof h);
    tail_.store(tail + sizeof h + Pad(h.size), std::memory_order_release);
  }
  // Reader: drops every message written so far.
  void clear() { tail_.store(head_.load(std::memory_order_acquire), std::memory_order_release); }

 private:
  struct Header {
    uint32_t port;
    uint32_t size;
  };
  static uint64_t Pad(uint64_t n) { return (n + 7) & ~uint64_t(7); }
  void put(uint64_t at, const void* from, size_t n) {
    const size_t start = static_cast<size_t>(at & (data_.size() - 1));
    const size_t first = std::min(n, data_.size() - start);
    std::memcpy(data_.data() + start, from, first);
    std::memcpy(data_.data(), static_cast<const uint8_t*>(from) + first, n - first);
  }
  void get(uint64_t at, void* to, size_t n) const {
    const size_t start = static_cast<size_t>(at & (data_.size() - 1));
    const size_t first = std::min(n, data_.size() - start);
    std::memcpy(to, data_.data() + start, first);
    std::memcpy(static_cast<uint8_t*>(to) + first, data_.data(), n - first);
  }

  std::vector<uint8_t> data_;
  alignas(64) std::atomic<uint64_t> head_{0};  // bytes written
  alignas(64) std::atomic<uint64_t> tail_{0};  // bytes read
};

struct Property {
  std::string key;
  std::string type;
  uint32_t flags = 0;
  std::vector<uint8_t> value;
};

}  // namespace

struct LV2Plugin::Impl {
  LilvWorld* world = nullptr;
  const LilvPlugin* plugin = nullptr;
  LilvInstance* instance = nullptr;
  bool active = false;
  uint32_t maxBlock = kDefaultMaxBlock;

  // urid:map and urid:unmap.
  std::mutex uridLock;
  std::map<std::string, LV2_URID> uris;
  std::vector<std::string> names;  // URID - 1 -> URI
  LV2_URID_Map map{this, &Impl::Map};
  LV2_URID_Unmap unmap{this, &Impl::Unmap};

  // options: the block bounds and the sample rate.
  int32_t minBlockLength = 1;
  int32_t maxBlockLength = 0;
  float optionRate = 0.0f;
  LV2_Options_Option options[4] = {};

  LV2_Feature mapFeature{LV2_URID__map, &map};
  LV2_Feature unmapFeature{LV2_URID__unmap, &unmap};
  LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
  LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
  const LV2_Feature* features[5] = {&mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr};

  std::vector<Port> ports;
  std::vector<uint32_t> controlInputs;  // port positions of the parameters
  std::vector<uint32_t> controlOutputs;
  std::vector<uint32_t> audioInputs, audioOutputs;
  // The inputs and outputs the chain's channels go through, in channel
  // order; every other audio input is given silence, every other output is
  // left unread.
  std::vector<uint32_t> mainInputs, mainOutputs;
  checked_value<uint32_t> latencyPort;
  // The latency port's value after the last run, for readers on other threads.
  std::atomic<uint32_t> latency{0};
  std::vector<float> controls;                 // one value per port; the plug-in's, read by its run
  // The control inputs' values as the UI side sets and reads them; the
  // processing side copies them into `controls` before each run, so the
  // plug-in's ports never change under it.
  std::unique_ptr<std::atomic<float>[]> values;
  // Held by a run (only ever tried) and by a state restore, which the plug-in
  // must never see during a run.
  std::mutex runLock;
  std::vector<std::vector<float>> audio;       // one maxBlock buffer per audio or other port
  std::vector<std::vector<uint64_t>> atoms;    // one sequence buffer per atom port
  std::vector<uint32_t> atomBytes;             // per port: the bytes of its atom buffer
  checked_value<uint32_t> midiInput;           // position of the atom input taking MIDI

  MIDIEvent pending[kMaxPendingEvents];
  uint32_t pendingCount = 0;
  uint32_t droppedEvents = 0;

  LV2_URID sequenceType = 0, chunkType = 0, midiType = 0, intType = 0, floatType = 0, eventTransfer = 0;

  // Messages between the plug-in and its own UI (atom:eventTransfer): the
  // events of the atom outputs in `uiOutputs`, copied by the processing
  // thread while the UI listens and sent to it at its idle step; and what
  // the UI writes to an atom input, put into that port's sequence at the
  // start of the next block. Made when the UI first opens (never again, nor
  // for a plug-in without a UI of its own), to the sizes set when the ports
  // are connected; the processing thread reaches them once `ringsMade` says
  // so (toUI once the UI listens).
  MessageRing toUI, fromUI;
  uint64_t toUIBytes = 0, fromUIBytes = 0;
  std::atomic<bool> ringsMade{false};
  std::vector<uint32_t> uiOutputs;
  std::atomic<bool> uiListens{false};
  std::atomic<uint32_t> droppedToUI{0}, droppedFromUI{0};

  static LV2_URID Map(LV2_URID_Map_Handle handle, const char* uri) noexcept {
    try {
      if (!uri) return 0;
      Impl* self = static_cast<Impl*>(handle);
      std::lock_guard<std::mutex> hold(self->uridLock);
      auto it = self->uris.find(uri);
      if (it != self->uris.end()) return it->second;
      self->names.push_back(uri);
      LV2_URID id = static_cast<LV2_URID>(self->names.size());
      self->uris.emplace(uri, id);
      return id;
    } catch (...) {
      return 0;
    }
  }

  static const char* Unmap(LV2_URID_Unmap_Handle handle, LV2_URID urid) noexcept {
    try {
      Impl* self = static_cast<Impl*>(handle);
      std::lock_guard<std::mutex> hold(self->uridLock);
      return urid >= 1 && urid <= self->names.size() ? self->names[urid - 1].c_str() : nullptr;
    } catch (...) {
      return nullptr;
    }
  }

  LV2_URID mapURI(const char* uri) { return Map(this, uri); }
  std::string unmapURI(LV2_URID id) {
    const char* text = Unmap(this, id);
    return text ? text : std::string();
  }

  // ---- The plug-in's own UI -------------------------------------------------
  LV2Plugin* owner = nullptr;
  // The UI's type, and the type of window suil is asked to put it in: an
  // X11 window, or for a UI of the external-UI kind its own type (it is
  // given the parent window and no external-UI host, in which it embeds).
  std::string uiURI, uiType, uiContainer, uiBundle, uiBinary;
  std::vector<std::string> uiRequired;
  struct EmbeddedUI {
    SuilHost* host = nullptr;
    SuilInstance* instance = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    unsigned long window = 0;
    int width = 0, height = 0;
    bool sized = false;
    std::vector<float> shown;  // per port: the value the UI last saw
    std::vector<uint64_t> message;  // one message to the UI, aligned as atoms are
    float updateRate = 30.0f;
    LV2UI_Resize resize{};
    LV2_Extension_Data_Feature dataAccess{};
    LV2_Options_Option options[3] = {};
    LV2_Feature parentFeature{LV2_UI__parent, nullptr};
    LV2_Feature resizeFeature{LV2_UI__resize, nullptr};
    LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
    LV2_Feature instanceFeature{LV2_INSTANCE_ACCESS_URI, nullptr};
    LV2_Feature dataFeature{LV2_DATA_ACCESS_URI, nullptr};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, nullptr};
    const LV2_Feature* features[10] = {};
    // The UI's library, held resident: a UI's code (and the libraries it
    // brings, a GL driver among them) may still be reached after it is freed.
    void* library = nullptr;
    ~EmbeddedUI() {
      if (instance) {
        PinLoadedLibraries();
        suil_instance_free(instance);
      }
      if (host) suil_host_free(host);
      if (library) dlclose(library);
    }
  };
  std::unique_ptr<EmbeddedUI> ui;
  // The drop counts when the host's UI opened; unset while none is open (and
  // for a trial's), so that its closing tells only that opening's drops.
  checked_value<uint32_t> droppedToUIAtOpen, droppedFromUIAtOpen;
  std::function<void(uint32_t, float, float)> onUIWrite;
  // Writes to control inputs that were out of the port's range or NaN.
  std::atomic<uint32_t> heldWrites{0};

  // A value written to the control input at `position`, held to its range
  // (counted when held); false when it is refused.
  bool holdWrite(uint32_t position, float& value) {
    const Port& p = ports[position];
    const float written = value;
    const bool taken = HoldToRange(p.minimum, p.maximum, value);
    if (!taken || !SameBits(written, value)) heldWrites.fetch_add(1, std::memory_order_relaxed);
    return taken;
  }

  static void UIWrite(SuilController controller, uint32_t port, uint32_t size, uint32_t protocol,
                      const void* buffer) noexcept {
    try {
      Impl* self = static_cast<Impl*>(controller);
      if (protocol != 0) {
        if (protocol == self->eventTransfer) self->takeUIMessage(port, size, buffer);
        return;
      }
      if (size != sizeof(float) || !buffer || port >= self->ports.size() ||
          self->ports[port].kind != PortKind::ControlIn)
        return;
      float value = 0.0f;
      std::memcpy(&value, buffer, sizeof value);
      const float written = value;
      const bool taken = self->holdWrite(port, value);
      // A held or refused value goes back to the UI at its next idle step.
      if (self->ui && port < self->ui->shown.size()) self->ui->shown[port] = written;
      if (!taken) return;
      const float before = self->values[port].load(std::memory_order_relaxed);
      self->values[port].store(value, std::memory_order_relaxed);
      if (SameBits(before, value)) return;
      if (self->owner) self->owner->setChanged(true);
      if (self->onUIWrite) self->onUIWrite(port, before, value);
    } catch (...) {
    }
  }

  // A message the UI writes to an atom input: an atom whose size is the
  // one given and which fits the port's sequence, else it is dropped and
  // counted (as one that does not fit the ring).
  void takeUIMessage(uint32_t port, uint32_t size, const void* buffer) {
    if (port >= ports.size() || ports[port].kind != PortKind::AtomIn || !fromUI.made()) return;
    LV2_Atom head{};
    if (buffer && size >= sizeof head) std::memcpy(&head, buffer, sizeof head);
    const uint64_t room = static_cast<uint64_t>(atomBytes[port]) - sizeof(LV2_Atom_Sequence);
    const bool fits = buffer && size >= sizeof head && head.size == size - sizeof head &&
                      sizeof(int64_t) + static_cast<uint64_t>(size) <= room;
    if (!fits || !fromUI.push(port, buffer, size))
      droppedFromUI.fetch_add(1, std::memory_order_relaxed);
  }

  // Takes no memory: a UI may ask while the program has none left.
  static uint32_t UIPortIndex(SuilController controller, const char* symbol) noexcept {
    Impl* self = static_cast<Impl*>(controller);
    if (!symbol) return LV2UI_INVALID_PORT_INDEX;
    for (const Port& p : self->ports)
      if (p.symbol == symbol) return p.index;
    return LV2UI_INVALID_PORT_INDEX;
  }

  static uint32_t UISubscribe(SuilController, uint32_t, uint32_t, const LV2_Feature* const*) noexcept { return 0; }

  static int UIResize(LV2UI_Feature_Handle handle, int width, int height) noexcept {
    auto* self = static_cast<EmbeddedUI*>(handle);
    if (width < 1 || height < 1 || width > 16384 || height > 16384) return 1;
    self->width = width;
    self->height = height;
    self->sized = true;
    return 0;
  }

  void closeUI() {
    uiListens.store(false, std::memory_order_release);
    ui.reset();
    logDroppedMessages();
  }

  // Once per opening of the host's UI, as it closes: how many messages
  // between the plug-in and the UI were dropped while it was open.
  void logDroppedMessages() noexcept {
    if (!droppedToUIAtOpen.valid() || !droppedFromUIAtOpen.valid()) return;
    const uint32_t to = droppedToUI.load(std::memory_order_relaxed) - droppedToUIAtOpen.get();
    const uint32_t from = droppedFromUI.load(std::memory_order_relaxed) - droppedFromUIAtOpen.get();
    droppedToUIAtOpen = checked_value<uint32_t>();
    droppedFromUIAtOpen = checked_value<uint32_t>();
    try {
      const String named = owner ? owner->getName() : String(lilv_node_as_uri(lilv_plugin_get_uri(plugin)));
      if (to)
        AppLog::writef("plug-in UI", "%u %s to the editor of %s %s dropped while it was open (its queue was full)",
                       to, to == 1 ? "message" : "messages", named.CStr(), to == 1 ? "was" : "were");
      if (from)
        AppLog::writef("plug-in UI", "%u %s from the editor of %s %s dropped while it was open", from,
                       from == 1 ? "message" : "messages", named.CStr(), from == 1 ? "was" : "were");
    } catch (...) {
    }
  }

  // The first UI of the plug-in that suil can put in an X11 window, else the
  // first of the external kind.
  void findUI() {
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    if (!uis) return;
    LilvNode* x11 = lilv_new_uri(world, LV2_UI__X11UI);
    LilvNode* external = lilv_new_uri(world, kExternalUI);
    LilvNode* required = lilv_new_uri(world, LV2_CORE__requiredFeature);
    // An X11 UI first; else one of the external kind.
    for (int pass = 0; pass < 2 && uiURI.empty(); ++pass) {
      LILV_FOREACH (uis, it, uis) {
        const LilvUI* candidate = lilv_uis_get(uis, it);
        const LilvNode* type = nullptr;
        if (pass == 0 && (!lilv_ui_is_supported(candidate, suil_ui_supported, x11, &type) || !type)) continue;
        if (pass == 1) {
          if (!lilv_ui_is_a(candidate, external)) continue;
          type = external;
        }
        const LilvNode* uri = lilv_ui_get_uri(candidate);
        lilv_world_load_resource(world, uri);
        char* bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(candidate)), nullptr);
        char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(candidate)), nullptr);
        if (bundle && binary) {
          uiURI = lilv_node_as_uri(uri);
          uiType = lilv_node_as_uri(type);
          uiContainer = pass == 0 ? LV2_UI__X11UI : kExternalUI;
          uiBundle = bundle;
          uiBinary = binary;
          if (LilvNodes* features = lilv_world_find_nodes(world, uri, required, nullptr)) {
            LILV_FOREACH (nodes, f, features)
              if (lilv_node_is_uri(lilv_nodes_get(features, f)))
                uiRequired.push_back(lilv_node_as_uri(lilv_nodes_get(features, f)));
            lilv_nodes_free(features);
          }
        }
        lilv_free(bundle);
        lilv_free(binary);
        if (!uiURI.empty()) break;
      }
    }
    lilv_node_free(x11);
    lilv_node_free(external);
    lilv_node_free(required);
    lilv_uis_free(uis);
  }

  // Makes the UI in `parent`. For the host (`trial` false) it is tried in a
  // child process first, and it starts from every control port's value; a
  // trial (the child's side) sends it none.
  bool openUI(unsigned long parent, std::string& reason, bool trial) {
    if (ui) {
      reason = "the UI is open already";
      return false;
    }
    if (uiURI.empty()) {
      reason = "the plug-in has no UI that embeds in an X11 window";
      return false;
    }
    struct stat info;
    if (::stat(uiBinary.c_str(), &info) != 0) {
      reason = "its library " + uiBinary + " is missing";
      return false;
    }
    // What suil adds to the features given here.
    static const char* const kGiven[] = {LV2_URID__map,      LV2_URID__unmap,       LV2_UI__parent,
                                         LV2_UI__resize,     LV2_UI__idleInterface, LV2_INSTANCE_ACCESS_URI,
                                         LV2_DATA_ACCESS_URI, LV2_OPTIONS__options,  LV2_UI__portMap,
                                         LV2_UI__portSubscribe, LV2_UI__touch,      LV2_UI__noUserResize,
                                         LV2_UI__fixedSize};
    for (const std::string& feature : uiRequired) {
      bool given = false;
      for (const char* g : kGiven) given = given || feature == g;
      // A UI of the external kind names its kind, which is how it is made here.
      given = given || (uiContainer == kExternalUI && feature == uiType);
      if (!given) {
        reason = "it needs the feature " + feature + ", which this host does not give";
        return false;
      }
    }
    if (!parent) {
      reason = "no parent window";
      return false;
    }
    if (!trial && !triedSafe(reason)) return false;
    std::unique_ptr<EmbeddedUI> next(new EmbeddedUI);
    EmbeddedUI& e = *next;
    e.library = dlopen(uiBinary.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!e.library) {
      const char* error = dlerror();
      reason = std::string("its library cannot be loaded: ") + (error ? error : uiBinary.c_str());
      return false;
    }
    e.shown.assign(ports.size(), 0.0f);
    uint32_t largest = 0;
    for (uint32_t position : uiOutputs) largest = std::max(largest, atomBytes[position]);
    e.message.assign(largest / sizeof(uint64_t), 0);
    e.resize = LV2UI_Resize{&e, &Impl::UIResize};
    e.dataAccess.data_access = lilv_instance_get_descriptor(instance)->extension_data;
    e.options[0] = {LV2_OPTIONS_INSTANCE, 0, mapURI(LV2_PARAMETERS__sampleRate), sizeof(float), floatType,
                    &optionRate};
    e.options[1] = {LV2_OPTIONS_INSTANCE, 0, mapURI(LV2_UI__updateRate), sizeof(float), floatType, &e.updateRate};
    e.options[2] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    e.parentFeature.data = reinterpret_cast<void*>(static_cast<uintptr_t>(parent));
    e.resizeFeature.data = &e.resize;
    e.instanceFeature.data = lilv_instance_get_handle(instance);
    e.dataFeature.data = &e.dataAccess;
    e.optionsFeature.data = e.options;
    const LV2_Feature* list[] = {&mapFeature,      &unmapFeature,       &e.parentFeature, &e.resizeFeature,
                                 &e.idleFeature,   &e.instanceFeature,  &e.dataFeature,   &e.optionsFeature,
                                 nullptr};
    std::memcpy(e.features, list, sizeof list);
    e.host = suil_host_new(&Impl::UIWrite, &Impl::UIPortIndex, &Impl::UISubscribe, &Impl::UISubscribe);
    if (!e.host) {
      reason = "suil could not make a host";
      return false;
    }
    // Values the UI writes while it is made already land, and what the
    // plug-in answers from the next block on (a UI may ask for its state
    // as it is made) waits for its first idle step; nothing older.
    if (!trial && !ringsMade.load(std::memory_order_relaxed)) {
      if (toUIBytes) toUI.make(toUIBytes);
      if (fromUIBytes) fromUI.make(fromUIBytes);
      ringsMade.store(true, std::memory_order_release);
    }
    ui = std::move(next);
    if (!trial && toUI.made()) {
      toUI.clear();
      uiListens.store(true, std::memory_order_release);
    }
    SuilInstance* made = nullptr;
    try {
      made = suil_instance_new(e.host, this, uiContainer.c_str(), lilv_node_as_uri(lilv_plugin_get_uri(plugin)),
                               uiURI.c_str(), uiType.c_str(), uiBundle.c_str(), uiBinary.c_str(), e.features);
    } catch (...) {
      closeUI();
      reason = "it threw while it was made";
      return false;
    }
    if (!made) {
      closeUI();
      reason = "it refused to be made (" + uiBinary + ")";
      return false;
    }
    e.instance = made;
    const uintptr_t widget = reinterpret_cast<uintptr_t>(suil_instance_get_widget(made));
    // An X resource id has 29 bits; anything else (the record an external
    // UI gives of a window of its own) is no window in the parent.
    if (!widget || widget >= (uintptr_t(1) << 29)) {
      closeUI();
      reason = widget ? "it gave no X window inside its parent" : "it gave no window";
      return false;
    }
    e.window = static_cast<unsigned long>(widget);
    e.idle = static_cast<const LV2UI_Idle_Interface*>(suil_instance_extension_data(made, LV2_UI__idleInterface));
    if (trial) return true;
    droppedToUIAtOpen = droppedToUI.load(std::memory_order_relaxed);
    droppedFromUIAtOpen = droppedFromUI.load(std::memory_order_relaxed);
    // The UI starts from every control port's value.
    for (const Port& p : ports) {
      if (p.kind != PortKind::ControlIn && p.kind != PortKind::ControlOut) continue;
      const float value = values[p.index].load(std::memory_order_relaxed);
      e.shown[p.index] = value;
      suil_instance_port_event(made, p.index, sizeof(float), 0, &value);
    }
    return true;
  }

  // The verdict of the UI's trial in a child process (kept after the
  // first); false, with the reason, when it must not be made here.
  bool triedSafe(std::string& reason) {
    const std::string pluginURI = lilv_node_as_uri(lilv_plugin_get_uri(plugin));
    const UIProbe::Result tried = UIProbe::check(pluginURI, uiURI);
    const String named = owner ? owner->getName() : String(pluginURI.c_str());
    const char* name = named.CStr();
    if (tried.fresh && tried.verdict == UIProbe::Verdict::Safe)
      AppLog::writef("plug-in UI", "%s: its own UI %s was tried in a child process in %.3f s", name, uiURI.c_str(),
                     tried.seconds);
    if (tried.fresh && tried.verdict == UIProbe::Verdict::Untried)
      AppLog::writef("plug-in UI", "%s: its own UI %s is made in this process untried: %s", name, uiURI.c_str(),
                     tried.reason.c_str());
    if (tried.verdict != UIProbe::Verdict::Refused) return true;
    reason = tried.reason;
    return false;
  }

  // The UI's idle step alone; false when it asked to be closed.
  bool idleOnly() {
    if (!ui || !ui->instance) return false;
    const LV2UI_Idle_Interface* idle = ui->idle;
    return !(idle && idle->idle && idle->idle(suil_instance_get_handle(ui->instance)) != 0);
  }

  bool idleUI() {
    if (!ui || !ui->instance) return false;
    EmbeddedUI& e = *ui;
    // The plug-in's messages in the order it wrote them; a bounded number,
    // so that a plug-in that writes faster never holds the step.
    uint32_t port = 0, size = 0;
    for (size_t sent = 0; sent < kMaxMessagesPerIdle && toUI.peek(port, size); ++sent) {
      if (size > e.message.size() * sizeof(uint64_t)) {
        toUI.skip();
        continue;
      }
      toUI.pop(e.message.data());
      suil_instance_port_event(e.instance, port, size, eventTransfer, e.message.data());
    }
    for (const Port& p : ports) {
      if (p.kind != PortKind::ControlIn && p.kind != PortKind::ControlOut) continue;
      const float value = values[p.index].load(std::memory_order_relaxed);
      if (SameBits(value, e.shown[p.index])) continue;
      e.shown[p.index] = value;
      suil_instance_port_event(e.instance, p.index, sizeof(float), 0, &value);
    }
    if (e.idle && e.idle->idle && e.idle->idle(suil_instance_get_handle(e.instance)) != 0) return false;
    return true;
  }

  ~Impl() {
    // The UI reaches the instance: it goes first.
    ui.reset();
    if (instance) {
      if (active) lilv_instance_deactivate(instance);
      lilv_instance_free(instance);
    }
    if (world) lilv_world_free(world);
  }

  void readPorts() {
    LilvNode* audioClass = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri(world, LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri(world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri(world, LV2_CORE__InputPort);
    LilvNode* optionalProperty = lilv_new_uri(world, LV2_CORE__connectionOptional);
    LilvNode* toggledProperty = lilv_new_uri(world, LV2_CORE__toggled);
    LilvNode* integerProperty = lilv_new_uri(world, LV2_CORE__integer);
    LilvNode* enumerationProperty = lilv_new_uri(world, LV2_CORE__enumeration);
    LilvNode* midiEvent = lilv_new_uri(world, LV2_MIDI__MidiEvent);
    LilvNode* logarithmicProperty = lilv_new_uri(world, LV2_PORT_PROPS__logarithmic);
    LilvNode* unitPredicate = lilv_new_uri(world, LV2_UNITS__unit);
    LilvNode* symbolPredicate = lilv_new_uri(world, LV2_UNITS__symbol);
    LilvNode* labelPredicate = lilv_new_uri(world, LILV_NS_RDFS "label");
    LilvNode* sideChainProperty = lilv_new_uri(world, LV2_CORE_PREFIX "isSideChain");
    LilvNode* minimumSize = lilv_new_uri(world, LV2_RESIZE_PORT__minimumSize);

    uint32_t count = lilv_plugin_get_num_ports(plugin);
    std::vector<float> mins(count), maxs(count), defs(count);
    lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), defs.data());
    if (lilv_plugin_has_latency(plugin)) latencyPort = lilv_plugin_get_latency_port_index(plugin);
    ports.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      const LilvPort* lp = lilv_plugin_get_port_by_index(plugin, i);
      Port& p = ports[i];
      p.index = i;
      bool input = lilv_port_is_a(plugin, lp, inputClass);
      if (lilv_port_is_a(plugin, lp, audioClass)) p.kind = input ? PortKind::AudioIn : PortKind::AudioOut;
      else if (lilv_port_is_a(plugin, lp, controlClass)) p.kind = input ? PortKind::ControlIn : PortKind::ControlOut;
      else if (lilv_port_is_a(plugin, lp, atomClass)) p.kind = input ? PortKind::AtomIn : PortKind::AtomOut;
      p.optional = lilv_port_has_property(plugin, lp, optionalProperty);
      p.toggled = lilv_port_has_property(plugin, lp, toggledProperty);
      p.integer = lilv_port_has_property(plugin, lp, integerProperty);
      p.enumeration = lilv_port_has_property(plugin, lp, enumerationProperty);
      p.logarithmic = lilv_port_has_property(plugin, lp, logarithmicProperty);
      p.midi = lilv_port_supports_event(plugin, lp, midiEvent);
      p.sideChain = lilv_port_has_property(plugin, lp, sideChainProperty);
      if (LilvNode* bytes = lilv_port_get(plugin, lp, minimumSize)) {
        const int n = lilv_node_is_int(bytes) ? lilv_node_as_int(bytes) : 0;
        p.minimumSize = n > 0 ? static_cast<uint32_t>(n) : 0;
        lilv_node_free(bytes);
      }
      if (LilvNodes* units = lilv_port_get_value(plugin, lp, unitPredicate)) {
        const LilvNode* unit = lilv_nodes_get_first(units);
        const char* known = unit && lilv_node_is_uri(unit) ? UnitSymbol(lilv_node_as_uri(unit)) : nullptr;
        if (known) {
          p.unit = String(known);
        } else if (unit) {
          LilvNode* symbol = lilv_world_get(world, unit, symbolPredicate, nullptr);
          p.unit = NodeText(symbol);
          lilv_node_free(symbol);
          LilvNode* label = lilv_world_get(world, unit, labelPredicate, nullptr);
          p.gainFactor = NodeText(label).ToLower() == String("gain");
          lilv_node_free(label);
        }
        lilv_nodes_free(units);
      }
      p.symbol = NodeText(lilv_port_get_symbol(plugin, lp));
      LilvNode* name = lilv_port_get_name(plugin, lp);
      p.name = name ? NodeText(name) : p.symbol;
      lilv_node_free(name);
      p.minimum = std::isnan(mins[i]) ? (p.toggled ? 0.0f : 0.0f) : mins[i];
      p.maximum = std::isnan(maxs[i]) ? 1.0f : maxs[i];
      p.defaultValue = std::isnan(defs[i]) ? p.minimum : defs[i];
      if (p.enumeration) {
        if (LilvScalePoints* points = lilv_port_get_scale_points(plugin, lp)) {
          LILV_FOREACH (scale_points, it, points) {
            const LilvScalePoint* sp = lilv_scale_points_get(points, it);
            p.scalePoints.emplace_back(lilv_node_as_float(lilv_scale_point_get_value(sp)),
                                       NodeText(lilv_scale_point_get_label(sp)));
          }
          lilv_scale_points_free(points);
          // The store hands them over in an order of its own, which differs
          // from build to build: a choice lists and cycles them by value,
          // any that is no number last.
          std::stable_sort(p.scalePoints.begin(), p.scalePoints.end(), [](const auto& a, const auto& b) {
            return !std::isnan(a.first) && (std::isnan(b.first) || a.first < b.first);
          });
        }
      }
      switch (p.kind) {
        case PortKind::AudioIn: audioInputs.push_back(i); break;
        case PortKind::AudioOut: audioOutputs.push_back(i); break;
        case PortKind::ControlIn: controlInputs.push_back(i); break;
        case PortKind::ControlOut: controlOutputs.push_back(i); break;
        case PortKind::AtomIn:
          if (p.midi && !midiInput.valid()) midiInput = i;
          break;
        default: break;
      }
    }
    for (LilvNode* n : {audioClass, controlClass, atomClass, inputClass, optionalProperty, toggledProperty,
                        integerProperty, enumerationProperty, midiEvent, logarithmicProperty, unitPredicate,
                        symbolPredicate, labelPredicate, sideChainProperty, minimumSize})
      lilv_node_free(n);
  }

  // Buffers for every port, all connected once; render only copies.
  void connectPorts() {
    controls.assign(ports.size(), 0.0f);
    values.reset(new std::atomic<float>[ports.size()]);
    for (size_t i = 0; i < ports.size(); ++i) values[i].store(0.0f, std::memory_order_relaxed);
    audio.resize(ports.size());
    atoms.resize(ports.size());
    atomBytes.assign(ports.size(), 0);
    uint32_t largestInput = 0;
    uint64_t outputBytes = 0;
    for (const Port& p : ports) {
      void* where = nullptr;
      switch (p.kind) {
        case PortKind::ControlIn:
          controls[p.index] = p.defaultValue;
          values[p.index].store(p.defaultValue, std::memory_order_relaxed);
          where = &controls[p.index];
          break;
        case PortKind::ControlOut: where = &controls[p.index]; break;
        case PortKind::AtomIn:
        case PortKind::AtomOut: {
          // A size the port asks for beyond the largest is given the largest.
          const uint32_t asked = std::min(p.minimumSize, kMaxAtomBufferBytes);
          const uint32_t bytes = std::max(kAtomBufferBytes, (asked + 7u) & ~7u);
          atomBytes[p.index] = bytes;
          atoms[p.index].assign(bytes / sizeof(uint64_t), 0);
          where = atoms[p.index].data();
          if (p.kind == PortKind::AtomIn) largestInput = std::max(largestInput, bytes);
          if (std::find(uiOutputs.begin(), uiOutputs.end(), p.index) != uiOutputs.end()) outputBytes += bytes;
          break;
        }
        case PortKind::AudioIn:
        case PortKind::AudioOut:
        case PortKind::Other:
          if (p.kind == PortKind::Other && p.optional) break;
          audio[p.index].assign(maxBlock, 0.0f);
          where = audio[p.index].data();
          break;
      }
      lilv_instance_connect_port(instance, p.index, where);
    }
    // Room for twice a block's worth of messages each way.
    if (!uiURI.empty() && largestInput) fromUIBytes = std::max<uint64_t>(kMinMessageRing, 2ull * largestInput);
    if (!uiURI.empty() && outputBytes) toUIBytes = std::max<uint64_t>(kMinMessageRing, 2 * outputBytes);
    prepareAtoms(0);
  }

  // Empties the input sequences and gives the outputs their capacity; then
  // the UI's messages, and on the MIDI input the pending MIDI events of the
  // chunk [from, from + frames).
  void prepareAtoms(uint32_t frames, uint32_t from = 0) {
    for (const Port& p : ports) {
      if (p.kind != PortKind::AtomIn && p.kind != PortKind::AtomOut) continue;
      auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(atoms[p.index].data());
      if (p.kind == PortKind::AtomOut) {
        seq->atom.type = chunkType;
        seq->atom.size = atomBytes[p.index] - sizeof(LV2_Atom);
        continue;
      }
      seq->atom.type = sequenceType;
      seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
      seq->body.unit = 0;
      seq->body.pad = 0;
    }
    if (frames > 0 && ringsMade.load(std::memory_order_acquire)) takeUIMessages();
    for (const Port& p : ports) {
      if (p.kind != PortKind::AtomIn) continue;
      auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(atoms[p.index].data());
      if (!midiInput.valid() || p.index != *midiInput || frames == 0) continue;
      struct {
        LV2_Atom_Event event;
        uint8_t bytes[8];
      } ev;
      for (uint32_t i = 0; i < pendingCount; ++i) {
        const MIDIEvent& m = pending[i];
        double at = std::round(static_cast<double>(sampleRateOf) * m.time * 0.001);
        int64_t frame = at < 0 ? 0 : static_cast<int64_t>(at);
        bool last = from + frames >= blockFrames;
        if (frame < from || (frame >= from + frames && !last)) continue;
        if (frame >= from + frames) frame = from + frames - 1;
        ev.event.time.frames = frame - from;
        ev.event.body.type = midiType;
        ev.event.body.size = 3;
        ev.bytes[0] = static_cast<uint8_t>(m.status | m.channel);
        ev.bytes[1] = m.data1;
        ev.bytes[2] = m.data2;
        if (!lv2_atom_sequence_append_event(seq, atomBytes[p.index] - sizeof(LV2_Atom), &ev.event)) ++droppedEvents;
      }
    }
  }

  // The UI's messages, in the order it wrote them, at the chunk's first
  // frame of their ports' sequences; one that does not fit waits, with
  // those after it, for the next chunk (each fits an empty sequence).
  void takeUIMessages() {
    uint32_t port = 0, size = 0;
    while (fromUI.peek(port, size)) {
      auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(atoms[port].data());
      const uint64_t room = atomBytes[port] - sizeof(LV2_Atom) - seq->atom.size;
      if (sizeof(int64_t) + static_cast<uint64_t>(size) > room) return;
      auto* event = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<uint8_t*>(&seq->body) + seq->atom.size);
      event->time.frames = 0;
      fromUI.pop(&event->body);
      seq->atom.size += lv2_atom_pad_size(static_cast<uint32_t>(sizeof(int64_t) + size));
    }
  }

  // The events the plug-in wrote to the outputs its UI is sent, while the UI
  // listens; each that does not fit the ring is dropped and counted.
  void forwardToUI() {
    if (uiOutputs.empty() || !uiListens.load(std::memory_order_acquire)) return;
    for (uint32_t position : uiOutputs) {
      const auto* seq = reinterpret_cast<const LV2_Atom_Sequence*>(atoms[position].data());
      const uint32_t size = seq->atom.size;
      if (seq->atom.type != sequenceType || size < sizeof(LV2_Atom_Sequence_Body) ||
          size > atomBytes[position] - sizeof(LV2_Atom))
        continue;
      const uint8_t* body = reinterpret_cast<const uint8_t*>(&seq->body);
      for (uint32_t at = sizeof(LV2_Atom_Sequence_Body); size - at >= sizeof(LV2_Atom_Event);) {
        const auto* event = reinterpret_cast<const LV2_Atom_Event*>(body + at);
        if (event->body.size > size - at - sizeof(LV2_Atom_Event)) break;
        if (!toUI.push(position, &event->body, static_cast<uint32_t>(sizeof(LV2_Atom) + event->body.size)))
          droppedToUI.fetch_add(1, std::memory_order_relaxed);
        at += lv2_atom_pad_size(static_cast<uint32_t>(sizeof(LV2_Atom_Event) + event->body.size));
        if (at > size) break;
      }
    }
  }

  // The atom outputs whose events the UI is sent: those its
  // ui:portNotification entries name (by symbol or index, for this
  // plug-in), or every one when they name none.
  void chooseUIOutputs() {
    uiOutputs.clear();
    if (uiURI.empty()) return;
    LilvNode* uiNode = lilv_new_uri(world, uiURI.c_str());
    LilvNode* notification = lilv_new_uri(world, LV2_UI__portNotification);
    LilvNode* pluginPredicate = lilv_new_uri(world, LV2_UI__plugin);
    LilvNode* indexPredicate = lilv_new_uri(world, LV2_UI__portIndex);
    LilvNode* symbolPredicate = lilv_new_uri(world, LV2_CORE__symbol);
    const LilvNode* self = lilv_plugin_get_uri(plugin);
    if (LilvNodes* entries = lilv_world_find_nodes(world, uiNode, notification, nullptr)) {
      LILV_FOREACH (nodes, it, entries) {
        const LilvNode* entry = lilv_nodes_get(entries, it);
        LilvNode* of = lilv_world_get(world, entry, pluginPredicate, nullptr);
        LilvNode* index = lilv_world_get(world, entry, indexPredicate, nullptr);
        LilvNode* symbol = lilv_world_get(world, entry, symbolPredicate, nullptr);
        if (!of || lilv_node_equals(of, self)) {
          for (const Port& p : ports) {
            if (p.kind != PortKind::AtomOut) continue;
            const bool named = (index && lilv_node_is_int(index) && lilv_node_as_int(index) >= 0 &&
                                static_cast<uint32_t>(lilv_node_as_int(index)) == p.index) ||
                               (symbol && p.symbol == NodeText(symbol));
            if (named && std::find(uiOutputs.begin(), uiOutputs.end(), p.index) == uiOutputs.end())
              uiOutputs.push_back(p.index);
          }
        }
        for (LilvNode* n : {of, index, symbol}) lilv_node_free(n);
      }
      lilv_nodes_free(entries);
    }
    if (uiOutputs.empty())
      for (const Port& p : ports)
        if (p.kind == PortKind::AtomOut) uiOutputs.push_back(p.index);
    for (LilvNode* n : {uiNode, notification, pluginPredicate, indexPredicate, symbolPredicate}) lilv_node_free(n);
  }

  void takeValues() {
    for (uint32_t position : controlInputs) controls[position] = values[position].load(std::memory_order_relaxed);
  }

  // The control outputs after a run, for readers on other threads.
  void publishOutputs() {
    for (uint32_t position : controlOutputs) values[position].store(controls[position], std::memory_order_relaxed);
  }

  // A run's change is noted for the host element (no heap, no lock); the
  // first value, read while loading, is no change.
  void takeLatency(bool noteChange) {
    if (!latencyPort.valid()) return;
    float v = controls[*latencyPort];
    const uint32_t next = !(v > 0.0f) || v > 1.0e8f ? 0u : static_cast<uint32_t>(std::lround(v));
    // One writer: a plain compare spares the processing thread a locked step.
    if (latency.load(std::memory_order_relaxed) == next) return;
    latency.store(next, std::memory_order_relaxed);
    if (noteChange && owner) owner->noteLatencyChanged();
  }

  float sampleRateOf = 0.0f;
  uint32_t blockFrames = 0;
};

LV2Plugin::LV2Plugin(const String& uriText, DSP::ChannelConfig config, bool scanOnly, float rate,
                     checked_value<uint32_t> maxBlockSize)
    : Plugin(config, rate), uri(uriText) {
  failureStage = kFailed;
  // Every way out of a load that fails says why (a trial's are its scan's).
  struct LogFailure {
    LV2Plugin* self;
    bool trial;
    ~LogFailure() {
      if (self->failureStage != kLoaded && !trial) self->logFailure();
    }
  } logOnExit{this, scanOnly};
  try {
    std::unique_ptr<Impl> d(new Impl);
    d->sampleRateOf = rate;
    if (maxBlockSize.valid() && *maxBlockSize > 0) d->maxBlock = *maxBlockSize;
    d->world = lilv_world_new();
    if (!d->world) return;
    // The same bundles the scanner lists.
    LoadLV2Bundles(d->world, std::vector<Util::FolderPath>());
    LilvNode* uriNode = lilv_new_uri(d->world, uri.CStr());
    d->plugin = uriNode ? lilv_plugins_get_by_uri(lilv_world_get_all_plugins(d->world), uriNode) : nullptr;
    lilv_node_free(uriNode);
    if (!d->plugin) {
      failureStage = kNotFound;
      failureReason = String("no installed bundle describes it");
      return;
    }
    LilvNode* nameNode = lilv_plugin_get_name(d->plugin);
    name = nameNode ? NodeText(nameNode) : uri;
    lilv_node_free(nameNode);
    libraryPath = LV2LibraryPath(d->plugin);
    d->owner = this;
    if (!scanOnly) {
      d->findUI();
      embeddableUI = String(d->uiURI.c_str());
    }

    // Every feature the plug-in requires must be one we give.
    if (LilvNodes* required = lilv_plugin_get_required_features(d->plugin)) {
      std::string missing;
      LILV_FOREACH (nodes, it, required) {
        const char* feature = lilv_node_as_uri(lilv_nodes_get(required, it));
        bool given = false;
        for (const LV2_Feature* const* f = d->features; *f; ++f)
          given = given || (feature && !std::strcmp((*f)->URI, feature));
        if (!given && missing.empty()) missing = feature ? feature : "?";
      }
      lilv_nodes_free(required);
      if (!missing.empty()) {
        failureReason = String(("it needs the feature " + missing + ", which this host does not give").c_str());
        return;
      }
    }

    d->readPorts();
    uint32_t inputs = static_cast<uint32_t>(d->audioInputs.size());
    // Inputs marked as side chains, and without marks the inputs beyond the
    // channels the outputs carry, are fed silence.
    std::vector<uint32_t> mainIn, mainOut;
    for (uint32_t position : d->audioInputs)
      if (!d->ports[position].sideChain) mainIn.push_back(position);
    for (uint32_t position : d->audioOutputs)
      if (!d->ports[position].sideChain) mainOut.push_back(position);
    auto fits = [&](uint32_t n) { return n > 0 && mainOut.size() == n && (mainIn.size() >= n || mainIn.empty()); };
    if (!fits(numChannels)) {
      if (!scanOnly) {
        failureStage = kUnsupportedChannels;
        failureReason = String("its audio ports do not fit the chain (inputs: %1 main and %2 side chain, outputs: "
                               "%3, channels in the chain: %4)")
                            .Arg(static_cast<int>(mainIn.size()))
                            .Arg(static_cast<int>(inputs - mainIn.size()))
                            .Arg(static_cast<int>(mainOut.size()))
                            .Arg(static_cast<int>(numChannels));
        return;
      }
      if (fits(1)) {
        channelConfig = DSP::kChannelConfigMono;
        numChannels = 1;
      } else if (fits(2)) {
        channelConfig = DSP::kChannelConfigStereo;
        numChannels = 2;
      }
    }
    if (mainIn.size() > numChannels) mainIn.resize(numChannels);
    if (mainOut.size() > numChannels) mainOut.resize(numChannels);
    d->mainInputs = mainIn;
    d->mainOutputs = mainOut;
    if (!scanOnly && d->mainInputs.size() < inputs) {
      std::string silent;
      for (uint32_t position : d->audioInputs)
        if (std::find(d->mainInputs.begin(), d->mainInputs.end(), position) == d->mainInputs.end())
          silent += (silent.empty() ? "" : ", ") + d->ports[position].name.StdString();
      AppLog::writef("plug-in", "%s: its side-chain inputs (%s) are given silence", name.CStr(), silent.c_str());
    }

    d->sequenceType = d->mapURI(LV2_ATOM__Sequence);
    d->chunkType = d->mapURI(LV2_ATOM__Chunk);
    d->midiType = d->mapURI(LV2_MIDI__MidiEvent);
    d->intType = d->mapURI(LV2_ATOM__Int);
    d->floatType = d->mapURI(LV2_ATOM__Float);
    d->eventTransfer = d->mapURI(LV2_ATOM__eventTransfer);
    d->maxBlockLength = static_cast<int32_t>(d->maxBlock);
    d->optionRate = rate;
    d->options[0] = {LV2_OPTIONS_INSTANCE, 0, d->mapURI(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), d->intType,
                     &d->minBlockLength};
    d->options[1] = {LV2_OPTIONS_INSTANCE, 0, d->mapURI(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), d->intType,
                     &d->maxBlockLength};
    d->options[2] = {LV2_OPTIONS_INSTANCE, 0, d->mapURI(LV2_PARAMETERS__sampleRate), sizeof(float), d->floatType,
                     &d->optionRate};
    d->options[3] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};

    LilvNode* instrumentClass = lilv_new_uri(d->world, LV2_CORE__InstrumentPlugin);
    LilvNode* rdfType = lilv_new_uri(d->world, "http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
    instrument = lilv_world_ask(d->world, lilv_plugin_get_uri(d->plugin), rdfType, instrumentClass) ||
                 (inputs == 0 && d->midiInput.valid());
    lilv_node_free(instrumentClass);
    lilv_node_free(rdfType);

    d->instance = lilv_plugin_instantiate(d->plugin, rate, d->features);
    if (!d->instance) {
      failureReason = String("its library refused to make an instance (%1)").Arg(libraryPath);
      return;
    }
    d->chooseUIOutputs();
    d->connectPorts();
    if (!scanOnly) {
      lilv_instance_activate(d->instance);
      d->active = true;
      // The latency port is written by run: one silent block, then a fresh start.
      if (d->latencyPort.valid()) {
        d->blockFrames = 1;
        lilv_instance_run(d->instance, 1);
        d->takeLatency(false);
        lilv_instance_deactivate(d->instance);
        lilv_instance_activate(d->instance);
        d->blockFrames = 0;
      }
    }
    impl = std::move(d);
    failureStage = kLoaded;
  } catch (...) {
    impl.reset();
    failureStage = kFailed;
    failureReason = String("it failed while it was loaded");
  }
}

void LV2Plugin::logFailure() noexcept {
  try {
    AppLog::writef("plug-in", "%s: not loaded: %s", name.IsEmpty() ? uri.CStr() : name.CStr(),
                   failureReason.IsEmpty() ? "it could not be made" : failureReason.CStr());
  } catch (...) {
  }
}


// An editor still open is closed while the plug-in can still name itself in
// the log.
LV2Plugin::~LV2Plugin() { closeEmbeddedUI(); }

void LV2Plugin::getIOCounts(uint32_t& inputs, uint32_t& outputs) const {
  inputs = impl ? static_cast<uint32_t>(impl->audioInputs.size()) : 0;
  outputs = impl ? static_cast<uint32_t>(impl->audioOutputs.size()) : 0;
}

bool LV2Plugin::isLoaded() { return impl && impl->instance; }
uint32_t LV2Plugin::getKind() { return PluginID::LV2; }
PluginID LV2Plugin::getPluginID() { return PluginID::makeLV2(uri); }
String LV2Plugin::getName() { return name; }

uint32_t LV2Plugin::getLatency(DSP::ElementThreadID) {
  return isLoaded() ? impl->latency.load(std::memory_order_relaxed) : 0;
}

checked_value<bool> LV2Plugin::hasEditor() {
  return isLoaded() ? checked_value<bool>(true) : checked_value<bool>();
}

void LV2Plugin::getEditorSize(int& width, int& height) {
  if (!isLoaded()) {
    width = height = 0;
    return;
  }
  // The generic editor: one row per control port, or one that says there is
  // none.
  width = 420;
  height = 40 + 28 * static_cast<int>(std::max<size_t>(1, impl->controlInputs.size() + impl->controlOutputs.size()));
}

bool LV2Plugin::isEditorOpen() { return editorParent != nullptr; }

bool LV2Plugin::openEditor(void* parentView, int, int) {
  if (!isLoaded() || !parentView || editorParent) return false;
  editorParent = parentView;
  return true;
}

void LV2Plugin::closeEditor() {
  closeEmbeddedUI();
  editorParent = nullptr;
}

uint32_t LV2Plugin::getNumParameters() { return impl ? static_cast<uint32_t>(impl->controlInputs.size()) : 0; }

String LV2Plugin::getParameterName(uint32_t index) {
  if (index >= getNumParameters()) return String();
  return impl->ports[impl->controlInputs[index]].name;
}

PluginParamInfo LV2Plugin::getParameterInfo(uint32_t index) {
  PluginParamInfo info;
  if (index >= getNumParameters()) return info;
  const Port& p = impl->ports[impl->controlInputs[index]];
  info.kind = p.toggled ? 1 : (p.enumeration && !p.scalePoints.empty()) ? 2 : 0;
  info.minimum = p.toggled ? 0.0f : p.minimum;
  info.maximum = p.toggled ? 1.0f : p.maximum;
  info.defaultValue = p.defaultValue;
  return info;
}

String LV2Plugin::getParameterLabel(uint32_t index) {
  return index < getNumParameters() ? impl->ports[impl->controlInputs[index]].unit : String();
}

bool LV2Plugin::getParameterFlag(uint32_t) { return false; }

String LV2Plugin::getParameterValueName(uint32_t index, uint32_t value) {
  if (index >= getNumParameters()) return String();
  for (const auto& point : impl->ports[impl->controlInputs[index]].scalePoints)
    if (std::lround(point.first) == static_cast<long>(value)) return point.second;
  return String();
}

float LV2Plugin::getParameterValue(DSP::ElementThreadID, uint32_t index) {
  if (index >= getNumParameters()) return 0.0f;
  return impl->values[impl->controlInputs[index]].load(std::memory_order_relaxed);
}

void LV2Plugin::setParameterValue(DSP::ElementThreadID, uint32_t index, float value) {
  if (index >= getNumParameters()) return;
  impl->values[impl->controlInputs[index]].store(value, std::memory_order_relaxed);
}

namespace {

struct SaveContext {
  LV2Plugin::Impl* impl;
  std::vector<Property>* properties;
};

LV2_State_Status StoreProperty(LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                               uint32_t flags) noexcept {
  try {
    auto* ctx = static_cast<SaveContext*>(handle);
    if (!key || !type || (size && !value) || size > 0xFFFFFFFFu) return LV2_STATE_ERR_UNKNOWN;
    Property p;
    p.key = ctx->impl->unmapURI(key);
    p.type = ctx->impl->unmapURI(type);
    if (p.key.empty() || p.type.empty()) return LV2_STATE_ERR_BAD_TYPE;
    p.flags = flags;
    p.value.assign(static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + size);
    ctx->properties->push_back(std::move(p));
    return LV2_STATE_SUCCESS;
  } catch (...) {
    return LV2_STATE_ERR_UNKNOWN;
  }
}

struct RestoreContext {
  LV2Plugin::Impl* impl;
  const std::vector<Property>* properties;
};

const void* RetrieveProperty(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                             uint32_t* flags) noexcept {
  try {
    auto* ctx = static_cast<RestoreContext*>(handle);
    std::string uri = ctx->impl->unmapURI(key);
    for (const Property& p : *ctx->properties) {
      if (p.key != uri) continue;
      if (size) *size = p.value.size();
      if (type) *type = ctx->impl->mapURI(p.type.c_str());
      if (flags) *flags = p.flags;
      return p.value.data();
    }
  } catch (...) {
  }
  return nullptr;
}

}  // namespace

void LV2Plugin::saveState(DSP::ElementThreadID, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (!isLoaded()) return;
  std::vector<uint8_t> out;
  PutU32(out, kStateMagic);
  PutU32(out, kStateVersion);
  PutU32(out, static_cast<uint32_t>(impl->controlInputs.size()));
  for (uint32_t position : impl->controlInputs) {
    PutText(out, impl->ports[position].symbol.StdString());
    const float value = impl->values[position].load(std::memory_order_relaxed);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), b, b + 4);
  }
  std::vector<Property> properties;
  const auto* state =
      static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(impl->instance, LV2_STATE__interface));
  if (state && state->save) {
    SaveContext ctx{impl.get(), &properties};
    if (state->save(lilv_instance_get_handle(impl->instance), StoreProperty, &ctx, LV2_STATE_IS_POD, impl->features) !=
        LV2_STATE_SUCCESS)
      properties.clear();
  }
  PutU32(out, static_cast<uint32_t>(properties.size()));
  for (const Property& p : properties) {
    PutText(out, p.key);
    PutText(out, p.type);
    PutU32(out, p.flags);
    PutU32(out, static_cast<uint32_t>(p.value.size()));
    out.insert(out.end(), p.value.begin(), p.value.end());
  }
  bytes.swap(out);
}

bool LV2Plugin::restoreState(DSP::ElementThreadID, uint32_t size, const uint8_t* bytes) {
  if (!isLoaded()) return false;
  if (size == 0) return true;
  if (!bytes) return false;
  // Read everything first: a malformed blob changes nothing.
  Reader in(bytes, size);
  uint32_t magic = 0, version = 0, count = 0;
  if (!in.u32(magic) || magic != kStateMagic || !in.u32(version) || version != kStateVersion || !in.u32(count))
    return false;
  std::vector<std::pair<std::string, float>> values;
  for (uint32_t i = 0; i < count; ++i) {
    std::string symbol;
    float v = 0.0f;
    if (!in.text(symbol) || !in.f32(v)) return false;
    values.emplace_back(std::move(symbol), v);
  }
  std::vector<Property> properties;
  if (!in.u32(count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    Property p;
    if (!in.text(p.key) || !in.text(p.type) || !in.u32(p.flags) || !in.bytes(p.value)) return false;
    properties.push_back(std::move(p));
  }
  if (!in.atEnd()) return false;

  for (const auto& value : values)
    for (uint32_t position : impl->controlInputs)
      if (impl->ports[position].symbol == String(value.first))
        impl->values[position].store(value.second, std::memory_order_relaxed);
  const auto* state =
      static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(impl->instance, LV2_STATE__interface));
  if (state && state->restore && !properties.empty()) {
    RestoreContext ctx{impl.get(), &properties};
    std::lock_guard<std::mutex> hold(impl->runLock);
    if (state->restore(lilv_instance_get_handle(impl->instance), RetrieveProperty, &ctx, 0, impl->features) !=
        LV2_STATE_SUCCESS)
      return false;
  }
  return true;
}

void LV2Plugin::reset() {
  if (!isLoaded() || !impl->active) return;
  std::unique_lock<std::mutex> gate(impl->runLock, std::try_to_lock);
  if (!gate.owns_lock()) return;
  lilv_instance_deactivate(impl->instance);
  lilv_instance_activate(impl->instance);
}

bool LV2Plugin::isRealtimeCapable() { return true; }

void LV2Plugin::render(uint32_t frames, uint32_t channels, float** buffers) {
  if (frames == 0 || !isLoaded() || !impl->active || !buffers || channels != numChannels) return;
  for (uint32_t c = 0; c < channels; ++c)
    if (!buffers[c]) return;
  Impl& d = *impl;
  // A state restore under way keeps the block as it is; never waited for.
  std::unique_lock<std::mutex> gate(d.runLock, std::try_to_lock);
  if (!gate.owns_lock()) return;
  d.blockFrames = frames;
  for (uint32_t done = 0; done < frames;) {
    uint32_t chunk = frames - done < d.maxBlock ? frames - done : d.maxBlock;
    for (uint32_t position : d.audioInputs) std::memset(d.audio[position].data(), 0, chunk * sizeof(float));
    for (size_t i = 0; i < d.mainInputs.size() && i < channels; ++i)
      std::memcpy(d.audio[d.mainInputs[i]].data(), buffers[i] + done, chunk * sizeof(float));
    d.prepareAtoms(chunk, done);
    d.takeValues();
    lilv_instance_run(d.instance, chunk);
    d.takeLatency(true);
    d.publishOutputs();
    d.forwardToUI();
    for (size_t i = 0; i < d.mainOutputs.size() && i < channels; ++i)
      std::memcpy(buffers[i] + done, d.audio[d.mainOutputs[i]].data(), chunk * sizeof(float));
    done += chunk;
  }
  d.pendingCount = 0;
  d.blockFrames = 0;
}

void LV2Plugin::sendMIDIEvents(uint32_t count, const MIDIEvent* events) {
  if (!impl || !events || !impl->midiInput.valid()) return;
  for (uint32_t i = 0; i < count; ++i) {
    if (impl->pendingCount == kMaxPendingEvents) {
      impl->droppedEvents += count - i;
      return;
    }
    impl->pending[impl->pendingCount++] = events[i];
  }
}

uint32_t LV2Plugin::getDroppedMIDIEvents() const { return impl ? impl->droppedEvents : 0; }

std::vector<LV2Plugin::ControlPort> LV2Plugin::getControlPorts() const {
  std::vector<ControlPort> out;
  if (!impl) return out;
  auto add = [&](uint32_t position) {
    const Port& p = impl->ports[position];
    ControlPort c;
    c.index = p.index;
    c.output = p.kind == PortKind::ControlOut;
    c.toggled = p.toggled;
    c.integer = p.integer;
    c.enumeration = p.enumeration && !p.scalePoints.empty();
    c.logarithmic = p.logarithmic;
    c.symbol = p.symbol;
    c.name = p.name;
    c.unit = p.unit;
    c.gainFactor = p.gainFactor;
    c.minimum = p.minimum;
    c.maximum = p.maximum;
    c.defaultValue = p.defaultValue;
    c.scalePoints = p.scalePoints;
    out.push_back(std::move(c));
  };
  for (uint32_t position : impl->controlInputs) add(position);
  for (uint32_t position : impl->controlOutputs) add(position);
  return out;
}

float LV2Plugin::getPortValue(uint32_t portIndex) const {
  if (!impl || portIndex >= impl->ports.size()) return 0.0f;
  const PortKind kind = impl->ports[portIndex].kind;
  if (kind != PortKind::ControlIn && kind != PortKind::ControlOut) return 0.0f;
  return impl->values[portIndex].load(std::memory_order_relaxed);
}

void LV2Plugin::setPortValue(uint32_t portIndex, float value) {
  if (!impl || portIndex >= impl->ports.size() || impl->ports[portIndex].kind != PortKind::ControlIn) return;
  if (!impl->holdWrite(portIndex, value)) return;
  impl->values[portIndex].store(value, std::memory_order_relaxed);
}

uint32_t LV2Plugin::getHeldWrites() const { return impl ? impl->heldWrites.load(std::memory_order_relaxed) : 0; }

bool LV2Plugin::openEmbeddedUI(unsigned long parent, String& reason) {
  if (!isLoaded()) {
    reason = String("the plug-in is not loaded");
    return false;
  }
  std::string why;
  bool opened = false;
  try {
    opened = impl->openUI(parent, why, false);
  } catch (...) {
    impl->closeUI();
    why = "it could not be made";
  }
  if (!opened) {
    reason = String(why.c_str());
    AppLog::writef("plug-in UI", "%s: its own UI %s does not open: %s; the generic editor shows instead",
                   name.CStr(), impl->uiURI.c_str(), why.c_str());
  }
  return opened;
}

bool LV2Plugin::tryEmbeddedUI(unsigned long parent, String& reason, int idleSteps) {
  if (!isLoaded()) {
    reason = String("the plug-in is not loaded");
    return false;
  }
  std::string why;
  bool made = false;
  try {
    made = impl->openUI(parent, why, true);
  } catch (...) {
    impl->closeUI();
    why = "it could not be made";
  }
  if (!made) {
    reason = String(why.c_str());
    return false;
  }
  for (int i = 0; i < idleSteps; ++i) {
    if (!impl->idleOnly()) break;
    ::usleep(10000);
  }
  impl->closeUI();
  return true;
}

void LV2Plugin::closeEmbeddedUI() {
  if (impl) impl->closeUI();
}

bool LV2Plugin::isEmbeddedUIOpen() const { return impl && impl->ui; }

unsigned long LV2Plugin::getEmbeddedUIWindow() const { return impl && impl->ui ? impl->ui->window : 0; }

bool LV2Plugin::getEmbeddedUISize(int& width, int& height) const {
  if (!impl || !impl->ui || !impl->ui->sized) return false;
  width = impl->ui->width;
  height = impl->ui->height;
  return true;
}

bool LV2Plugin::idleEmbeddedUI() { return impl && impl->idleUI(); }

uint32_t LV2Plugin::getDroppedMessagesToUI() const {
  return impl ? impl->droppedToUI.load(std::memory_order_relaxed) : 0;
}

uint32_t LV2Plugin::getDroppedMessagesFromUI() const {
  return impl ? impl->droppedFromUI.load(std::memory_order_relaxed) : 0;
}

size_t LV2Plugin::getMessageRingBytes() const {
  if (!impl || !impl->ringsMade.load(std::memory_order_acquire)) return 0;
  return impl->toUI.bytes() + impl->fromUI.bytes();
}

void LV2Plugin::setUIWriteCallback(std::function<void(uint32_t, float, float)> callback) {
  if (impl) impl->onUIWrite = std::move(callback);
}

bool LV2Plugin::isOfflineCapable() { return false; }
bool LV2Plugin::processRegions(DSP::ElementOfflineHost&) { return false; }

}  // namespace Vodove
