#include "TsBase/Util/SignalCore.h"

namespace ts_signal_detail {

// --- TrackList ----------------------------------------------------------------

void TrackList::add(TrackLink& link) {
  link.list = this;
  link.prev = nullptr;
  link.next = first_;
  if (first_) first_->prev = &link;
  first_ = &link;
}

void TrackList::remove(TrackLink& link) {
  if (!link.list) return;
  if (link.prev)
    link.prev->next = link.next;
  else
    link.list->first_ = link.next;
  if (link.next) link.next->prev = link.prev;
  link.list = nullptr;
  link.prev = link.next = nullptr;
}

void TrackList::endAll() {
  while (first_) first_->body->disconnect();
}

void TrackList::takeFrom(TrackList& other) {
  first_ = other.first_;
  other.first_ = nullptr;
  for (TrackLink* l = first_; l; l = l->next) l->list = this;
}

// --- ConnectionBody -----------------------------------------------------------

ConnectionBody::~ConnectionBody() {
  untrack();
  delete[] moreLinks_;
}

void ConnectionBody::track(const TrackList* const* lists, std::size_t n) {
  if (n > kInlineLinks) moreLinks_ = new TrackLink[n - kInlineLinks];
  linkCount_ = n;
  for (std::size_t i = 0; i < n; ++i) {
    TrackLink& link = i < kInlineLinks ? links_[i] : moreLinks_[i - kInlineLinks];
    link.body = this;
    // The list belongs to an object that only lets its connections be added
    // and ended, which is no change of that object's value.
    const_cast<TrackList*>(lists[i])->add(link);
  }
}

void ConnectionBody::untrack() {
  for (std::size_t i = 0; i < linkCount_; ++i)
    TrackList::remove(i < kInlineLinks ? links_[i] : moreLinks_[i - kInlineLinks]);
}

void ConnectionBody::disconnect() {
  if (!connected_) return;
  connected_ = false;
  untrack();
  if (owner_) owner_->ended(this);  // may free this body
}

// --- EmitFrame ----------------------------------------------------------------

EmitFrame::EmitFrame(SignalCore& s) : signal(&s), outer(s.frames_) { s.frames_ = this; }

EmitFrame::~EmitFrame() {
  if (!gone) {
    signal->frames_ = outer;
    if (!outer && signal->dirty_) signal->sweep();
  }
  if (held) held->release();
}

// --- SignalCore ---------------------------------------------------------------

std::size_t SignalCore::num_slots() const {
  std::size_t n = 0;
  for (const ConnectionBody* b = head_; b; b = b->next_) n += b->connected_ ? 1 : 0;
  return n;
}

bool SignalCore::empty() const {
  for (const ConnectionBody* b = head_; b; b = b->next_)
    if (b->connected_) return false;
  return true;
}

void SignalCore::append(ConnectionBody* body) {
  body->addRef();
  body->owner_ = this;
  body->prev_ = tail_;
  body->next_ = nullptr;
  if (tail_)
    tail_->next_ = body;
  else
    head_ = body;
  tail_ = body;
}

void SignalCore::unlink(ConnectionBody* body) {
  if (body->prev_)
    body->prev_->next_ = body->next_;
  else
    head_ = body->next_;
  if (body->next_)
    body->next_->prev_ = body->prev_;
  else
    tail_ = body->prev_;
  body->prev_ = body->next_ = nullptr;
  body->owner_ = nullptr;
}

void SignalCore::ended(ConnectionBody* body) {
  if (frames_) {
    // A running emission may still walk past it: it leaves when they end.
    dirty_ = true;
    return;
  }
  unlink(body);
  body->release();
}

void SignalCore::sweep() {
  dirty_ = false;
  // Unlinked first and freed after: freeing runs handlers' destructors,
  // which may use this signal and must find its list whole.
  ConnectionBody* dead = nullptr;
  for (ConnectionBody* b = head_; b;) {
    ConnectionBody* following = b->next_;
    if (!b->connected_) {
      unlink(b);
      b->next_ = dead;
      dead = b;
    }
    b = following;
  }
  while (dead) {
    ConnectionBody* following = dead->next_;
    dead->next_ = nullptr;
    dead->release();
    dead = following;
  }
}

void SignalCore::endAll() {
  for (EmitFrame* f = frames_; f; f = f->outer) f->gone = true;
  frames_ = nullptr;
  dirty_ = false;
  forwarders_.endAll();
  ConnectionBody* b = head_;
  head_ = tail_ = nullptr;
  // Every connection is ended before any is freed (see sweep).
  for (ConnectionBody* c = b; c; c = c->next_) {
    c->connected_ = false;
    c->untrack();
    c->owner_ = nullptr;
  }
  while (b) {
    ConnectionBody* following = b->next_;
    b->prev_ = b->next_ = nullptr;
    b->release();
    b = following;
  }
}

void SignalCore::takeFrom(SignalCore& other) {
  head_ = other.head_;
  tail_ = other.tail_;
  frames_ = other.frames_;
  dirty_ = other.dirty_;
  live_ = other.live_;
  other.head_ = other.tail_ = nullptr;
  other.frames_ = nullptr;
  other.dirty_ = false;
  other.live_ = false;
  for (ConnectionBody* b = head_; b; b = b->next_) b->owner_ = this;
  for (EmitFrame* f = frames_; f; f = f->outer) f->signal = this;
  forwarders_.takeFrom(other.forwarders_);
}

}  // namespace ts_signal_detail
