#pragma once

#include <memory>
#include <utility>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/shared_connection_block.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/visit_each.hpp>

#include "TsBase/Util/Trackable.h"

// Handle of one connection. Copies name the same connection; dropping a handle
// leaves the connection alone; disconnect() on any copy ends it.
using SignalConnection = boost::signals2::connection;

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

// A handler bound together with the receiver that tracks it.
template <typename F>
struct ReceiverCall {
  const Trackable* receiver;
  F handler;
  template <typename... A>
  void operator()(A&&... args) {
    handler(std::forward<A>(args)...);
  }
};

// Lets the signal library find the receiver (and whatever the handler binds).
template <typename Visitor, typename F>
void visit_each(Visitor& visitor, const ReceiverCall<F>& call, int) {
  visitor(call.receiver);
  boost::visit_each(visitor, call.handler);
}

}  // namespace ts_signal_detail

// A notification channel over the argument types A1..A7 (unused positions are
// void, so Signal<> and Signal<void> carry no argument). The underlying signal
// is made on first use. Handlers run in connection order; a handler whose
// connection has ended, even earlier in the same emission, is skipped. Not
// thread-safe: a Signal, its connections and their receivers belong to one
// thread at a time.
template <typename A1 = void, typename A2 = void, typename A3 = void, typename A4 = void, typename A5 = void,
          typename A6 = void, typename A7 = void, typename Tag = ts_signal_detail::SignalArgUnused>
class Signal {
 public:
  using signature_type =
      typename ts_signal_detail::Signature<ts_signal_detail::Kept_<>, A1, A2, A3, A4, A5, A6, A7>::type;
  using signal_type = boost::signals2::signal<signature_type>;
  using connection = SignalConnection;

  Signal() = default;
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  Signal(Signal&& other) noexcept : signal_(std::move(other.signal_)) {}
  Signal& operator=(Signal&& other) noexcept {
    signal_ = std::move(other.signal_);
    return *this;
  }
  // Ends every connection.
  ~Signal() = default;

  signal_type& getSignal() {
    if (!signal_) signal_ = std::make_unique<signal_type>();
    return *signal_;
  }

  // Connects any callable matching the arguments; every Trackable that a
  // boost::bind expression binds, by pointer or reference, is tracked.
  template <typename F>
  connection connect(F handler) {
    return getSignal().connect(std::move(handler));
  }

  // For handlers that cannot be inspected (lambdas, boost::function values):
  // the connection is tracked by the receiver.
  template <typename F>
  connection connect(const Trackable* receiver, F handler) {
    return getSignal().connect(ts_signal_detail::ReceiverCall<F>{receiver, std::move(handler)});
  }

  // Every emission of this Signal emits the target with the same arguments,
  // until either Signal is destroyed.
  connection forwardTo(Signal& target) { return getSignal().connect(target.getSignal()); }

  template <typename... Args>
  void operator()(Args&&... args) {
    getSignal()(std::forward<Args>(args)...);
  }

  // True once the underlying signal has been made.
  bool isLive() const { return signal_ != nullptr; }

 private:
  std::unique_ptr<signal_type> signal_;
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
    block_.reset();
    connection_.disconnect();
  }
  bool connected() const { return connection_.connected(); }
  // Blocking an already blocked connection leaves it blocked.
  void block() {
    if (!block_) block_ = std::make_unique<boost::signals2::shared_connection_block>(connection_, true);
  }
  void unblock() { block_.reset(); }
  bool blocked() const { return block_ != nullptr && connection_.connected(); }
  const SignalConnection& get() const { return connection_; }
  // Hands the connection back without ending it.
  SignalConnection release() {
    block_.reset();
    SignalConnection c = connection_;
    connection_ = SignalConnection();
    return c;
  }

 private:
  SignalConnection connection_;
  std::unique_ptr<boost::signals2::shared_connection_block> block_;
};
