#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/core/ref.hpp>
#include <boost/visit_each.hpp>

#include "TsBase/Util/SignalCore.h"
#include "TsBase/Util/Trackable.h"

namespace ts_signal_detail {
template <typename Signature>
class SignalImpl;
}
class ConnectionBlock;

// Handle of one connection. Copies name the same connection; dropping a handle
// leaves the connection alone; disconnect() on any copy ends it.
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(const SignalConnection& other) : body_(other.body_) {
    if (body_) body_->addRef();
  }
  SignalConnection(SignalConnection&& other) noexcept : body_(other.body_) { other.body_ = nullptr; }
  SignalConnection& operator=(const SignalConnection& other) {
    SignalConnection(other).swap(*this);
    return *this;
  }
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    SignalConnection(std::move(other)).swap(*this);
    return *this;
  }
  ~SignalConnection() {
    if (body_) body_->release();
  }

  void disconnect() const {
    if (body_) body_->disconnect();
  }
  bool connected() const { return body_ && body_->connected(); }
  // True while a ConnectionBlock holds the connection.
  bool blocked() const { return body_ && body_->blocked(); }
  void swap(SignalConnection& other) noexcept { std::swap(body_, other.body_); }

  bool operator==(const SignalConnection& other) const { return body_ == other.body_; }
  bool operator!=(const SignalConnection& other) const { return body_ != other.body_; }
  bool operator<(const SignalConnection& other) const {
    return std::less<const ts_signal_detail::ConnectionBody*>()(body_, other.body_);
  }

 private:
  template <typename Signature>
  friend class ts_signal_detail::SignalImpl;
  friend class ConnectionBlock;
  explicit SignalConnection(ts_signal_detail::ConnectionBody* body) : body_(body) { body_->addRef(); }

  ts_signal_detail::ConnectionBody* body_ = nullptr;
};

// While it blocks, emissions skip the connection's handler. Blocks nest:
// the handler runs again once no block holds it. A copy of a blocking block
// blocks too.
class ConnectionBlock {
 public:
  ConnectionBlock() = default;
  explicit ConnectionBlock(const SignalConnection& c, bool initiallyBlocking = true) : connection_(c) {
    if (initiallyBlocking) block();
  }
  ConnectionBlock(const ConnectionBlock& other) : connection_(other.connection_) {
    if (other.blocking_) block();
  }
  ConnectionBlock(ConnectionBlock&& other) noexcept
      : connection_(std::move(other.connection_)), blocking_(other.blocking_) {
    other.blocking_ = false;
  }
  ConnectionBlock& operator=(const ConnectionBlock& other) {
    if (this != &other) *this = ConnectionBlock(other);
    return *this;
  }
  ConnectionBlock& operator=(ConnectionBlock&& other) noexcept {
    if (this != &other) {
      unblock();
      connection_ = std::move(other.connection_);
      blocking_ = other.blocking_;
      other.blocking_ = false;
    }
    return *this;
  }
  ~ConnectionBlock() { unblock(); }

  // Blocking twice holds one block.
  void block() {
    if (blocking_ || !connection_.body_) return;
    connection_.body_->addBlock();
    blocking_ = true;
  }
  void unblock() {
    if (!blocking_) return;
    connection_.body_->removeBlock();
    blocking_ = false;
  }
  bool blocking() const { return blocking_; }
  const SignalConnection& connection() const { return connection_; }

 private:
  SignalConnection connection_;
  bool blocking_ = false;
};

namespace ts_signal_detail {

struct SignalArgUnused {};

template <typename... Kept>
struct Kept_ {};

// Builds void(A...) from the argument list, leaving out the unused (void) ones.
template <typename KeptList, typename... Rest>
struct Signature;
template <typename... Kept>
struct Signature<Kept_<Kept...>> {
  using type = void(Kept...);
};
template <typename... Kept, typename... Rest>
struct Signature<Kept_<Kept...>, void, Rest...> {
  using type = typename Signature<Kept_<Kept...>, Rest...>::type;
};
template <typename... Kept, typename T, typename... Rest>
struct Signature<Kept_<Kept...>, T, Rest...> {
  using type = typename Signature<Kept_<Kept..., T>, Rest...>::type;
};

// A connection of a signal over A...: every handler gets the emitted values
// as lvalues, so that one emission hands the same values to each.
template <typename... A>
class SlotBase : public ConnectionBody {
 public:
  virtual void invoke(A&... args) = 0;
};

template <typename F, typename... A>
class Slot final : public SlotBase<A...> {
 public:
  template <typename G>
  explicit Slot(G&& handler) : handler_(std::forward<G>(handler)) {}
  void invoke(A&... args) override { handler_(args...); }

  F handler_;
};

// The tracked objects found for one new connection, each once.
class TrackCollector {
 public:
  void add(const Trackable* t) {
    if (!t) return;
    const TrackList* list = &trackListOf(*t);
    for (std::size_t i = 0; i < size(); ++i)
      if (data()[i] == list) return;
    if (more_.empty() && count_ < kInline) {
      inline_[count_++] = list;
      return;
    }
    if (more_.empty()) more_.assign(inline_, inline_ + count_);
    more_.push_back(list);
  }
  const TrackList* const* data() const { return more_.empty() ? inline_ : more_.data(); }
  std::size_t size() const { return more_.empty() ? count_ : more_.size(); }

 private:
  static constexpr std::size_t kInline = 4;
  const TrackList* inline_[kInline] = {};
  std::size_t count_ = 0;
  std::vector<const TrackList*> more_;
};

// Finds every Trackable that a handler holds by pointer or by reference
// wrapper; boost::visit_each hands it each argument bound into a
// boost::bind expression, nested ones included.
class TrackVisitor {
 public:
  explicit TrackVisitor(TrackCollector& out) : out_(&out) {}
  template <typename T>
  void operator()(const T& t) const {
    visit(t);
  }

 private:
  template <typename T>
  void visit(const boost::reference_wrapper<T>& r) const {
    addPointer(r.get_pointer());
  }
  template <typename T>
  void visit(const std::reference_wrapper<T>& r) const {
    addPointer(&r.get());
  }
  template <typename T>
  void visit(T* const& p) const {
    addPointer(p);
  }
  template <typename T>
  void visit(const T&) const {}

  template <typename T>
  void addPointer(T* p) const {
    if constexpr (!std::is_function_v<T> && !std::is_volatile_v<T>) add(p);
  }
  void add(const Trackable* t) const { out_->add(t); }
  void add(const void*) const {}

  TrackCollector* out_;
};

template <typename... A>
class SignalImpl<void(A...)> : public SignalCore {
 public:
  SignalImpl() = default;
  SignalImpl(SignalImpl&& other) noexcept : SignalCore() { adopt(other); }
  SignalImpl& operator=(SignalImpl&& other) noexcept {
    if (this != &other) {
      endAll();
      adopt(other);
    }
    return *this;
  }
  ~SignalImpl() = default;

  // Connects any callable matching the arguments; every Trackable that a
  // boost::bind expression binds, by pointer or reference, is tracked.
  template <typename F>
  SignalConnection connect(F&& handler) {
    return connectTracked(nullptr, std::forward<F>(handler));
  }

  // For handlers that cannot be inspected (lambdas, boost::function values):
  // the connection is tracked by the receiver too.
  template <typename F>
  SignalConnection connect(const Trackable* receiver, F&& handler) {
    return connectTracked(receiver, std::forward<F>(handler));
  }

  // Every emission of this signal emits the target with the same arguments,
  // until either signal is destroyed.
  SignalConnection forwardTo(SignalImpl& target) {
    live_ = true;
    target.live_ = true;
    auto* slot = new Slot<Forward, A...>(Forward{&target});
    const TrackList* list = &target.forwarders_;
    slot->track(&list, 1);
    append(slot);
    return SignalConnection(slot);
  }

  // Runs the handlers connected before the call, in connection order, skipping
  // those ended or blocked by the time the emission reaches them. A handler's
  // exception leaves the emission at once and reaches the caller.
  void operator()(A... args) {
    live_ = true;
    ConnectionBody* body = first();
    if (!body) return;
    ConnectionBody* const end = last();
    EmitFrame frame(*this);
    for (;;) {
      if (body->callable()) {
        frame.hold(body);
        static_cast<SlotBase<A...>*>(body)->invoke(args...);
        if (frame.gone) return;
      }
      if (body == end) return;
      body = next(body);
    }
  }

 private:
  struct Forward {
    SignalImpl* target;
    void operator()(A&... args) const { (*target)(args...); }
  };

  template <typename F>
  SignalConnection connectTracked(const Trackable* receiver, F&& handler) {
    live_ = true;
    auto* slot = new Slot<std::decay_t<F>, A...>(std::forward<F>(handler));
    try {
      TrackCollector tracked;
      tracked.add(receiver);
      TrackVisitor visitor(tracked);
      boost::visit_each(visitor, slot->handler_);
      slot->track(tracked.data(), tracked.size());
    } catch (...) {
      delete slot;
      throw;
    }
    append(slot);
    return SignalConnection(slot);
  }

  // Takes other's connections and emissions; forwardings into other now
  // reach this signal.
  void adopt(SignalImpl& other) {
    takeFrom(other);
    for (TrackLink* l = forwarders_.first(); l; l = l->next)
      static_cast<Slot<Forward, A...>*>(l->body)->handler_.target = this;
  }
};

}  // namespace ts_signal_detail

// A notification channel over the argument types A1..A7 (unused positions are
// void, so Signal<> and Signal<void> carry no argument). Handlers run in
// connection order; a handler whose connection has ended, even earlier in
// the same emission, is skipped. Connecting, disconnecting, emitting again or
// destroying the Signal from inside a handler is safe. Not thread-safe: a
// Signal, its connections and their receivers belong to one thread at a time.
template <typename A1 = void, typename A2 = void, typename A3 = void, typename A4 = void, typename A5 = void,
          typename A6 = void, typename A7 = void, typename Tag = ts_signal_detail::SignalArgUnused>
class Signal : public ts_signal_detail::SignalImpl<
                   typename ts_signal_detail::Signature<ts_signal_detail::Kept_<>, A1, A2, A3, A4, A5, A6, A7>::type> {
 public:
  using signature_type =
      typename ts_signal_detail::Signature<ts_signal_detail::Kept_<>, A1, A2, A3, A4, A5, A6, A7>::type;
  using signal_type = ts_signal_detail::SignalImpl<signature_type>;
  using connection = SignalConnection;

  Signal() = default;
  Signal(Signal&&) noexcept = default;
  Signal& operator=(Signal&&) noexcept = default;
  // Ends every connection.
  ~Signal() = default;

  signal_type& getSignal() {
    this->live_ = true;
    return *this;
  }

  // Every emission of this Signal emits the target with the same arguments,
  // until either Signal is destroyed.
  connection forwardTo(Signal& target) { return signal_type::forwardTo(target); }

  // True once the Signal has been connected, forwarded or emitted.
  bool isLive() const { return this->live_; }
};

// Holds one connection and ends it when replaced or destroyed. The held
// connection can be blocked (emissions skip its handler) and unblocked.
class ScopedConnection {
 public:
  ScopedConnection() = default;
  ScopedConnection(const SignalConnection& c) : connection_(c) {}
  ScopedConnection(const ScopedConnection&) = delete;
  ScopedConnection& operator=(const ScopedConnection&) = delete;
  ScopedConnection(ScopedConnection&& other) noexcept
      : connection_(std::move(other.connection_)), block_(std::move(other.block_)) {}
  ScopedConnection& operator=(ScopedConnection&& other) noexcept {
    if (this != &other) {
      disconnect();
      connection_ = std::move(other.connection_);
      block_ = std::move(other.block_);
    }
    return *this;
  }
  ScopedConnection& operator=(const SignalConnection& c) {
    disconnect();
    connection_ = c;
    return *this;
  }
  ~ScopedConnection() { disconnect(); }

  void disconnect() {
    block_ = ConnectionBlock();
    connection_.disconnect();
  }
  bool connected() const { return connection_.connected(); }
  // Blocking an already blocked connection leaves it blocked.
  void block() {
    if (!block_.blocking()) block_ = ConnectionBlock(connection_);
  }
  void unblock() { block_.unblock(); }
  bool blocked() const { return block_.blocking() && connection_.connected(); }
  const SignalConnection& get() const { return connection_; }
  // Hands the connection back without ending it.
  SignalConnection release() {
    block_ = ConnectionBlock();
    SignalConnection c = connection_;
    connection_ = SignalConnection();
    return c;
  }

 private:
  SignalConnection connection_;
  ConnectionBlock block_;
};
