/*
 * Saves a window tree as an XML layout and applies such a layout to live windows. Loading runs
 * from a file or resource through parsing to readDocument, whose elements readChild matches to
 * existing or newly created windows. Saving mirrors this: saveLayout and writeWindow call each
 * other for windows with a layout file of their own. Windows that make children late keep
 * unmatched elements until these are replayed. Nesting count, include chain, parsed resources and
 * diagnostic sink are process-wide and unlocked, so loads must not run in parallel.
 */
#include "ui/core/LayoutFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "TsBase/Util/CheckedMath.h"
#include "TsBase/Util/Dir.h"
#include "TsBase/Util/Exception.h"
#include "TsBase/Util/GeometryBound.h"
#include "TsBase/Util/File.h"
#include "TsBase/Util/PropertySerializer.h"
#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/XMLText.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/FrameLinks.h"
#include "ui/core/Window.h"
#include "ui/core/WindowFactory.h"

namespace UI {

namespace {

// A function-local static is built on first use, whatever the order of static initialisation
// elsewhere. While the sink is empty, diagnostics are dropped.
LayoutFile::DiagnosticSink& diagnosticSink() {
  static LayoutFile::DiagnosticSink sink;
  return sink;
}

// How many layout documents are being read inside each other right now.
int g_nNesting = 0;

// Tied to scope, so every way out of readDocument lowers the count again. Copying is off because a
// copy would lower it twice for one raise.
class NestingGuard {
 public:
  NestingGuard() { ++g_nNesting; }
  ~NestingGuard() { --g_nNesting; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
};

// The layout files being read inside each other, outermost first: the path
// a load was asked for, then every file a "Layout" attribute brought in.
std::vector<String>& includeChain() {
  static std::vector<String> chain;
  return chain;
}

// Enters one file into the chain for the guard's life. The outermost load
// enters its own path only when nothing is being read yet.
class ChainGuard {
 public:
  explicit ChainGuard(const String& path, bool outermost = false) {
    // The loaders call one another and all ask as outermost, with relative or full spellings of
    // one path. Only the first to arrive enters its path; the inner ones add nothing.
    if (outermost && !includeChain().empty()) return;
    includeChain().push_back(path);
    m_bEntered = true;
  }
  ~ChainGuard() {
    // Guards end in reverse order of their creation, so the last entry is this guard's own. A
    // guard that entered nothing must not remove another's path.
    if (m_bEntered) includeChain().pop_back();
  }
  ChainGuard(const ChainGuard&) = delete;
  ChainGuard& operator=(const ChainGuard&) = delete;

 private:
  bool m_bEntered = false;
};

// "a -> b -> a" when the path is already being read, else empty.
String includeCycle(const String& path) {
  const std::vector<String>& chain = includeChain();
  // Paths are compared as exact text. A loop that this misses still ends at the nesting limit in
  // readDocument.
  auto first = std::find(chain.begin(), chain.end(), path);
  if (first == chain.end()) return String();
  String text;
  // With a, b and c being read and b asked for again, the text is "b -> c -> b"; a is left out
  // because it is not part of the loop.
  for (auto it = first; it != chain.end(); ++it) text = text + *it + String(" -> ");
  return text + path;
}

// The attribute's text; empty when absent.
String attribute(const TiXmlElement* element, const char* name) {
  const char* value = element->Attribute(name);
  return String(value ? value : "");
}

// An attribute that is present but empty counts as absent.
bool hasText(const TiXmlElement* element, const char* name) {
  const char* value = element->Attribute(name);
  return value && *value;
}

// An integer attribute; absent, empty or not a number reads as 0.
int intAttribute(const TiXmlElement* element, const char* name) {
  return attribute(element, name).ToInt(10).value_or(0);
}

// "Name", or the text of the element's first child node.
String elementName(const TiXmlElement* element) {
  String name = attribute(element, "Name");
  if (!name.IsEmpty()) return name;
  const TiXmlNode* first = element->FirstChild();
  // Only a leading text node counts; if an element comes first, the name stays empty and readChild
  // skips the element.
  if (first && first->ToText() && first->Value()) return String(first->Value());
  return String();
}

// Both writing methods use this to leave dialogs, with everything below them, out of a saved
// layout.
bool isDialog(Window* window) { return detail::windowAsDialog(window) != nullptr; }

// A relative path that stays below the folder it is joined to.
bool isContainedPath(const String& relativePath) {
  if (relativePath.IsEmpty() || relativePath[0] == '/' || relativePath[0] == '\\') return false;
  // Backslashes become slashes before the split, so both kinds of separator are checked. Only a
  // whole ".." part is refused; a name such as "a..b" passes.
  for (const String& part : relativePath.Replace('\\', '/').Split('/'))
    if (part == "..") return false;
  return true;
}

// Makes the folders between an existing base folder and the file: a fresh
// override folder has no layout folder yet. The base folder itself is the
// caller's setting and is never made here.
bool makeFoldersOf(const Util::FolderPath& base, const String& path) {
  try {
    if (!Util::Dir(base).Exists()) return false;
    Util::Dir folder(Util::FilePath(path).GetFolder());
    if (!folder.Exists()) folder.Create(true);
    return folder.Exists();
  } catch (const Exception::Base&) {
    // A folder error becomes a plain false, which saveLayout reports as a failed save.
    return false;
  }
}

bool isRegularFile(const String& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file passes. A folder, a missing path and
  // a failed call all give false.
  return ::stat(path.CStr(), &st) == 0 && S_ISREG(st.st_mode);
}

String layoutPath(Frame* frame, const String& layoutName) {
  // Without a frame or canvas the folder is empty and the path starts with '/', which
  // isContainedPath refuses.
  const String folder = frame && frame->getCanvas() ? frame->getCanvas()->getLayoutFolder() : String();
  return String("%1/%2.layout").Arg(folder).Arg(layoutName);
}

// Null without a frame or canvas; properties are then neither written nor applied.
Util::PropertySerializer* serializerOf(Frame* frame) {
  return frame && frame->getCanvas() ? &frame->getCanvas()->getPropertySerializer() : nullptr;
}

// Stages one "Property" element on the window; an invalid notification when
// it cannot be applied.
Util::PendingPropertyNotification readProperty(Frame* frame, Window* window, const TiXmlElement* element,
                                               const LayoutFile::DiagnosticSink& report) {
  // Storing a value and announcing it are two steps: the caller must fire the returned
  // notification. Another element name, or a missing type or name, ends here without a diagnostic.
  if (std::string(element->Value()) != "Property") return Util::PendingPropertyNotification();
  const String type = attribute(element, "Type");
  const String name = attribute(element, "Name");
  if (type.IsEmpty() || name.IsEmpty()) return Util::PendingPropertyNotification();
  Util::PropertySerializer* serializer = serializerOf(frame);
  Util::PendingPropertyNotification pending;
  if (serializer) pending = serializer->deserializeProperty(*window, name, type, attribute(element, "Value"));
  // A missing serializer is reported in the same way as a value that could not be applied.
  if (!pending.isValid() && report) report(String("Unhandled property type \"%1\"").Arg(type));
  return pending;
}

// Resource layouts as parsed, by name, with the text each came from: the
// resource store hands out the same texts at every opening of an editor, and
// checking and parsing one again costs about what applying it does. A text
// other than the kept one is checked and parsed anew. UI thread.
struct ParsedResource {
  std::string text;
  // Shared, so a document still being read outlives the replacement of its entry or the emptying
  // of the store.
  std::shared_ptr<TiXmlDocument> document;
};

// Kept texts above this many bytes in all empty the store first.
constexpr size_t kMaxParsedResourceBytes = size_t(4) << 20;

std::map<String, ParsedResource>& parsedResources() {
  static std::map<String, ParsedResource> resources;
  return resources;
}

// Must stay the sum of the text sizes in parsedResources(); whatever adds or removes an entry has
// to adjust both.
size_t& parsedResourceBytes() {
  static size_t bytes = 0;
  return bytes;
}

// The resource's document when its text is well formed and parses; null
// otherwise.
std::shared_ptr<TiXmlDocument> parsedResource(const String& name, const uint8_t* data, size_t size) {
  std::map<String, ParsedResource>& kept = parsedResources();
  auto it = kept.find(name);
  // Sizes are compared first, so memcmp never reads past the end of either text.
  if (it != kept.end() && it->second.text.size() == size && std::memcmp(it->second.text.data(), data, size) == 0)
    return it->second.document;
  std::string text;
  // A text that fails the check or the parse returns before the store is touched, so an older
  // entry of that name stays.
  if (Util::XMLText::Check(data, size, text) != Util::XMLText::Result::Ok) return nullptr;
  auto document = std::make_shared<TiXmlDocument>();
  document->Parse(text.c_str());
  if (document->Error()) return nullptr;
  size_t& bytes = parsedResourceBytes();
  // The old entry and its bytes go before the limit is tested, so a replacement is not counted
  // twice. The iterator is still valid because the map has not changed since the lookup.
  if (it != kept.end()) {
    bytes -= it->second.text.size();
    kept.erase(it);
  }
  // With 3 MiB kept, a new 2 MiB text empties the store and is then kept alone. A single text
  // above the limit is kept too, until the next new text clears it.
  if (bytes + size > kMaxParsedResourceBytes) {
    kept.clear();
    bytes = 0;
  }
  // Keeps the raw bytes of the resource, not the checked text that was parsed, because later
  // lookups compare raw bytes.
  kept[name] = ParsedResource{std::string(reinterpret_cast<const char*>(data), size), document};
  bytes += size;
  return document;
}

// An element that only places its window: a name and a rectangle, nothing
// else. Reading a later one of these for the same window leaves nothing of an
// earlier one.
bool placesOnly(const TiXmlElement* element) {
  // X is required because readChild reads no geometry without it, so such an element would place
  // nothing.
  if (!hasText(element, "X") || element->FirstChild()) return false;
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    const std::string name = a->Name();
    // Attributes such as "Hidden" or "Layout" have effects that a later placement does not
    // overwrite, so one of them is enough to answer false.
    if (name != "Name" && name != "X" && name != "Y" && name != "Width" && name != "Height") return false;
  }
  return true;
}

// The window's side for children it makes later; null for other windows.
LayoutDeferredChildren* deferredChildrenOf(Window* window) {
  return window ? dynamic_cast<LayoutDeferredChildren*>(window) : nullptr;
}

}  // namespace

// One element set aside for a window whose children do not exist yet. The element is an owned
// copy, since the document it came from may be gone at replay. The folder is kept because layouts
// referenced inside the element are looked up from it.
struct LayoutDeferredChildren::Kept {
  Util::FolderPath folder;
  String name;
  std::unique_ptr<TiXmlElement> element;
  bool placesOnly = false;
};

// Constructor and destructor are defined here because the list of kept elements needs the complete
// Kept type.
LayoutDeferredChildren::LayoutDeferredChildren() = default;
LayoutDeferredChildren::~LayoutDeferredChildren() = default;
size_t LayoutDeferredChildren::keptElementCount() const { return kept_.size(); }

// Gives "TsCanvasLayout-1", the root element's name when writing. Reading compares the whole
// string, so a change to either part makes existing layouts unreadable.
String LayoutFile::getDocumentType() { return String("%1-%2").Arg(String("TsCanvasLayout")).Arg(1); }

void LayoutFile::setDiagnosticSink(DiagnosticSink sink) { diagnosticSink() = std::move(sink); }

void LayoutFile::report(const String& text) {
  if (diagnosticSink()) diagnosticSink()(text);
}

// ---- Writing --------------------------------------------------------------------

bool LayoutFile::saveLayout(const Util::FolderPath& folder, const String& relativePath, Frame* frame, Window* root,
                            bool rootAttributes) {
  const String path = folder.GetPathString() + relativePath;
  if (!frame || folder.IsEmpty() || !isContainedPath(relativePath)) {
    report(String("Can't save XML file %1").Arg(path));
    return false;
  }
  TiXmlDocument document;
  // LinkEndChild passes ownership to the tree, so elements made with new here and in the other
  // writing methods need no delete.
  document.LinkEndChild(new TiXmlDeclaration("1.0", "", "yes"));
  TiXmlElement* rootElement = new TiXmlElement(getDocumentType().CStr());
  document.LinkEndChild(rootElement);
  // A nested layout file is saved without root attributes, because writeWindow has already dealt
  // with that window in the outer document.
  if (root && rootAttributes && root->getDynamicLayout() != Window::LayoutOwnFile) {
    writeGeometry(root, rootElement);
    writeProperties(frame, root, rootElement);
  }
  bool written = true;
  // Late children must be made before the child list is read, or the saved file would lack them.
  if (LayoutDeferredChildren* deferred = deferredChildrenOf(root)) deferred->makeDeferredChildren();
  // Without a root the frame's top-level windows are saved; readDocument treats a null root the
  // same way.
  const std::vector<Window*> windows = root ? root->getChildren() : frame->getTopLevelWindows();
  for (Window* window : windows) {
    if (!window || isDialog(window)) continue;
    // A failure is remembered but does not stop the loop, so the remaining windows are still
    // written and the result is false.
    if (!writeWindow(folder, frame, window, rootElement, true)) written = false;
  }
  // SaveFile opens the file but makes no folders, so they have to exist first.
  if (!makeFoldersOf(folder, path) || !document.SaveFile(path.CStr())) {
    report(String("Can't save XML file %1").Arg(path));
    return false;
  }
  return written;
}

// Adds one window and its subtree to the parent element. The result turns false when a nested
// layout file could not be saved, while the rest is still written.
bool LayoutFile::writeWindow(const Util::FolderPath& folder, Frame* frame, Window* window, TiXmlElement* parent,
                             bool topLevel) {
  if (LayoutDeferredChildren* deferred = deferredChildrenOf(window)) deferred->makeDeferredChildren();
  const unsigned dynamicLayout = static_cast<unsigned>(window->getDynamicLayout());
  bool written = true;
  TiXmlElement* element = nullptr;
  // Full elements go to factory-made windows, to top-level ones and to modes below 3. Other
  // windows get a bare name, which serves only to hold their children.
  if (window->isCreatedByFactory() || dynamicLayout < 3 || topLevel) {
    // The element name decides how readChild treats it: "NewChild" may create the window through
    // the factory, "Child" only looks for an existing one.
    element = new TiXmlElement(window->isCreatedByFactory() ? "NewChild" : "Child");
    parent->LinkEndChild(element);
    element->SetAttribute("Name", window->getName().CStr());
    if (window->isCreatedByFactory()) {
      WindowFactory* factory = frame->getCanvas() ? frame->getCanvas()->getWindowFactory() : nullptr;
      checked_value<String> type = factory ? factory->getTypeName(window) : checked_value<String>();
      if (type.valid())
        element->SetAttribute("Type", type.get().CStr());
      else
        // The element is written without "Type"; readers skip such an
        // element with its subtree.
        report(String("Child %1 did not have its type registered with the WindowFactory").Arg(window->getName()));
    }
    if (dynamicLayout != Window::LayoutCodeMadeNoGeometry) writeGeometry(window, element);
    // Taken from the flag that readChild sets, not from the window's visibility at this moment.
    if (window->isHiddenByLayout()) element->SetAttribute("Hidden", "true");
    writeProperties(frame, window, element);
  } else {
    element = new TiXmlElement("Child");
    if (!parent->LinkEndChild(element)) return false;
    element->SetAttribute("Name", window->getName().CStr());
  }

  // Without a layout name the children go into this element, unless the mode excludes them. With
  // one, they go to their own file and the element only refers to it.
  if (window->getLayoutName().IsEmpty()) {
    if (dynamicLayout != Window::LayoutOwnFile && dynamicLayout != Window::LayoutCodeMadeNoGeometry)
      for (Window* child : window->getChildren()) {
        if (!child || isDialog(child)) continue;
        if (!writeWindow(folder, frame, child, element, false)) written = false;
      }
  } else {
    // The nested file is saved before the outer one. The reference is written even when that save
    // fails; the failure shows in the result.
    if (!saveLayout(folder, layoutPath(frame, window->getLayoutName()), frame, window, false)) written = false;
    element->SetAttribute("Layout", window->getLayoutName().CStr());
  }

  // An element with neither a position nor child elements is taken out again. RemoveChild also
  // deletes it, so element must not be used after this.
  if (!hasText(element, "X") && !element->FirstChildElement()) parent->RemoveChild(element);
  return written;
}

void LayoutFile::writeGeometry(Window* window, TiXmlElement* element) {
  const Rect& r = window->getRect();
  element->SetAttribute("X", String("%1").Arg(r.left).CStr());
  element->SetAttribute("Y", String("%1").Arg(r.top).CStr());
  // Edges are inclusive, so left 10 and right 109 give width 100. The sum is done in long long
  // because two int edges can lie further apart than an int can hold.
  element->SetAttribute("Width", String("%1").Arg(static_cast<long long>(r.right) - r.left + 1).CStr());
  element->SetAttribute("Height", String("%1").Arg(static_cast<long long>(r.bottom) - r.top + 1).CStr());
}

void LayoutFile::writeProperties(Frame* frame, Window* window, TiXmlElement* element) {
  Util::PropertySerializer* serializer = serializerOf(frame);
  if (!serializer) return;
  std::vector<Util::SerializedProperty> properties;
  serializer->serializeProperties(*window, properties);
  // Sorting by name keeps the saved file independent of the order in which the serializer lists
  // the properties.
  std::sort(properties.begin(), properties.end(),
            [](const Util::SerializedProperty& a, const Util::SerializedProperty& b) {
              return std::get<0>(a) < std::get<0>(b);
            });
  for (const auto& p : properties) {
    // readProperty ignores an entry without a name or type, so none is written.
    if (std::get<0>(p).IsEmpty() || std::get<1>(p).IsEmpty()) continue;
    TiXmlElement* property = new TiXmlElement("Property");
    property->SetAttribute("Name", std::get<0>(p).CStr());
    property->SetAttribute("Type", std::get<1>(p).CStr());
    property->SetAttribute("Value", std::get<2>(p).CStr());
    element->LinkEndChild(property);
  }
}

// ---- Reading --------------------------------------------------------------------

bool LayoutFile::loadLayout(const Util::FolderPath& folder, const String& relativePath, Frame* frame,
                            Window* root) {
  // The relative path is entered, the same form that readLayoutReference checks, so a reference
  // back to the outermost layout is recognised.
  ChainGuard chain(relativePath, true);
  bool loaded;
  // A file in the folder comes first. If it fails in any way, a wrong document type included, the
  // resource of the same path is tried.
  if (folder.IsEmpty())
    loaded = loadMediaLayout(folder, relativePath, frame, root);
  else
    loaded = loadLayoutFromFile(folder.GetPathString() + relativePath, frame, root) ||
             loadMediaLayout(folder, relativePath, frame, root);
  // The two loaders called above do not notify the root. For a nested layout, readChild notifies
  // the window once its own element is done.
  if (loaded && root) root->OnLayoutLoaded();
  return loaded;
}

bool LayoutFile::loadMediaLayout(const Util::FolderPath& folder, const String& relativePath, Frame* frame,
                                 Window* root) {
  ChainGuard chain(relativePath, true);
  if (!folder.IsEmpty() && isContainedPath(relativePath) &&
      loadLayoutFromFile(folder.GetPathString() + relativePath, frame, root))
    return true;
  Util::ResourceManager::Resource resource;
  try {
    resource = Util::ResourceManager::GetInstance().GetResource(relativePath);
  } catch (const Exception::Base&) {
    // A lookup that throws counts as an empty resource and ends in the report below.
    resource = Util::ResourceManager::Resource();
  }
  if (resource.data && resource.size > 0) {
    // Held here: a layout it references may renew the store.
    const std::shared_ptr<TiXmlDocument> document = parsedResource(relativePath, resource.data, resource.size);
    if (document) return readDocument(folder, *document, frame, root);
  }
  report(String("Can't load media layout [%1]. This is case-sensitive.").Arg(relativePath));
  return false;
}

bool LayoutFile::loadLayoutFromFile(const String& path, Frame* frame, Window* root) {
  ChainGuard chain(path, true);
  if (!isRegularFile(path)) {
    report(String("File %1 does not exist").Arg(path));
    return false;
  }
  std::string text;
  // Text that cannot be read or parsed fails without a diagnostic here.
  if (Util::XMLText::ReadFile(path, text) != Util::XMLText::Result::Ok) return false;
  TiXmlDocument document;
  document.Parse(text.c_str());
  if (document.Error()) return false;
  // With an empty folder, layouts that this file refers to are looked up in the resources alone. A
  // document read from a resource passes its folder on.
  return readDocument(Util::FolderPath(), document, frame, root);
}

bool LayoutFile::loadLayoutFileAndNotify(const String& path, Frame* frame, Window* root) {
  const bool loaded = loadLayoutFromFile(path, frame, root);
  if (loaded && root) root->OnLayoutLoaded();
  return loaded;
}

bool LayoutFile::readDocument(const Util::FolderPath& folder, TiXmlDocument& document, Frame* frame, Window* root) {
  const TiXmlElement* rootElement = document.FirstChildElement();
  if (!rootElement || !frame) return false;
  // Checked before anything is applied, so a document of another type leaves the windows
  // untouched.
  if (getDocumentType() != rootElement->Value()) {
    report(String("Invalid document type: %1").Arg(String(rootElement->Value())));
    return false;
  }
  // Tested before the guard raises the count, so kMaxNesting documents may be open inside each
  // other and the next is refused.
  if (g_nNesting >= kMaxNesting) {
    report(String("Layout references nest deeper than %1 levels").Arg(kMaxNesting));
    return false;
  }
  NestingGuard nesting;
  // The root element describes the root window. Without one, its metrics, geometry and properties
  // are ignored and its children are matched to top-level windows.
  if (root) {
    readMetrics(root, rootElement);
    if (hasText(rootElement, "X")) readGeometry(root, rootElement);
  }
  // The referenced layout is read first, so this document's own elements are applied over it.
  readLayoutReference(folder, frame, root, rootElement);
  for (const TiXmlElement* e = rootElement->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const std::string name = e->Value();
    if (name == "Child" || name == "NewChild") {
      readChild(folder, frame, root, e);
    } else if (name == "Property") {
      // Root properties are stored and announced one by one in file order, unlike a child's, which
      // are all stored first.
      if (root) readProperty(frame, root, e, diagnosticSink()).fire();
    } else {
      report(String("Unknown element \"%1\"").Arg(String(name)));
    }
  }
  return true;
}

bool LayoutFile::keepForLater(const Util::FolderPath& folder, Window* parent, const TiXmlElement* element) {
  LayoutDeferredChildren* deferred = deferredChildrenOf(parent);
  // Once the children have been made, a missing name is really missing, and readChild reports it.
  if (!deferred || deferred->childrenMade_) return false;
  TiXmlNode* copy = element->Clone();
  if (!copy || !copy->ToElement()) {
    // Clone gives a node that the caller owns, so it has to be freed when it is not kept.
    delete copy;
    return false;
  }
  LayoutDeferredChildren::Kept kept;
  kept.folder = folder;
  kept.name = elementName(element);
  kept.element.reset(copy->ToElement());
  kept.placesOnly = placesOnly(element);
  // A layout read again and again before the children are made keeps one
  // placement per child, not one per reading.
  std::vector<LayoutDeferredChildren::Kept>& list = deferred->kept_;
  // Only a placement is dropped, and only for a newer placement of the same name. Entries with
  // properties or children all stay, in reading order.
  if (kept.placesOnly)
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&kept](const LayoutDeferredChildren::Kept& k) {
                                return k.placesOnly && k.name == kept.name;
                              }),
               list.end());
  list.push_back(std::move(kept));
  return true;
}

void LayoutFile::readKeptChildren(Frame* frame, Window* window, LayoutDeferredChildren& deferred) {
  // Set before reading, so an element whose window is still missing is reported and not kept
  // again. The list is moved out first, so reading cannot change what is being walked.
  deferred.childrenMade_ = true;
  std::vector<LayoutDeferredChildren::Kept> kept;
  kept.swap(deferred.kept_);
  // Without a frame or window the kept elements are dropped, as they have already left the list.
  if (!frame || !window) return;
  for (const LayoutDeferredChildren::Kept& k : kept) readChild(k.folder, frame, window, k.element.get());
}

// Replays the elements of one child in the order they were read. childrenMade_ stays unset, so the
// others go on waiting, and an element whose window is still missing is kept again.
void LayoutFile::readKeptChild(Frame* frame, Window* window, LayoutDeferredChildren& deferred, const String& name) {
  std::vector<LayoutDeferredChildren::Kept> named;
  std::vector<LayoutDeferredChildren::Kept>& kept = deferred.kept_;
  // The matches are moved out before any is read, because readChild may append to this list and
  // invalidate its iterators.
  for (auto it = kept.begin(); it != kept.end();) {
    if (it->name == name) {
      named.push_back(std::move(*it));
      it = kept.erase(it);
    } else {
      ++it;
    }
  }
  if (!frame || !window) return;
  for (const LayoutDeferredChildren::Kept& k : named) readChild(k.folder, frame, window, k.element.get());
}

// Applies one element in a fixed order: find or create the window, set visibility, place it, read
// the referenced layout and metrics, then the children, and the properties last.
void LayoutFile::readChild(const Util::FolderPath& folder, Frame* frame, Window* parent, const TiXmlElement* element) {
  const String name = elementName(element);
  if (name.IsEmpty()) return;
  Window* window = nullptr;
  if (std::string(element->Value()) == "Child") {
    window = parent ? parent->findChild(name) : frame->findTopLevelWindow(name);
    if (!window) {
      // Waiting for a late child is no error, so nothing is reported.
      if (keepForLater(folder, parent, element)) return;
      report(String("Child %1 not found").Arg(name));
      return;
    }
  } else {
    const String type = attribute(element, "Type");
    if (type.IsEmpty()) return;
    WindowFactory* factory = frame->getCanvas() ? frame->getCanvas()->getWindowFactory() : nullptr;
    // A window that an earlier load of the same element made is used again,
    // so loading a layout twice does not double its windows.
    Window* existing = parent ? parent->findChild(name) : frame->findTopLevelWindow(name);
    // Reuse needs a factory-made window of the same type. For a code-made window or another type,
    // a new one is created under the same name.
    if (existing && existing->isCreatedByFactory() && factory) {
      const checked_value<String> existingType = factory->getTypeName(existing);
      if (existingType.valid() && existingType.get() == type) window = existing;
    }
    if (!window) {
      window = factory ? factory->create(type, frame, parent, name) : nullptr;
      if (!window) {
        report(String("Could not create child %1 of type %2").Arg(name).Arg(type));
        return;
      }
      // This mark makes writeWindow save a "NewChild" and lets a later load find the window for
      // reuse.
      window->setCreatedByFactory(true);
      window->setDynamicLayout(Window::LayoutFactoryMade);
    }
  }

  // "true" hides the window. A missing or empty value shows it again only if a layout had hidden
  // it, and any other value changes nothing.
  const String hidden = attribute(element, "Hidden");
  const bool hide = hidden == "true";
  if (hide) {
    window->hide();
    window->setHiddenByLayout(true);
  } else if (hidden.IsEmpty() && window->isHiddenByLayout()) {
    window->show();
    window->setHiddenByLayout(false);
  }

  // Everything in this block depends on "X": without it the size, the layout reference and the
  // metrics are skipped too.
  if (hasText(element, "X")) {
    readGeometry(window, element);
    // Repeated so that nothing done while placing can leave the window visible.
    if (hide) window->hide();
    readLayoutReference(folder, frame, window, element);
    // Read after the referenced layout, so metrics on this element win over those the layout's
    // root set on the same window. A rectangle on that root replaces the one read above.
    readMetrics(window, element);
  }

  // Set aside until all children are read, so the change signals find the children in place.
  std::vector<const TiXmlElement*> properties;
  for (const TiXmlElement* e = element->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const std::string childName = e->Value();
    if (childName == "Child" || childName == "NewChild")
      readChild(folder, frame, window, e);
    else if (childName == "Property")
      properties.push_back(e);
  }

  // Every value is stored before the first change signal; the signals follow
  // the window's declaration order.
  std::vector<Util::PendingPropertyNotification> pending;
  pending.reserve(properties.size());
  for (const TiXmlElement* e : properties) {
    Util::PendingPropertyNotification change = readProperty(frame, window, e, diagnosticSink());
    if (change.isValid()) pending.push_back(std::move(change));
  }
  std::vector<size_t> order(pending.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Indices are sorted, not the notifications. The sort is stable, so equal orders fire in file
  // order, and the unsigned cast puts a negative order last.
  std::stable_sort(order.begin(), order.end(), [&pending](size_t a, size_t b) {
    return static_cast<unsigned>(pending[a].order()) < static_cast<unsigned>(pending[b].order());
  });
  for (size_t i : order) pending[i].fire();

  // Comes after the children and the signals, and runs for each element applied, even one without
  // either.
  window->OnLayoutLoaded();
}

// Positions and sizes are held to the geometry bound, as property numbers
// are: the window's edges and its children's arithmetic stay inside int.
void LayoutFile::readGeometry(Window* window, const TiXmlElement* element) {
  const int x = Util::boundPropertyGeometry(intAttribute(element, "X"));
  const int y = Util::boundPropertyGeometry(intAttribute(element, "Y"));
  const int width = Util::boundPropertyGeometry(intAttribute(element, "Width"));
  const int height = Util::boundPropertyGeometry(intAttribute(element, "Height"));
  window->setBounds(x, y, width, height);
  // The layout rectangle has inclusive edges: x 10 and width 100 give a right edge of 109.
  window->setLayoutRect(Rect(x, x + width - 1, y, y + height - 1));
}

void LayoutFile::readMetrics(Window* window, const TiXmlElement* element) {
  // Metrics are numbered from 0 without gaps: with Metric0 and Metric2 present only Metric0 is
  // read. A value that is not a number also ends the list.
  for (unsigned i = 0;; ++i) {
    const std::string name = String("Metric%1").Arg(i).StdString();
    if (!hasText(element, name.c_str())) return;
    checked_value<int> value = attribute(element, name.c_str()).ToInt(10);
    if (!value.valid()) return;
    window->setMetric(i, Util::boundPropertyGeometry(value.get()), true);
  }
}

void LayoutFile::readLayoutReference(const Util::FolderPath& folder, Frame* frame, Window* window,
                                     const TiXmlElement* element) {
  if (!window || !hasText(element, "Layout")) return;
  const String layoutName = attribute(element, "Layout");
  const String path = layoutPath(frame, layoutName);
  // A layout that includes itself, directly or through others, would be
  // read again and again: it is refused.
  const String cycle = includeCycle(path);
  if (!cycle.IsEmpty()) {
    report(String("Layout %1 includes itself: %2").Arg(path).Arg(cycle));
  } else {
    // Always entered, as it does not ask to be outermost. The loaders below then find the chain in
    // use and add nothing.
    ChainGuard chain(path);
    loadMediaLayout(folder, path, frame, window);
  }
  // Set even when the layout was refused or failed to load, so the window keeps its reference and
  // a later save goes through that name.
  window->setDynamicLayout(Window::LayoutOwnFile);
  window->setLayoutName(layoutName);
}

}  // namespace UI
