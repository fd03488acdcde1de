#include "devtools/TestAutomation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <typeinfo>

#include "devtools/AutomationWire.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/ScrollBar.h"
#include "ui/core/ScrollView.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/FileExplorerView.h"
#include "ui/widgets/controls/Knob.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/controls/PushButton.h"

namespace TestAutomation {

namespace {

// The common checks of every handler; false when the handler must stop.
bool commonChecks(RPCResponse& response) {
  if (!getCanvas())
    response.setError("m_pCanvas is NULL");
  else if (!getApplicationMainWindow() && !getMainPluginWindow())
    response.setError("m_pAppMainWin is NULL");
  return !response.hasError();
}

// Runs a handler's body; nothing thrown goes back into the server.
template <class Body>
void guarded(RPCResponse* response, Body body) {
  if (!response) return;
  try {
    if (commonChecks(*response)) body(*response);
  } catch (const std::exception& e) {
    response->setError(e.what());
  } catch (...) {
    response->setError("The request failed");
  }
}

String text(RPCRequest* request, const char* key) { return String(request ? request->getString(key) : ""); }

UI::Point screenOrigin(const UI::Frame* frame) { return frame && frame->getNativeView() ? frame->getScreenOrigin() : UI::Point(); }

UI::Point screenPosition(const UI::Window* w) {
  const UI::Point origin = screenOrigin(w->getFrame());
  return UI::Point(origin.x + w->getAbsolutePosition().x, origin.y + w->getAbsolutePosition().y);
}

String hierarchyOf(UI::Window* w) {
  String out = w->getName();
  for (UI::Window* p = w->getParent(); p; p = p->getParent()) out = out + String("|") + p->getName();
  return out + String("[") + (w->getFrame() ? w->getFrame()->getName() : String()) + String("]");
}

// The depth-first walk over one tree; names consumed stay consumed.
UI::Window* findWidgetInTree(UI::Window* w, std::vector<String>& names) {
  if (names.empty()) return nullptr;
  String first = names.front();
  if (w->getName() == first) {
    names.erase(names.begin());
    if (names.empty()) return w;
  }
  const UI::Window::ChildList children = w->getChildren();
  for (UI::Window* c : children) {
    if (names.empty()) return nullptr;
    if (c->getName() == first) {
      names.erase(names.begin());
      if (names.empty()) return c;
      first = names.front();
    }
    if (UI::Window* found = findWidgetInTree(c, names)) return found;
  }
  return nullptr;
}

void showBox(const String& title, const String& body) { UI::Native::showMessage(nullptr, title, body, 0, 4); }

}  // namespace

// ---- Widget queries ----------------------------------------------------------------------------

UI::Window* TestAutomationCore::findWidget(const String& path, UI::Canvas* canvas, RPCResponse& response) {
  std::vector<String> names;
  if (!path.IsEmpty()) names = path.Split('|');
  UI::Window* found = nullptr;
  if (canvas && !names.empty()) {
    const std::vector<UI::Frame*> frames = canvas->getFrames();
    for (UI::Frame* f : frames) {
      if (!f) continue;
      for (UI::Window* top : f->getTopLevelWindows()) {
        if (top && (found = findWidgetInTree(top, names))) break;
      }
      if (found || names.empty()) break;
    }
  }
  if (found)
    response.setString(hierarchyOf(found).CStr(), "hierarchy");
  else
    response.setError("Widget not found");
  return found;
}

void TestAutomationCore::addWidgetClassInfo(UI::Window* window, RPCResponse& response) {
  if (!window) {
    response.setString("PN2UI6WindowE", "classname");
  } else if (auto* knob = dynamic_cast<UI::Knob*>(window)) {
    response.setString("PN2UI4KnobE", "classname");
    Controller::FloatParam* param = knob->getParam();
    response.setFloat("value", param ? param->get() : 0.0f);
    value_range<float> range = param ? param->getRange() : value_range<float>();
    if (knob->getValueRange().valid()) range = knob->getValueRange().get();
    response.setFloat("min", range.min);
    response.setFloat("max", range.max);
  } else if (auto* onOff = dynamic_cast<UI::OnOffButton*>(window)) {
    response.setString("PN2UI11OnOffButtonE", "classname");
    Controller::BoolParam* param = onOff->getParam();
    response.setBool(param ? param->get() : false, "isOn");
    forwardAutomationRequest(String("GetInfo"), window, response);
  } else if (auto* push = dynamic_cast<UI::PushButton*>(window)) {
    response.setString("PN2UI10PushButtonE", "classname");
    response.setBool(push->isPressed(), "isPressed");
    forwardAutomationRequest(String("GetInfo"), window, response);
  } else if (auto* label = dynamic_cast<UI::Text*>(window)) {
    response.setString("PN2UI4TextE", "classname");
    response.setString(label->getText().CStr(), "text");
  } else if (auto* edit = dynamic_cast<UI::Edit*>(window)) {
    response.setString("PN2UI4EditE", "classname");
    response.setString(edit->getText().CStr(), "text");
  } else if (auto* combo = dynamic_cast<UI::ComboBox*>(window)) {
    response.setString("PN2UI8ComboBoxE", "classname");
    response.setString(combo->getLabelText().CStr(), "label");
    for (const String& item : combo->getItems()) response.setString(item.CStr(), "item");
    response.setString(combo->getSelectedText().CStr(), "caption");
    const checked_value<unsigned> selected = combo->getSelection();
    const bool hasItem = selected.valid() && selected.get() < combo->getItemCount();
    response.setString(hasItem ? combo->getItems()[selected.get()].CStr() : "<no item selected>", "selectedItem");
    response.setInt(combo->getLabelGap(), "labelSpacing");
  } else if (auto* explorer = dynamic_cast<UI::FileExplorerView*>(window)) {
    response.setString("PN2UI16FileExplorerViewE", "classname");
    const std::vector<String>& files = explorer->getSelectedFiles();
    response.setString(files.empty() ? "" : files.back().CStr(), "selectedItem");
    response.setString(explorer->getRootPath().CStr(), "rootDir");
  } else if (dynamic_cast<UI::ScrollView*>(window)) {
    response.setString("ScrollView", "classname");
    forwardAutomationRequest(String("GetInfo"), window, response);
  } else {
    response.setString("PN2UI6WindowE", "classname");
  }
}

bool TestAutomationCore::forwardAutomationRequest(const String& request, UI::Window* window, RPCResponse& response) {
  if (PluginMainWindowTarget* plugin = getMainPluginWindow())
    if (plugin->handleAutomationRequest(request, window, response)) return true;
  if (ApplicationMainWindowTarget* app = getApplicationMainWindow())
    return app->handleAutomationRequest(request, window, response);
  return false;
}

void TestAutomationCore::getWidgetInfo(RPCRequest* request, void*, RPCResponse* response) {
  guarded(response, [&](RPCResponse& r) {
    UI::Window* w = findWidget(text(request, "widget"), getCanvas(), r);
    if (!w) return;
    const UI::Point p = screenPosition(w);
    r.setInt(p.x, "x");
    r.setInt(p.y, "y");
    r.setInt(w->getWidth(), "width");
    r.setInt(w->getHeight(), "height");
    r.setBool(w->isVisible(), "visible");
    r.setBool(w->isEnabled(), "enabled");
    r.setBool(w->isFocused(), "focus");
    addWidgetClassInfo(w, r);
  });
}

void TestAutomationCore::dualListBoxEnsureVis(RPCRequest* request, void*, RPCResponse* response) {
  guarded(response, [&](RPCResponse& r) {
    UI::Window* w = findWidget(text(request, "widget"), getCanvas(), r);
    if (!w) return;
    const bool left = request && request->getBool("leftSide");
    forwardAutomationRequest(String("EnsureVisible:%1:%2").Arg(left ? "L" : "R").Arg(text(request, "item")), w, r);
  });
}

void TestAutomationCore::fileExplorerViewEnsureVis(RPCRequest* request, void*, RPCResponse* response) {
  guarded(response, [&](RPCResponse& r) {
    UI::Window* w = findWidget(text(request, "widget"), getCanvas(), r);
    if (!w) {
      r.setError("fileExplorerViewEnsureVis could not find the right control");
      return;
    }
    const String item = text(request, "item");
    if (auto* view = dynamic_cast<UI::FileExplorerView*>(w)) {
      const String full = view->getRootPath() + item;
      // Open every folder along the path.
      const std::string path = full.StdString();
      for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        view->getModel().setOpen(String(path.substr(0, at).c_str()), true);
      view->getModel().setOpen(full, true);
      view->refreshRows();
      view->scrollToPath(full);
      view->refreshRows();
      const checked_value<unsigned> row = view->findRow(full);
      if (!row.valid()) {
        r.setError(String("The selection '%1' was not found").Arg(full).CStr());
        return;
      }
      const int rowHeight = UI::FileExplorerView::kRowHeight;
      if (rowHeight <= 0) {
        r.setError(String("Selection row for '%1' could not be made visible").Arg(full).CStr());
        return;
      }
      if (UI::ScrollBar* bar = view->getScrollBar()) {
        const int position = int(row.get()) * rowHeight;
        bar->setRange(bar->getRange(), position, bar->getPageSize());
        view->onScrollBarChanged(bar->getPosition());
      }
      view->refreshRows();
      const unsigned first = view->getFirstVisibleRow();
      const unsigned visible = unsigned(std::ceil(double(view->getHeight()) / rowHeight));
      if (row.get() - first > visible) {
        r.setError(String("Selection row for '%1' could not be made visible").Arg(full).CStr());
        return;
      }
      const UI::Point p = screenPosition(view);
      r.setInt(p.x + view->getWidth() / 2, "x");
      r.setInt(p.y + int(row.get() - first) * rowHeight + rowHeight / 2, "y");
    } else if (auto* list = dynamic_cast<UI::ListBox*>(w)) {
      bool matched = false;
      for (unsigned k = 0; k < list->getItemCount(); ++k) {
        if (list->getItemText(k) != item) continue;
        list->scrollToItem(k);
        list->invalidate();
        UI::ListBoxItem* entry = list->getItem(k);
        if (!entry) continue;
        matched = true;
        const UI::Point origin = screenOrigin(list->getFrame());
        const int parentLeft = list->getParent() ? list->getParent()->getRect().left : 0;
        r.setInt(origin.x + parentLeft + entry->getWidth() / 2, "x");
        r.setInt(origin.y + entry->getAbsolutePosition().y + 2, "y");
      }
      if (!matched) r.setError(String("ListBox could not find ListItem '%1'").Arg(item).CStr());
    } else {
      r.setError("fileExplorerViewEnsureVis could not find the right control");
    }
  });
}

// ---- The request table ---------------------------------------------------------------------------

void appAutomationRequest(RPCRequest* request, void*, RPCResponse* response) {
  guarded(response, [&](RPCResponse& r) {
    ApplicationMainWindowTarget* app = getApplicationMainWindow();
    if (!app) {
      r.setError("No ApplicationMainWindow has been registered");
      return;
    }
    r.setBool(app->handleAutomationRequest(text(request, "req"), nullptr, r), "Handled");
  });
}

void windowAutomationRequest(RPCRequest* request, void*, RPCResponse* response) {
  guarded(response, [&](RPCResponse& r) {
    UI::Window* w = TestAutomationCore::findWidget(text(request, "widget"), getCanvas(), r);
    if (w && request) w->handleAutomationRequest(text(request, "request"), *request, r);
  });
}

void pluginAutomationRequest(RPCRequest* request, void*, RPCResponse* response) {
  guarded(response, [&](RPCResponse& r) {
    PluginMainWindowTarget* plugin = getMainPluginWindow();
    if (!plugin) {
      r.setError("No MainPluginWindow has been registered");
      return;
    }
    r.setBool(plugin->handleAutomationRequest(text(request, "req"), nullptr, r), "Handled");
  });
}

void executeConsoleCommand(RPCRequest* request, void*, RPCResponse* response) {
  guarded(response, [&](RPCResponse&) {
    if (PluginMainWindowTarget* plugin = getMainPluginWindow())
      plugin->executeConsoleCommand(text(request, "command"));
    else if (ApplicationMainWindowTarget* app = getApplicationMainWindow())
      app->executeConsoleCommand(text(request, "command"));
  });
}

void getMenuBarInfo(RPCRequest*, void*, RPCResponse* response) {
  guarded(response, [](RPCResponse&) {});
}

namespace {
void handOn(const char* request, RPCResponse& r) {
  if (PluginMainWindowTarget* plugin = getMainPluginWindow())
    plugin->handleAutomationRequest(String(request), nullptr, r);
  else if (ApplicationMainWindowTarget* app = getApplicationMainWindow())
    app->handleAutomationRequest(String(request), nullptr, r);
}
}  // namespace

void getPluginInfo(RPCRequest*, void*, RPCResponse* response) {
  guarded(response, [](RPCResponse& r) {
    r.setInt(20130823, "CodeModDate");
    r.setString("qv9", "CodeBranch");
    handOn("GetPluginInfo", r);
  });
}

void getMetaDataTags(RPCRequest*, void*, RPCResponse* response) {
  guarded(response, [](RPCResponse& r) {
    r.setString("none", "tags");
    handOn("GetMetaDataTags", r);
  });
}

void installRequestTable() {
  setRequestTable({{"appAutomationRequest", &appAutomationRequest},
                   {"windowAutomationRequest", &windowAutomationRequest},
                   {"pluginAutomationRequest", &pluginAutomationRequest},
                   {"dualListBoxEnsureVis", &TestAutomationCore::dualListBoxEnsureVis},
                   {"executeConsoleCommand", &executeConsoleCommand},
                   {"fileExplorerViewEnsureVis", &TestAutomationCore::fileExplorerViewEnsureVis},
                   {"getWidgetInfo", &TestAutomationCore::getWidgetInfo},
                   {"getMenuBarInfo", &getMenuBarInfo},
                   {"getPluginInfo", &getPluginInfo},
                   {"getMetaDataTags", &getMetaDataTags}});
  setMessageFunction(&showBox);
}

// ---- Host messages ---------------------------------------------------------------------------------

bool answerHostMessage(MainWindowTarget& window, uint32_t code, uint32_t size, void* data) {
  if (code != kHostMessageAutomationRequest || size != sizeof(HostAutomationBlock) || !data) return false;
  auto* block = static_cast<HostAutomationBlock*>(data);
  if (!block->request) return false;
  Response response;
  const bool handled = window.handleAutomationRequest(String(block->request), nullptr, response);
  block->handled = handled ? 1 : 0;
  if (block->reply && block->replySize > 0) {
    std::vector<std::pair<std::string, std::string>> lines;
    for (const auto& entry : response.getValues())
      if (entry.first != "Handled") lines.emplace_back(entry.first, entry.second.text());
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string reply = "Handled=" + std::string(handled ? "1" : "0") + "\n";
    for (const auto& line : lines) reply += line.first + "=" + line.second + "\n";
    const size_t n = std::min<size_t>(reply.size(), block->replySize - 1);
    std::memcpy(block->reply, reply.data(), n);
    block->reply[n] = 0;
  }
  return true;
}

}  // namespace TestAutomation

extern "C" void TavroDevtoolsRegistrations() {}

namespace {
const bool registered = (TestAutomation::installRequestTable(), true);
}  // namespace
