#include "dsp/blocks/Enveloper.h"

#include <cmath>
#include <cstring>

namespace DSP {

namespace {
struct alignas(16) Lanes {
  float v[4];
};

struct Stage {
  Lanes c, y1, y2, x1, x2;
};

const float kPathA[4] = {0.479400903f, 0.876218498f, 0.976597548f, 0.997499228f};
const float kPathB[4] = {0.161758497f, 0.733028889f, 0.945349634f, 0.990599155f};
}  // namespace

struct alignas(16) Enveloper::Impl {
  Stage stage[4];
  float prev;

  Impl() {
    std::memset(this, 0, sizeof *this);
    for (int s = 0; s < 4; ++s) {
      stage[s].c.v[0] = kPathA[s];
      stage[s].c.v[2] = kPathB[s];
    }
  }
  void CopyState(const Impl& o) {
    for (int s = 0; s < 4; ++s) {
      stage[s].y1 = o.stage[s].y1;
      stage[s].y2 = o.stage[s].y2;
      stage[s].x1 = o.stage[s].x1;
      stage[s].x2 = o.stage[s].x2;
    }
    prev = o.prev;
  }
};

Enveloper::Enveloper() : impl_(std::make_shared<Impl>()) {}

Enveloper::Enveloper(const Enveloper& other) : impl_(std::make_shared<Impl>(*other.impl_)) {}

Enveloper& Enveloper::operator=(const Enveloper& other) {
  if (this == &other || impl_ == other.impl_) return *this;
  if (!impl_) impl_ = std::make_shared<Impl>();
  impl_->CopyState(*other.impl_);
  return *this;
}

void Enveloper::Reset() {
  for (Stage& s : impl_->stage) {
    s.y1 = s.y2 = s.x1 = s.x2 = Lanes{};
  }
  impl_->prev = 0;
}

float Enveloper::Process(float x) {
  Impl& m = *impl_;
  Lanes v{{m.prev, 0, x, 0}};
  for (int s = 3; s >= 0; --s) {
    Stage& st = m.stage[s];
    Lanes y;
    for (int l = 0; l < 4; ++l) y.v[l] = st.c.v[l] * (v.v[l] + st.y2.v[l]) - st.x2.v[l];
    st.y2 = st.y1;
    st.y1 = y;
    st.x2 = st.x1;
    st.x1 = v;
    v = y;
  }
  m.prev = x;
  return std::sqrt(v.v[0] * v.v[0] + v.v[2] * v.v[2]);
}

void Enveloper::ProcessBlock(unsigned count, const float* in, float* out) {
  for (unsigned i = 0; i < count; ++i) out[i] = Process(in[i]);
}

EnveloperGroup::EnveloperGroup(unsigned channels)
    : N_(channels), invN_(1.0f / static_cast<float>(channels)), envelopers_(channels) {}

float EnveloperGroup::ProcessFrame(const float* frame) {
  float sum = 0;
  for (unsigned c = 0; c < N_; ++c) {
    const float e = envelopers_[c].Process(frame[c]);
    sum += e * e;
  }
  return std::sqrt(invN_ * sum);
}

void EnveloperGroup::Process(unsigned frames, float** in, float* out) {
  for (unsigned i = 0; i < frames; ++i) {
    float sum = 0;
    for (unsigned c = 0; c < N_; ++c) {
      const float e = envelopers_[c].Process(in[c][i]);
      sum += e * e;
    }
    out[i] = std::sqrt(invN_ * sum);
  }
}

void EnveloperGroup::Reset() {
  for (Enveloper& e : envelopers_) e.Reset();
}

}  // namespace DSP
