#pragma once

#include <functional>
#include <vector>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

class TiXmlDocument;
class TiXmlElement;

namespace UI {

class Frame;
class Window;

// Inherited beside Window by a window that makes some of its children only
// when they are first needed. A layout read before then keeps each element
// naming a child the window does not have, instead of reporting it missing;
// once the window has made its children it reads them with
// LayoutFile::readKeptChildren, in the order they came. Writing a layout
// from the window makes its children first.
class LayoutDeferredChildren {
 public:
  LayoutDeferredChildren();
  virtual ~LayoutDeferredChildren();
  LayoutDeferredChildren(const LayoutDeferredChildren&) = delete;
  LayoutDeferredChildren& operator=(const LayoutDeferredChildren&) = delete;

  // Makes the children now (and reads the kept elements).
  virtual void makeDeferredChildren() = 0;
  // How many layout elements wait for the children.
  size_t keptElementCount() const;

 private:
  friend class LayoutFile;
  struct Kept;
  std::vector<Kept> kept_;
  bool childrenMade_ = false;
};

// Reads and writes layout files: XML trees of windows with their names,
// factory types, rectangles, visibility, metrics, typed property values and
// references to further layout files. Keeps nothing between calls but the
// parsed resource layouts (checked against their text at each use); UI
// thread only. A null root window means the frame's top-level windows.
class LayoutFile {
 public:
  // "TsCanvasLayout-1": the name of the root element.
  static String getDocumentType();

  // Writes the tree below the root window (or the frame's top-level
  // windows) to folder + relativePath, making the missing folders below the
  // (existing) folder; true when the file and the own files of the windows
  // below it that have layout keys were all written.
  // With rootAttributes the root's own geometry and properties go onto the
  // root element.
  static bool saveLayout(const Util::FolderPath& folder, const String& relativePath, Frame* frame, Window* root,
                         bool rootAttributes);
  // The disk file under the folder (when the folder is not empty), then the
  // resource of that name; on success the root's OnLayoutLoaded.
  static bool loadLayout(const Util::FolderPath& folder, const String& relativePath, Frame* frame, Window* root);
  // As loadLayout without OnLayoutLoaded of the root.
  static bool loadMediaLayout(const Util::FolderPath& folder, const String& relativePath, Frame* frame,
                              Window* root);
  // A disk file only; layouts it references come from the resources.
  static bool loadLayoutFromFile(const String& path, Frame* frame, Window* root);
  // loadLayoutFromFile, then the root's OnLayoutLoaded on success.
  static bool loadLayoutFileAndNotify(const String& path, Frame* frame, Window* root);

  // Where the texts on failures go (a developer log); nowhere by default.
  using DiagnosticSink = std::function<void(const String&)>;
  static void setDiagnosticSink(DiagnosticSink sink);

  // Reads the elements the window kept while its children were not made;
  // from then on a missing child is reported as for any other window.
  static void readKeptChildren(Frame* frame, Window* window, LayoutDeferredChildren& deferred);
  // Reads only the kept elements naming that child, in the order they came,
  // for a window that makes its children one at a time; the others stay kept.
  static void readKeptChild(Frame* frame, Window* window, LayoutDeferredChildren& deferred, const String& name);

  // Layout references nested deeper than this are not followed. A layout
  // that includes itself, directly or through others, is refused before
  // that with "Layout %1 includes itself: a -> b -> a". A "NewChild" whose
  // parent already has a factory-made child of that name and type uses it.
  static constexpr int kMaxNesting = 32;

 private:
  static bool writeWindow(const Util::FolderPath& folder, Frame* frame, Window* window, TiXmlElement* parent,
                          bool topLevel);
  static void writeGeometry(Window* window, TiXmlElement* element);
  static void writeProperties(Frame* frame, Window* window, TiXmlElement* element);
  static bool readDocument(const Util::FolderPath& folder, TiXmlDocument& document, Frame* frame, Window* root);
  static void readChild(const Util::FolderPath& folder, Frame* frame, Window* parent, const TiXmlElement* element);
  static bool keepForLater(const Util::FolderPath& folder, Window* parent, const TiXmlElement* element);
  static void readGeometry(Window* window, const TiXmlElement* element);
  static void readMetrics(Window* window, const TiXmlElement* element);
  static void readLayoutReference(const Util::FolderPath& folder, Frame* frame, Window* window,
                                  const TiXmlElement* element);
  static void report(const String& text);
};

}  // namespace UI
