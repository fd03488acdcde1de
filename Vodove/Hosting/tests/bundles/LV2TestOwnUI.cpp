// An X11 UI for the controls plug-in: a plain window inside the host's
// parent. It asks the host for a size (through ui:resize) only when
// TAVRO_TEST_UI_SIZE gives one ("width height"). The host drives it through
// the steps port: each value it is sent there after the first, 1 to 6, makes
// it write the matching entry of kWrites to the level port; 7 makes it send
// the plug-in's trim input a message (atom:eventTransfer) that sets the trim
// to kTrim, 8 two messages the host must drop (one larger than the port's
// buffer, one whose size is not its atom's). Every value it is sent is
// appended, as "port value", to the file that TAVRO_TEST_UI_EVENTS names,
// when set; a message's value (of an atom:Float or atom:Int) as well.
// Where TAVRO_TEST_UI_ASK gives "pid address" of this process, the UI asks
// the plug-in as it is made (an atom:Int 41 on the trim input) and then
// calls the function at that address, before it returns to its host.
// Where TAVRO_TEST_UI_PORT_INDEX gives "pid address", the UI looks up the
// symbols "level" and "no_such_port" through ui:portMap as it is made,
// between calls of the function at that address with 1 and with 0, and
// appends "index level N" and "index no_such_port N" to the events file.

#include <X11/Xlib.h>
#include <unistd.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#ifndef OWN_UI_PLUGIN_URI
#define OWN_UI_PLUGIN_URI "urn:tavro:test:lv2-own-ui"
#endif

namespace {

const uint32_t kLevel = 0;
const uint32_t kSteps = 4;
const uint32_t kTrimPort = 10;
const float kTrim = -3.5f;
const float kWrites[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 6.0f};

struct OwnUI {
  Display* display = nullptr;
  Window window = 0;
  LV2UI_Write_Function write = nullptr;
  LV2UI_Controller controller = nullptr;
  bool stepsSeen = false;
  LV2_URID eventTransfer = 0, floatType = 0, intType = 0, chunkType = 0;
};

void Append(uint32_t port, double value) {
  if (const char* path = std::getenv("TAVRO_TEST_UI_EVENTS")) {
    if (FILE* out = std::fopen(path, "a")) {
      std::fprintf(out, "%u %g\n", port, value);
      std::fclose(out);
    }
  }
}

void SendMessages(OwnUI* ui, long step) {
  if (!ui->eventTransfer) return;
  if (step == 7) {
    const LV2_Atom_Float trim = {{sizeof(float), ui->floatType}, kTrim};
    ui->write(ui->controller, kTrimPort, sizeof trim, ui->eventTransfer, &trim);
    return;
  }
  static uint64_t big[40000 / 8];
  auto* chunk = reinterpret_cast<LV2_Atom*>(big);
  chunk->type = ui->chunkType;
  chunk->size = sizeof big - sizeof(LV2_Atom);
  ui->write(ui->controller, kTrimPort, sizeof big, ui->eventTransfer, chunk);
  const LV2_Atom_Float lying = {{64, ui->floatType}, kTrim};
  ui->write(ui->controller, kTrimPort, sizeof lying, ui->eventTransfer, &lying);
}

LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
  Window parent = 0;
  for (const LV2_Feature* const* f = features; f && *f; ++f)
    if (!std::strcmp((*f)->URI, LV2_UI__parent)) parent = static_cast<Window>(reinterpret_cast<uintptr_t>((*f)->data));
  if (!parent) return nullptr;
  OwnUI* ui = new (std::nothrow) OwnUI;
  if (!ui) return nullptr;
  ui->display = XOpenDisplay(nullptr);
  if (!ui->display) {
    delete ui;
    return nullptr;
  }
  ui->write = write;
  ui->controller = controller;
  for (const LV2_Feature* const* f = features; f && *f; ++f)
    if (!std::strcmp((*f)->URI, LV2_URID__map)) {
      const auto* map = static_cast<const LV2_URID_Map*>((*f)->data);
      ui->eventTransfer = map->map(map->handle, LV2_ATOM__eventTransfer);
      ui->floatType = map->map(map->handle, LV2_ATOM__Float);
      ui->intType = map->map(map->handle, LV2_ATOM__Int);
      ui->chunkType = map->map(map->handle, LV2_ATOM__Chunk);
    }
  ui->window = XCreateSimpleWindow(ui->display, parent, 0, 0, 160, 90, 0, 0, 0x336699);
  XMapWindow(ui->display, ui->window);
  XFlush(ui->display);
  int width = 0, height = 0;
  const char* size = std::getenv("TAVRO_TEST_UI_SIZE");
  if (size && std::sscanf(size, "%d %d", &width, &height) == 2)
    for (const LV2_Feature* const* f = features; f && *f; ++f)
      if (!std::strcmp((*f)->URI, LV2_UI__resize)) {
        const auto* resize = static_cast<const LV2UI_Resize*>((*f)->data);
        resize->ui_resize(resize->handle, width, height);
      }
  const char* ask = std::getenv("TAVRO_TEST_UI_ASK");
  long pid = 0;
  void* hook = nullptr;
  if (ask && ui->eventTransfer && std::sscanf(ask, "%ld %p", &pid, &hook) == 2 && pid == ::getpid() && hook) {
    const LV2_Atom_Int question = {{sizeof(int32_t), ui->intType}, 41};
    write(controller, kTrimPort, sizeof question, ui->eventTransfer, &question);
    reinterpret_cast<void (*)()>(hook)();
  }
  const char* lookup = std::getenv("TAVRO_TEST_UI_PORT_INDEX");
  if (lookup && std::sscanf(lookup, "%ld %p", &pid, &hook) == 2 && pid == ::getpid() && hook) {
    for (const LV2_Feature* const* f = features; f && *f; ++f)
      if (!std::strcmp((*f)->URI, LV2_UI__portMap)) {
        const auto* map = static_cast<const LV2UI_Port_Map*>((*f)->data);
        const char* const symbols[] = {"level", "no_such_port"};
        uint32_t found[2] = {};
        reinterpret_cast<void (*)(int)>(hook)(1);
        for (int i = 0; i < 2; ++i) found[i] = map->port_index(map->handle, symbols[i]);
        reinterpret_cast<void (*)(int)>(hook)(0);
        if (const char* path = std::getenv("TAVRO_TEST_UI_EVENTS"))
          if (FILE* out = std::fopen(path, "a")) {
            for (int i = 0; i < 2; ++i) std::fprintf(out, "index %s %u\n", symbols[i], found[i]);
            std::fclose(out);
          }
      }
  }
  *widget = reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(ui->window));
  return ui;
}

void Cleanup(LV2UI_Handle handle) {
  OwnUI* ui = static_cast<OwnUI*>(handle);
  XDestroyWindow(ui->display, ui->window);
  XCloseDisplay(ui->display);
  delete ui;
}

void PortEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
  OwnUI* ui = static_cast<OwnUI*>(handle);
  if (format != 0 && format == ui->eventTransfer && buffer && size >= sizeof(LV2_Atom)) {
    const auto* atom = static_cast<const LV2_Atom*>(buffer);
    if (atom->size + sizeof(LV2_Atom) != size) {
      Append(port, -1e9);  // a message whose size is not its atom's
    } else if (atom->type == ui->floatType && atom->size == sizeof(float)) {
      Append(port, reinterpret_cast<const LV2_Atom_Float*>(atom)->body);
    } else if (atom->type == ui->intType && atom->size == sizeof(int32_t)) {
      Append(port, reinterpret_cast<const LV2_Atom_Int*>(atom)->body);
    }
    return;
  }
  if (format != 0 || size != sizeof(float) || !buffer) return;
  float value = 0.0f;
  std::memcpy(&value, buffer, sizeof value);
  Append(port, value);
  if (port != kSteps) return;
  if (!ui->stepsSeen) {
    ui->stepsSeen = true;
    return;
  }
  if (std::lround(value) >= 7) {
    SendMessages(ui, std::lround(value));
    return;
  }
  const long entry = std::lround(value) - 1;
  if (entry < 0 || entry >= static_cast<long>(sizeof kWrites / sizeof kWrites[0])) return;
  ui->write(ui->controller, kLevel, sizeof(float), 0, &kWrites[entry]);
}

int Idle(LV2UI_Handle) { return 0; }

const LV2UI_Idle_Interface kIdle = {Idle};

const void* ExtensionData(const char* uri) { return !std::strcmp(uri, LV2_UI__idleInterface) ? &kIdle : nullptr; }

const LV2UI_Descriptor kDescriptor = {OWN_UI_PLUGIN_URI "#ui", Instantiate, Cleanup, PortEvent, ExtensionData};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  return index == 0 ? &kDescriptor : nullptr;
}
