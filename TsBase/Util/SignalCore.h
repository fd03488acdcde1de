#pragma once

#include <cstddef>

// The machinery under Signal and Trackable: one heap block per connection,
// linked into the list of the signal that owns it and into the list of every
// object that tracks it. Nothing here locks; see Signal.h for the rules.
namespace ts_signal_detail {

class ConnectionBody;
class SignalCore;
class TrackList;

// One tracked object of one connection, linked into that object's list.
struct TrackLink {
  ConnectionBody* body = nullptr;
  TrackList* list = nullptr;
  TrackLink* prev = nullptr;
  TrackLink* next = nullptr;
};

// The connections that end when their owner (a Trackable, or a Signal that
// others forward to) is destroyed.
class TrackList {
 public:
  TrackList() = default;
  TrackList(const TrackList&) = delete;
  TrackList& operator=(const TrackList&) = delete;
  ~TrackList() { endAll(); }

  void add(TrackLink& link);
  static void remove(TrackLink& link);
  // Ends every connection in the list; each one leaves it as it ends, so
  // whatever an ending does to the list (it may end others) is seen.
  void endAll();
  // Takes the links of other, which is left empty.
  void takeFrom(TrackList& other);
  TrackLink* first() const { return first_; }

 private:
  TrackLink* first_ = nullptr;
};

// The type-independent part of a connection. Counted references: one from
// the owning signal's list while linked there, one from each handle, one
// from an emission calling it.
class ConnectionBody {
 public:
  ConnectionBody(const ConnectionBody&) = delete;
  ConnectionBody& operator=(const ConnectionBody&) = delete;

  void addRef() { ++refs_; }
  void release() {
    if (--refs_ == 0) delete this;
  }
  bool connected() const { return connected_; }
  bool blocked() const { return blocks_ != 0; }
  bool callable() const { return connected_ && blocks_ == 0; }
  void addBlock() { ++blocks_; }
  void removeBlock() {
    if (blocks_ != 0) --blocks_;
  }
  // Ends the connection: it leaves its trackers at once and its signal's list
  // at once or, during an emission of that signal, when the emission ends.
  void disconnect();

  // Links the connection to each tracked object; n may be 0.
  void track(const TrackList* const* lists, std::size_t n);

 protected:
  ConnectionBody() = default;
  virtual ~ConnectionBody();

 private:
  friend class SignalCore;
  void untrack();

  static constexpr std::size_t kInlineLinks = 2;

  unsigned refs_ = 0;
  unsigned blocks_ = 0;
  bool connected_ = true;
  std::size_t linkCount_ = 0;
  SignalCore* owner_ = nullptr;
  ConnectionBody* prev_ = nullptr;
  ConnectionBody* next_ = nullptr;
  TrackLink links_[kInlineLinks];
  TrackLink* moreLinks_ = nullptr;  // linkCount_ - kInlineLinks more, when that is above 0
};

// One running emission of a signal; emissions nest on the stack.
struct EmitFrame {
  explicit EmitFrame(SignalCore& signal);
  ~EmitFrame();
  EmitFrame(const EmitFrame&) = delete;
  EmitFrame& operator=(const EmitFrame&) = delete;
  // Keeps the connection being called alive until the next one or the end.
  void hold(ConnectionBody* body) {
    body->addRef();
    if (held) held->release();
    held = body;
  }

  SignalCore* signal;
  EmitFrame* outer;
  ConnectionBody* held = nullptr;
  bool gone = false;  // the signal was destroyed while this emission ran
};

// The type-independent part of a signal: its list of connections in the
// order they were made, the emissions running on it and the forwarding
// connections of other signals into it.
class SignalCore {
 public:
  SignalCore() = default;
  SignalCore(const SignalCore&) = delete;
  SignalCore& operator=(const SignalCore&) = delete;

  // Connections not ended yet, blocked ones included.
  std::size_t num_slots() const;
  bool empty() const;

 protected:
  ~SignalCore() { endAll(); }

  // Takes the list's reference of a new connection and puts it last.
  void append(ConnectionBody* body);
  // Ends every connection and every forwarding into this signal; running
  // emissions stop after the handler they are in.
  void endAll();
  // Takes over other's connections, emissions and forwardings; other is
  // left empty. This signal must be empty.
  void takeFrom(SignalCore& other);

  ConnectionBody* first() const { return head_; }
  ConnectionBody* last() const { return tail_; }
  static ConnectionBody* next(const ConnectionBody* body) { return body->next_; }

  TrackList forwarders_;
  bool live_ = false;

 private:
  friend class ConnectionBody;
  friend struct EmitFrame;

  void ended(ConnectionBody* body);
  void unlink(ConnectionBody* body);
  void sweep();

  ConnectionBody* head_ = nullptr;
  ConnectionBody* tail_ = nullptr;
  EmitFrame* frames_ = nullptr;
  bool dirty_ = false;  // a connection ended during an emission
};

}  // namespace ts_signal_detail
