/*
 * Loads the server library named by the environment, runs its server on the first port that opens,
 * and passes UI events to it. One process-wide state holds the server, the library, the port and
 * the registered windows. The responder counts as running while the core object exists, and
 * registrations and reports check that first. Stopping keeps the server object and library for a
 * later start, while releasing destroys both. Handlers reach the server from the request table
 * when a port opens, so the table must be installed before the start.
 */
#include "devtools/automation/TestAutomation.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "TsBase/Util/DynamicLibrary.h"

namespace TestAutomation {

namespace {

// Shared by the free functions below. The server's code lives in the loaded library, so the server
// pointer must not outlive the library.
struct State {
  std::shared_ptr<TestAutomationCore> core;
  RPCServer* server = nullptr;
  std::unique_ptr<Util::DynamicLibrary> library;
  String libraryPath;
  unsigned port = 0;
  UI::Canvas* canvas = nullptr;
  ApplicationMainWindowTarget* appWindow = nullptr;
  PluginMainWindowTarget* pluginWindow = nullptr;
  std::vector<Method> table;
  MessageFunction showMessage = nullptr;
  // Counts only files turned down for their write permissions, not missing ones.
  unsigned refusedLibraries = 0;

  // The server is destroyed before the library is unloaded, because destroy() runs code inside
  // that library. The reverse order would call into unmapped memory.
  ~State() {
    if (server) server->destroy();
    server = nullptr;
    library.reset();
  }
};

State& state() {
  // Built on first use, so code that runs during static initialization can install its table or
  // message function in any order.
  static State s;
  return s;
}

// Without an installed message function, the text goes to stderr.
void show(const String& title, const String& text) {
  if (state().showMessage)
    state().showMessage(title, text);
  else
    std::fprintf(stderr, "%s: %s\n", title.CStr(), text.CStr());
}

// The configured library path; empty without the opt-in.
String configuredLibrary() {
  const char* path = std::getenv(kLibraryVariable);
  return path ? String(path) : String();
}

// A regular file that neither its group nor others may write.
bool acceptableLibrary(const String& path) {
  struct stat st;
  // stat follows symbolic links, so the type and mode judged are those of the link's target.
  if (::stat(path.CStr(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    ++state().refusedLibraries;
    std::fprintf(stderr, "test automation: refusing %s (group or world writable)\n", path.CStr());
    return false;
  }
  return true;
}

bool running() { return static_cast<bool>(state().core); }

// Declared early because startServer calls it; the definition follows in a second unnamed
// namespace block, which is the same namespace.
void createServer(State& s);

}  // namespace

// ---- Lifecycle -------------------------------------------------------------------------------

bool TestAutomationCore::startServer(const String& applicationName) {
  State& s = state();
  const String path = configuredLibrary();
  if (path.IsEmpty() || !acceptableLibrary(path)) return false;
  // A server stopped earlier (or without a free port) listens again.
  if (s.server && s.port != 0) return true;
  if (s.library && s.libraryPath != path && !s.server) s.library.reset();
  if (!s.library) {
    s.library.reset(new Util::DynamicLibrary(path));
    s.libraryPath = path;
  }
  // An existing server means its library is already loaded, so Load is needed only for the first
  // creation.
  if (!s.server && !s.library->Load()) {
    s.library.reset();
    return false;
  }
  if (!s.server) createServer(s);
  if (s.server) {
    s.port = 0;
    // Tries ports 54321 to 54325 in turn and keeps the first on which start() returns 0. If 54321
    // is taken and 54322 is free, the port becomes 54322.
    for (unsigned k = 0; k < kServerPortCount; ++k) {
      if (s.server->start(applicationName.CStr(), kFirstServerPort + k) == 0) {
        s.port = kFirstServerPort + k;
        // Handlers are registered after each successful start, including one that follows a stop.
        for (const Method& m : s.table) s.server->registerMethod(m.name, m.handler);
        break;
      }
    }
    if (s.port == 0) show(String("TsTestAutomation Message"), String("Failed to start server!"));
    // Without a port the responder still runs, so event reports keep reaching the server object,
    // and a later start tries the ports again.
    return true;
  }
  // No server came out of the library, so it is unloaded and the next attempt begins afresh.
  s.library.reset();
  return false;
}

namespace {
void createServer(State& s) {
  // A library without the version symbol counts as version 0 and is refused with the same message
  // as an old one.
  auto version = reinterpret_cast<RPCServerVersionFunction>(s.library->GetSymbol(String("RPCServer_Version")));
  const unsigned v = version ? unsigned(version()) : 0u;
  if (v < unsigned(kRequiredServerVersion)) {
    show(String("TsTestAutomation Error"), String("Unsupported TsTestAutomation DLL version: %1.  Requires %2 or higher\n")
                                               .Arg(v)
                                               .Arg(kRequiredServerVersion));
  } else if (auto create =
                 reinterpret_cast<RPCServerCreateFunction>(s.library->GetSymbol(String("RPCServer_Create")))) {
    // A missing create symbol or a null result leaves the server null, which startServer turns
    // into a failed start.
    if (RPCServer* server = create()) {
      if (s.server) s.server->destroy();
      s.server = server;
    }
  }
}
}  // namespace

bool start(const String& applicationName) {
  State& s = state();
  // startServer is a member, so the core must exist first; it is dropped again below when the
  // start fails.
  if (!s.core) s.core = std::make_shared<TestAutomationCore>();
  if (s.core->startServer(applicationName)) return true;
  s.core.reset();
  return false;
}

void poll() {
  State& s = state();
  if (running() && s.server) s.server->poll();
}

// The server object and library stay in memory so that start() can listen again. The window
// pointers are cleared, so their owners must register anew after a restart.
void stop() {
  State& s = state();
  if (!running()) return;
  if (s.server) s.server->stop();
  s.port = 0;
  s.core.reset();
  s.canvas = nullptr;
  s.appWindow = nullptr;
  s.pluginWindow = nullptr;
}

void releaseServer() {
  // stop() returns early when nothing runs, yet a server left from an earlier stop may still
  // exist, hence the separate destroy below.
  stop();
  State& s = state();
  if (s.server) s.server->destroy();
  s.server = nullptr;
  s.library.reset();
  s.libraryPath = String();
}

bool isRunning() { return running(); }
unsigned getServerPort() { return running() ? state().port : 0u; }
unsigned getRefusedLibraryCount() { return state().refusedLibraries; }

// Only stores the table. A server that is already listening gets the new handlers at the next
// start that opens a port.
void setRequestTable(std::vector<Method> table) { state().table = std::move(table); }
const std::vector<Method>& getRequestTable() { return state().table; }
void setMessageFunction(MessageFunction f) { state().showMessage = f; }

// ---- Registrations ---------------------------------------------------------------------------

void registerCanvas(UI::Canvas* canvas) {
  // The latest registration replaces the previous one; the pointer is borrowed, not owned.
  if (running()) state().canvas = canvas;
}
void unregisterCanvas(const UI::Canvas* canvas) {
  // Works whether or not the responder runs, and compares the pointer so that a late call from an
  // older canvas leaves the newer one registered.
  if (canvas && state().canvas == canvas) state().canvas = nullptr;
}
UI::Canvas* getCanvas() { return running() ? state().canvas : nullptr; }

void registerApplicationMainWindow(ApplicationMainWindowTarget* window) {
  if (running()) state().appWindow = window;
}
void unregisterApplicationMainWindow(const ApplicationMainWindowTarget* window) {
  if (window && state().appWindow == window) state().appWindow = nullptr;
}
ApplicationMainWindowTarget* getApplicationMainWindow() { return running() ? state().appWindow : nullptr; }

void registerMainPluginWindow(PluginMainWindowTarget* window) {
  if (running()) state().pluginWindow = window;
}
void unregisterMainPluginWindow(const PluginMainWindowTarget* window) {
  if (window && state().pluginWindow == window) state().pluginWindow = nullptr;
}
PluginMainWindowTarget* getMainPluginWindow() { return running() ? state().pluginWindow : nullptr; }

// ---- Event reports ---------------------------------------------------------------------------

void reportKeyEvent(unsigned type, unsigned key, int, unsigned, bool handled) {
  // Types above 1 are ignored, so the choice below has only press and release to tell apart.
  if (!running() || !handled || type > 1 || !state().server) return;
  state().server->reportEvent("KeyboardEvent", type == 0 ? "KeyPress" : "KeyRelease", key);
}

void reportMouseEvent(unsigned type, int x, int y, unsigned flags, bool handled, int originX, int originY) {
  static const char* const names[] = {"LeftDown", "LeftUp", "LeftDblClk", "RightDown",
                                      "RightUp",  "RightDblClk", "Move", "Wheel"};
  if (!running() || !handled || type > 7 || !state().server) return;
  // The frame origin is added to the point, and y gets one more: (10,20) with origin (100,200) and
  // type 2 gives "LeftDblClk(110,221)".
  const String text = String("%1(%2,%3)").Arg(names[type]).Arg(originX + x).Arg(originY + y + 1);
  state().server->reportEvent("MouseEvent", text.CStr(), flags);
}

void reportDialogState(const String& caption, const String& stateWord) {
  if (running() && state().server) state().server->reportEvent(caption.CStr(), stateWord.CStr(), 0);
}

void reportEvent(const String& kind, const String& text, unsigned value) {
  if (running() && state().server) state().server->reportEvent(kind.CStr(), text.CStr(), value);
}

void reportHostWindow(const String& action, const String& title, const String& name) {
  // The server takes title and name first and the action last, unlike this function's parameter
  // order.
  if (running() && state().server) state().server->reportWindow(title.CStr(), name.CStr(), action.CStr());
}

void reportText(const String& text, unsigned value) {
  if (running() && state().server) state().server->reportText(text.CStr(), value);
}

void reportPopupTitle(const String& context, const String& windowName, bool isTopLevel) {
  if (!running() || !state().server) return;
  if (!isTopLevel && windowName != "Preset Popup") return;
  // The title slot carries a fixed marker, and the context travels in the action slot.
  state().server->reportWindow("TITLE?", windowName.CStr(), context.CStr());
}

// The dismissal is reported under the box's text, or under its title when the text is empty, so
// the choice is stored here for the destructor.
ScopedDialogReport::ScopedDialogReport(const String& title, const String& text)
    : dismissed_(text.IsEmpty() ? title : text) {
  if (running() && state().server) state().server->reportDialog(title.CStr(), text.CStr(), "Buttons");
}

ScopedDialogReport::~ScopedDialogReport() {
  // The running state is tested again, since the responder may have stopped while the box was
  // open.
  if (running() && state().server) state().server->reportEvent("DLOG Dismissed", dismissed_.CStr(), 0);
}

// Only the start word is sent here. The result word is kept and may be replaced through
// setResultWord before the destructor sends it with the same command id.
ScopedMenuReport::ScopedMenuReport(const String& kind, const String& startWord, const String& resultWord,
                                   unsigned commandId)
    : kind_(kind), result_(resultWord), commandId_(commandId) {
  if (running() && state().server) state().server->reportEvent(kind_.CStr(), startWord.CStr(), commandId_);
}

ScopedMenuReport::~ScopedMenuReport() {
  if (running() && state().server) state().server->reportEvent(kind_.CStr(), result_.CStr(), commandId_);
}

}  // namespace TestAutomation
