#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include <boost/function.hpp>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"

namespace UI {
class DIBits;

namespace Native {

// Toolkit drag operations, a bit set.
enum DragOperation : unsigned { DragNone = 0, DragCopy = 1, DragMove = 2, DragLink = 4 };

// What a drag offers to the windows under the pointer: its type names, its
// data per type and the operations that the source allows. This form holds
// the data itself; a backend's form reads it from the drag in progress.
class DragInfo {
 public:
  DragInfo() = default;
  DragInfo(std::set<String> types, unsigned uOperations = DragCopy)
      : m_types(std::move(types)), m_uOperations(uOperations) {}
  virtual ~DragInfo() = default;

  virtual unsigned getSourceOperations() const { return m_uOperations; }
  virtual const std::set<String>& getTypes() const { return m_types; }
  // The text under a type; false (and the text unchanged) when there is none.
  virtual bool getString(const String& type, String& out) const;
  // The bytes under a type; false (and the bytes unchanged) when there are none.
  virtual bool getData(const String& type, std::vector<uint8_t>& out) const;
  // 0 when the type has no data.
  virtual size_t getDataSize(const String& type) const;
  // Copies the data into a buffer; false when there is none or it is too small.
  virtual bool getDataInto(const String& type, void* pBuffer, size_t capacity) const;

  // The data of a type; empty when the drag has none of that type.
  std::vector<uint8_t> getData(const String& type) const;
  void setData(const String& type, std::vector<uint8_t> data);
  void setString(const String& type, const String& text);

 protected:
  std::set<String> m_types;
  unsigned m_uOperations = DragCopy;
  std::map<String, std::vector<uint8_t>> m_data;
};

// What a widget drags: data by type, an image and the operations it allows.
// Host windows keep it by shared pointer until the drag ended.
class DragSource {
 public:
  using StringProvider = boost::function<String()>;
  using DataProvider = boost::function<void(std::vector<unsigned char>&)>;

  virtual ~DragSource() = default;

  void setImage(const std::shared_ptr<DIBits>& image) { m_image = image; }
  const std::shared_ptr<DIBits>& getImage() const { return m_image; }
  void setOperations(int n) { m_nOperations = n; }
  int getOperations() const { return m_nOperations; }
  void setImageOffset(const Point& p) { m_imageOffset = p; }
  const Point& getImageOffset() const { return m_imageOffset; }
  void setStringProvider(const String& type, StringProvider fn) { m_strings[type] = std::move(fn); }
  void setDataProvider(const String& type, DataProvider fn) { m_data[type] = std::move(fn); }
  StringProvider getStringProvider(const String& type) const;
  DataProvider getDataProvider(const String& type) const;
  std::set<String> getTypes() const;
  // The bytes of a type as a drag carries them: a text provider wins over a
  // data provider; false when the type has neither.
  bool provide(const String& type, std::vector<unsigned char>& out) const;

  Signal<Point>& began() { return m_began; }
  Signal<Point>& moved() { return m_moved; }
  Signal<Point, unsigned int>& ended() { return m_ended; }

 private:
  Signal<Point> m_began;
  Signal<Point> m_moved;
  Signal<Point, unsigned int> m_ended;
  std::shared_ptr<DIBits> m_image;
  int m_nOperations = 0;
  Point m_imageOffset;
  std::map<String, StringProvider> m_strings;
  std::map<String, DataProvider> m_data;
};

// The type name of plain text.
extern const char* const kPlainTextTypeName;
// The windowing system's type of plain text and of a list of files.
extern const char* const kPlainTextMimeType;
extern const char* const kFileListMimeType;
// "String" gives the plain-text type; any other name n gives
// "com.tessaly.datatype.n".
String pasteboardTypeForTypeName(const String& name);
// The reverse; other types keep their own name.
String typeNameForPasteboardType(const String& type);

// Native operation masks (the windowing system's drag actions).
enum NativeDragOperation : unsigned { NativeDragCopy = 1, NativeDragLink = 2, NativeDragMove = 16 };
// Toolkit bits of a native mask (only the low 8 bits count).
unsigned operationsFromDragOperation(unsigned native);
unsigned dragOperationFromOperations(unsigned toolkit);
// The operation a drag ended with: copy 1, link 4, move 2, anything else 0.
unsigned endedOperationFromDragOperation(unsigned native);

}  // namespace Native
}  // namespace UI
