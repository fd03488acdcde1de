#pragma once

#include <boost/signals2/trackable.hpp>

// Base of every signal receiver: a connection whose handler is bound to a
// Trackable ends when that Trackable is destroyed. Copying a Trackable copies
// none of its connections.
class Trackable : public boost::signals2::trackable {
 public:
  Trackable() = default;
  Trackable(const Trackable&) : boost::signals2::trackable() {}
  Trackable& operator=(const Trackable&) { return *this; }

 protected:
  ~Trackable() = default;
};
