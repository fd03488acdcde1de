#pragma once

#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"

// The named base object. It owns the Objects it adopts and deletes them, in
// order of adoption, when it is destroyed; its connections end after that.
class Object : public Trackable, private noncopyable {
 public:
  explicit Object(String name);
  virtual ~Object();

  const String& getName() const { return name_; }

  // Makes this Object the child's owner. Nothing happens for a null child, one
  // that is or was already adopted, or one that would own this Object (itself
  // or an owner further up), which would delete it twice.
  void adopt(Object* child);

 private:
  String name_;
  bool beingDestroyed_ = false;
  bool adopted_ = false;
  Object* owner_ = nullptr;
  std::vector<Object*> children_;
};
