#include "math/IPPFFT.h"

#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace IPP {

namespace {

// Makes the planners of both precisions safe to call from several threads.
void EnsureThreadSafePlanner() {
  static std::once_flag once;
  std::call_once(once, [] {
    fftwf_make_planner_thread_safe();
    fftw_make_planner_thread_safe();
  });
}

constexpr unsigned kPlanFlags = FFTW_ESTIMATE;

// The FFTW calls of one precision under common names.
template <typename T>
struct Fftw;

template <>
struct Fftw<float> {
  using Plan = fftwf_plan;
  using Cplx = fftwf_complex;
  static void* Malloc(size_t bytes) { return fftwf_malloc(bytes); }
  static void Free(void* p) { fftwf_free(p); }
  static int AlignmentOf(const void* p) { return fftwf_alignment_of(reinterpret_cast<float*>(const_cast<void*>(p))); }
  static bool Aligned(const void* p) { return AlignmentOf(p) == 0; }
  static void Destroy(Plan p) {
    if (p) fftwf_destroy_plan(p);
  }
  static Plan R2C(int n, float* in, float* out) {
    return fftwf_plan_dft_r2c_1d(n, in, reinterpret_cast<Cplx*>(out), kPlanFlags);
  }
  static Plan C2R(int n, float* in, float* out) {
    return fftwf_plan_dft_c2r_1d(n, reinterpret_cast<Cplx*>(in), out, kPlanFlags);
  }
  static Plan C2C(int n, float* in, float* out, int sign) {
    return fftwf_plan_dft_1d(n, reinterpret_cast<Cplx*>(in), reinterpret_cast<Cplx*>(out), sign, kPlanFlags);
  }
  static Plan Split(int n, float* ri, float* ii, float* ro, float* io) {
    fftwf_iodim dim{n, 1, 1};
    return fftwf_plan_guru_split_dft(1, &dim, 0, nullptr, ri, ii, ro, io, kPlanFlags);
  }
  static void ExecR2C(Plan p, const float* in, float* out) {
    fftwf_execute_dft_r2c(p, const_cast<float*>(in), reinterpret_cast<Cplx*>(out));
  }
  static void ExecC2R(Plan p, float* in, float* out) { fftwf_execute_dft_c2r(p, reinterpret_cast<Cplx*>(in), out); }
  static void ExecC2C(Plan p, const float* in, float* out) {
    fftwf_execute_dft(p, reinterpret_cast<Cplx*>(const_cast<float*>(in)), reinterpret_cast<Cplx*>(out));
  }
  static void ExecSplit(Plan p, const float* ri, const float* ii, float* ro, float* io) {
    fftwf_execute_split_dft(p, const_cast<float*>(ri), const_cast<float*>(ii), ro, io);
  }
};

template <>
struct Fftw<double> {
  using Plan = fftw_plan;
  using Cplx = fftw_complex;
  static void* Malloc(size_t bytes) { return fftw_malloc(bytes); }
  static void Free(void* p) { fftw_free(p); }
  static int AlignmentOf(const void* p) { return fftw_alignment_of(reinterpret_cast<double*>(const_cast<void*>(p))); }
  static bool Aligned(const void* p) { return AlignmentOf(p) == 0; }
  static void Destroy(Plan p) {
    if (p) fftw_destroy_plan(p);
  }
  static Plan R2C(int n, double* in, double* out) {
    return fftw_plan_dft_r2c_1d(n, in, reinterpret_cast<Cplx*>(out), kPlanFlags);
  }
  static Plan C2R(int n, double* in, double* out) {
    return fftw_plan_dft_c2r_1d(n, reinterpret_cast<Cplx*>(in), out, kPlanFlags);
  }
  static Plan C2C(int n, double* in, double* out, int sign) {
    return fftw_plan_dft_1d(n, reinterpret_cast<Cplx*>(in), reinterpret_cast<Cplx*>(out), sign, kPlanFlags);
  }
  static Plan Split(int n, double* ri, double* ii, double* ro, double* io) {
    fftw_iodim dim{n, 1, 1};
    return fftw_plan_guru_split_dft(1, &dim, 0, nullptr, ri, ii, ro, io, kPlanFlags);
  }
  static void ExecR2C(Plan p, const double* in, double* out) {
    fftw_execute_dft_r2c(p, const_cast<double*>(in), reinterpret_cast<Cplx*>(out));
  }
  static void ExecC2R(Plan p, double* in, double* out) { fftw_execute_dft_c2r(p, reinterpret_cast<Cplx*>(in), out); }
  static void ExecC2C(Plan p, const double* in, double* out) {
    fftw_execute_dft(p, reinterpret_cast<Cplx*>(const_cast<double*>(in)), reinterpret_cast<Cplx*>(out));
  }
  static void ExecSplit(Plan p, const double* ri, const double* ii, double* ro, double* io) {
    fftw_execute_split_dft(p, const_cast<double*>(ri), const_cast<double*>(ii), ro, io);
  }
};

// True when [a, a + na) and [b, b + nb) share an element.
template <typename T>
bool Overlap(const T* a, size_t na, const T* b, size_t nb) {
  const uintptr_t a0 = reinterpret_cast<uintptr_t>(a), b0 = reinterpret_cast<uintptr_t>(b);
  return a0 < b0 + nb * sizeof(T) && b0 < a0 + na * sizeof(T);
}

// Aligned scratch arrays of one state.
template <typename T>
struct AlignedArray {
  T* p = nullptr;
  explicit AlignedArray(size_t n) : p(static_cast<T*>(Fftw<T>::Malloc(n * sizeof(T)))) {
    if (!p) throw std::bad_alloc();
    std::memset(p, 0, n * sizeof(T));
  }
  ~AlignedArray() { Fftw<T>::Free(p); }
  AlignedArray(const AlignedArray&) = delete;
  AlignedArray& operator=(const AlignedArray&) = delete;
};

// Separate arrays; an exactly shared array goes to ScaleInPlace, which
// vectorises without an overlap check.
template <typename T>
void Scale(size_t n, const T* __restrict src, T* __restrict dst, T factor) {
  for (size_t i = 0; i < n; ++i) dst[i] = src[i] * factor;
}
template <typename T>
void ScaleInPlace(size_t n, T* v, T factor) {
#pragma GCC unroll 4
  for (size_t i = 0; i < n; ++i) v[i] *= factor;
}

// Every plan is out of place: FFTW executes some in-place plans (c2r from
// 128 points, c2c and split from 32 or 64) through buffers it allocates on
// each execute, while its out-of-place plans run in the caller's arrays. A
// transform in place, or on arrays whose alignment differs from the planning
// arrays', goes through the state's own arrays instead.

// Real transform of N points. The inverse copies its source first, since c2r
// destroys its input (and the source is const).
template <typename T>
struct RealFFT {
  using F = Fftw<T>;
  uint32_t order;
  uint32_t length;
  AlignedArray<T> work;   // N + 2
  AlignedArray<T> work2;  // N + 2
  typename F::Plan fwd = nullptr;  // work -> work2
  typename F::Plan inv = nullptr;  // work -> work2

  RealFFT(uint32_t ord, uint32_t n) : order(ord), length(n), work(n + 2), work2(n + 2) {
    fwd = F::R2C(int(n), work.p, work2.p);
    inv = F::C2R(int(n), work.p, work2.p);
  }
  ~RealFFT() {
    F::Destroy(fwd);
    F::Destroy(inv);
  }
  bool Valid() const { return fwd && inv; }

  void Forward(const T* src, T* dst) {
    const size_t n = length;
    if (F::Aligned(src) && F::Aligned(dst) && !Overlap(src, n, dst, n + 2)) {
      F::ExecR2C(fwd, src, dst);
    } else {
      if (F::Aligned(src)) {
        F::ExecR2C(fwd, src, work2.p);
      } else {
        std::memcpy(work.p, src, n * sizeof(T));
        F::ExecR2C(fwd, work.p, work2.p);
      }
      std::memcpy(dst, work2.p, (n + 2) * sizeof(T));
    }
    dst[1] = T(0);
    dst[n + 1] = T(0);
  }

  void Inverse(const T* src, T* dst) {
    const size_t n = length;
    std::memcpy(work.p, src, (n + 2) * sizeof(T));
    work.p[1] = T(0);
    work.p[n + 1] = T(0);
    if (F::Aligned(dst)) {
      F::ExecC2R(inv, work.p, dst);
      ScaleInPlace(n, dst, T(1) / T(n));
    } else {
      F::ExecC2R(inv, work.p, work2.p);
      Scale(n, work2.p, dst, T(1) / T(n));
    }
  }
};

// Complex transform of N interleaved pairs.
template <typename T>
struct InterleavedFFT {
  using F = Fftw<T>;
  uint32_t order;
  uint32_t length;
  AlignedArray<T> work;   // 2N
  AlignedArray<T> work2;  // 2N
  typename F::Plan fwd = nullptr, inv = nullptr;  // work -> work2

  InterleavedFFT(uint32_t ord, uint32_t n) : order(ord), length(n), work(2 * size_t(n)), work2(2 * size_t(n)) {
    fwd = F::C2C(int(n), work.p, work2.p, FFTW_FORWARD);
    inv = F::C2C(int(n), work.p, work2.p, FFTW_BACKWARD);
  }
  ~InterleavedFFT() {
    F::Destroy(fwd);
    F::Destroy(inv);
  }
  bool Valid() const { return fwd && inv; }

  void Run(const T* src, T* dst, bool inverse) {
    const size_t m = 2 * size_t(length);
    typename F::Plan plan = inverse ? inv : fwd;
    const T scale = T(1) / T(length);
    if (F::Aligned(src) && F::Aligned(dst) && !Overlap(src, m, dst, m)) {
      F::ExecC2C(plan, src, dst);
      if (inverse) ScaleInPlace(m, dst, scale);
      return;
    }
    if (F::Aligned(src)) {
      F::ExecC2C(plan, src, work2.p);
    } else {
      std::memcpy(work.p, src, m * sizeof(T));
      F::ExecC2C(plan, work.p, work2.p);
    }
    if (inverse)
      Scale(m, work2.p, dst, scale);
    else
      std::memcpy(dst, work2.p, m * sizeof(T));
  }
};

// Complex transform of N points in split arrays; the inverse runs the
// forward transform with real and imaginary parts exchanged. A plan executes
// new arrays only when their alignments and the distance between their real
// and imaginary parts are those it was made with; the planning arrays are laid
// out as one block [re | im] per side, the common layout of callers, and
// other layouts go through the planning arrays.
template <typename T>
struct SplitFFT {
  using F = Fftw<T>;
  struct Plan {
    typename F::Plan p = nullptr;
    const T* ri;
    const T* ii;
    const T* ro;
    const T* io;
  };
  uint32_t order;
  uint32_t length;
  AlignedArray<T> a, b;  // 2N each
  Plan fwd, inv;         // a -> b

  SplitFFT(uint32_t ord, uint32_t n) : order(ord), length(n), a(2 * size_t(n)), b(2 * size_t(n)) {
    T* reA = a.p;
    T* imA = a.p + n;
    T* reB = b.p;
    T* imB = b.p + n;
    fwd = Make(reA, imA, reB, imB);
    inv = Make(imA, reA, imB, reB);
  }
  ~SplitFFT() {
    F::Destroy(fwd.p);
    F::Destroy(inv.p);
  }
  Plan Make(T* ri, T* ii, T* ro, T* io) {
    Plan plan;
    plan.p = F::Split(int(length), ri, ii, ro, io);
    plan.ri = ri;
    plan.ii = ii;
    plan.ro = ro;
    plan.io = io;
    return plan;
  }
  bool Valid() const { return fwd.p && inv.p; }

  static intptr_t Distance(const T* x, const T* y) { return intptr_t(y) - intptr_t(x); }
  static bool SameAlignment(const T* x, const T* y) { return F::AlignmentOf(x) == F::AlignmentOf(y); }
  static bool FitsInput(const Plan& plan, const T* ri, const T* ii) {
    return Distance(ri, ii) == Distance(plan.ri, plan.ii) && SameAlignment(ri, plan.ri) && SameAlignment(ii, plan.ii);
  }
  static bool Fits(const Plan& plan, const T* ri, const T* ii, const T* ro, const T* io) {
    return FitsInput(plan, ri, ii) && Distance(ro, io) == Distance(plan.ro, plan.io) && SameAlignment(ro, plan.ro) &&
           SameAlignment(io, plan.io);
  }

  void Run(const T* sr, const T* si, T* dr, T* di, bool inverse) {
    const size_t n = length;
    const T s = T(1) / T(n);
    // In the exchanged view of the inverse, real and imaginary swap places.
    const T* ri = inverse ? si : sr;
    const T* ii = inverse ? sr : si;
    T* ro = inverse ? di : dr;
    T* io = inverse ? dr : di;
    const bool separate = !Overlap(ri, n, ro, n) && !Overlap(ri, n, io, n) && !Overlap(ii, n, ro, n) &&
                          !Overlap(ii, n, io, n) && !Overlap(ro, n, io, n);
    const Plan& plan = inverse ? inv : fwd;
    if (separate && Fits(plan, ri, ii, ro, io)) {
      F::ExecSplit(plan.p, ri, ii, ro, io);
      if (inverse) {
        ScaleInPlace(n, dr, s);
        ScaleInPlace(n, di, s);
      }
      return;
    }
    // The result goes to the planning array b first; the source is read
    // where it is when its layout is the plan's, else from a copy in a.
    if (!FitsInput(plan, ri, ii)) {
      std::memcpy(a.p, sr, n * sizeof(T));
      std::memcpy(a.p + n, si, n * sizeof(T));
      ri = inverse ? a.p + n : a.p;
      ii = inverse ? a.p : a.p + n;
    }
    T* re = b.p;      // real part of the result, also in the exchanged view
    T* im = b.p + n;  // of the inverse
    if (inverse)
      F::ExecSplit(plan.p, ri, ii, im, re);
    else
      F::ExecSplit(plan.p, ri, ii, re, im);
    if (inverse) {
      Scale(n, re, dr, s);
      Scale(n, im, di, s);
    } else {
      std::memcpy(dr, re, n * sizeof(T));
      std::memcpy(di, im, n * sizeof(T));
    }
  }
};

void ZeroSize(int32_t* size) {
  if (size) *size = 0;
}

}  // namespace

// The public state types are the implementations above.
struct FFTState_Float : RealFFT<float> {
  using RealFFT<float>::RealFFT;
};
struct FFTState_Double : RealFFT<double> {
  using RealFFT<double>::RealFFT;
};
struct FFTState_Complex_Float_Interleaved : InterleavedFFT<float> {
  using InterleavedFFT<float>::InterleavedFFT;
};
struct FFTState_Complex_Double_Interleaved : InterleavedFFT<double> {
  using InterleavedFFT<double>::InterleavedFFT;
};
struct FFTState_Complex_Float_Deinterleaved : SplitFFT<float> {
  using SplitFFT<float>::SplitFFT;
};
struct FFTState_Complex_Double_Deinterleaved : SplitFFT<double> {
  using SplitFFT<double>::SplitFFT;
};

namespace {
template <typename State>
void Init(State** out, uint32_t order) {
  if (!out || order == 0 || order > 31) return;
  EnsureThreadSafePlanner();
  auto state = std::make_unique<State>(order, 1u << order);
  if (!state->Valid()) return;
  *out = state.release();
}
}  // namespace

void FFTInitAlloc_R_32f(FFTState_Float** out, uint32_t order) { Init(out, order); }
void FFTGetBufSize_R_32f(const FFTState_Float*, int32_t* size) { ZeroSize(size); }
void FFTFwd_RToCCS_32f(const float* src, float* dst, FFTState_Float* state, uint8_t*) { state->Forward(src, dst); }
void FFTInv_CCSToR_32f(const float* src, float* dst, FFTState_Float* state, uint8_t*) { state->Inverse(src, dst); }
void FFTFree_R_32f(FFTState_Float* state) { delete state; }

void FFTInitAlloc_R_64f(FFTState_Double** out, uint32_t order) { Init(out, order); }
void FFTGetBufSize_R_64f(const FFTState_Double*, int32_t* size) { ZeroSize(size); }
void FFTFwd_RToCCS_64f(const double* src, double* dst, FFTState_Double* state, uint8_t*) { state->Forward(src, dst); }
void FFTInv_CCSToR_64f(const double* src, double* dst, FFTState_Double* state, uint8_t*) { state->Inverse(src, dst); }
void FFTFree_R_64f(FFTState_Double* state) { delete state; }

void FFTInitAlloc_C_32fc(FFTState_Complex_Float_Interleaved** out, uint32_t order) { Init(out, order); }
void FFTGetBufSize_C_32fc(const FFTState_Complex_Float_Interleaved*, int32_t* size) { ZeroSize(size); }
void FFTFwd_CToC_32fc(const Complex_Float* src, Complex_Float* dst, FFTState_Complex_Float_Interleaved* state,
                      uint8_t*) {
  state->Run(reinterpret_cast<const float*>(src), reinterpret_cast<float*>(dst), false);
}
void FFTInv_CToC_32fc(const Complex_Float* src, Complex_Float* dst, FFTState_Complex_Float_Interleaved* state,
                      uint8_t*) {
  state->Run(reinterpret_cast<const float*>(src), reinterpret_cast<float*>(dst), true);
}
void FFTFree_C_32fc(FFTState_Complex_Float_Interleaved* state) { delete state; }

void FFTInitAlloc_C_32f(FFTState_Complex_Float_Deinterleaved** out, uint32_t order) { Init(out, order); }
void FFTGetBufSize_C_32f(const FFTState_Complex_Float_Deinterleaved*, int32_t* size) { ZeroSize(size); }
void FFTFwd_CToC_32f(const float* sr, const float* si, float* dr, float* di, FFTState_Complex_Float_Deinterleaved* state,
                     uint8_t*) {
  state->Run(sr, si, dr, di, false);
}
void FFTInv_CToC_32f(const float* sr, const float* si, float* dr, float* di, FFTState_Complex_Float_Deinterleaved* state,
                     uint8_t*) {
  state->Run(sr, si, dr, di, true);
}
void FFTFree_C_32f(FFTState_Complex_Float_Deinterleaved* state) { delete state; }

void FFTInitAlloc_C_64fc(FFTState_Complex_Double_Interleaved** out, uint32_t order) { Init(out, order); }
void FFTGetBufSize_C_64fc(const FFTState_Complex_Double_Interleaved*, int32_t* size) { ZeroSize(size); }
void FFTFwd_CToC_64fc(const Complex_Double* src, Complex_Double* dst, FFTState_Complex_Double_Interleaved* state,
                      uint8_t*) {
  state->Run(reinterpret_cast<const double*>(src), reinterpret_cast<double*>(dst), false);
}
void FFTInv_CToC_64fc(const Complex_Double* src, Complex_Double* dst, FFTState_Complex_Double_Interleaved* state,
                      uint8_t*) {
  state->Run(reinterpret_cast<const double*>(src), reinterpret_cast<double*>(dst), true);
}
void FFTFree_C_64fc(FFTState_Complex_Double_Interleaved* state) { delete state; }

void FFTInitAlloc_C_64f(FFTState_Complex_Double_Deinterleaved** out, uint32_t order) { Init(out, order); }
void FFTGetBufSize_C_64f(const FFTState_Complex_Double_Deinterleaved*, int32_t* size) { ZeroSize(size); }
void FFTFwd_CToC_64f(const double* sr, const double* si, double* dr, double* di,
                     FFTState_Complex_Double_Deinterleaved* state, uint8_t*) {
  state->Run(sr, si, dr, di, false);
}
void FFTInv_CToC_64f(const double* sr, const double* si, double* dr, double* di,
                     FFTState_Complex_Double_Deinterleaved* state, uint8_t*) {
  state->Run(sr, si, dr, di, true);
}
void FFTFree_C_64f(FFTState_Complex_Double_Deinterleaved* state) { delete state; }

uint32_t FFTGetOrder(const FFTState_Float* s) { return s ? s->order : 0; }
uint32_t FFTGetOrder(const FFTState_Double* s) { return s ? s->order : 0; }
uint32_t FFTGetOrder(const FFTState_Complex_Float_Interleaved* s) { return s ? s->order : 0; }
uint32_t FFTGetOrder(const FFTState_Complex_Float_Deinterleaved* s) { return s ? s->order : 0; }
uint32_t FFTGetOrder(const FFTState_Complex_Double_Interleaved* s) { return s ? s->order : 0; }
uint32_t FFTGetOrder(const FFTState_Complex_Double_Deinterleaved* s) { return s ? s->order : 0; }

// MDCT through one forward complex transform of N/4 points.
struct MDCTState_Float {
  using Transform = FFTImpl<FFTState_Complex_Float_Interleaved, Complex_Float>;
  int32_t length;
  Transform fft;
  std::unique_ptr<float[]> work;       // N
  std::unique_ptr<float[]> cosTable;   // N/4 twiddles
  std::unique_ptr<float[]> sinTable;   // N/4
  std::unique_ptr<Complex_Float[]> in;   // N/4
  std::unique_ptr<Complex_Float[]> out;  // N/4

  explicit MDCTState_Float(int32_t n)
      : length(n),
        fft(uint32_t(n / 4 < 2 ? 2 : n / 4)),
        work(new float[size_t(n)]()),
        cosTable(new float[size_t(n / 4)]),
        sinTable(new float[size_t(n / 4)]),
        in(new Complex_Float[size_t(n / 4)]()),
        out(new Complex_Float[size_t(n / 4)]()) {
    for (int32_t i = 0; i < n / 4; ++i) {
      const float frac = float(i) + 0.125f;
      const float theta = static_cast<float>(2.0 * M_PI * double(frac) / double(n));
      cosTable[size_t(i)] = std::cos(theta);
      sinTable[size_t(i)] = std::sin(theta);
    }
  }
};

namespace {

void MDCTInit(MDCTState_Float** out, int32_t length) {
  if (!out || length < 8 || (length & (length - 1)) != 0) return;
  auto state = std::make_unique<MDCTState_Float>(length);
  if (!state->fft.state) return;
  *out = state.release();
}

}  // namespace

void MDCTFwdInitAlloc_32f(MDCTState_Float** out, int32_t length) { MDCTInit(out, length); }
void MDCTInvInitAlloc_32f(MDCTState_Float** out, int32_t length) { MDCTInit(out, length); }
void MDCTFwdGetBufSize_32f(const MDCTState_Float*, int32_t* size) {
  if (size) *size = 1;
}
void MDCTInvGetBufSize_32f(const MDCTState_Float*, int32_t* size) {
  if (size) *size = 1;
}

void MDCTFwd_32f(float* x, MDCTState_Float* s) {
  const int32_t N = s->length, q = N / 4;
  float* r = s->work.get();
  for (int32_t i = 0; i < q; ++i) r[i] = -x[3 * q + i];
  for (int32_t i = q; i < N; ++i) r[i] = x[i - q];
  Complex_Float* z = s->in.get();
  for (int32_t i = 0; i < q; ++i) {
    const float a = (r[2 * i] - r[N - 1 - 2 * i]) * 0.5f;
    const float b = (r[N / 2 + 2 * i] - r[N / 2 - 1 - 2 * i]) * -0.5f;
    const float c = s->cosTable[size_t(i)], sn = s->sinTable[size_t(i)];
    z[i].re = b * sn + a * c;
    z[i].im = b * c - a * sn;
  }
  Complex_Float* Z = s->out.get();
  s->fft.Forward(static_cast<const Complex_Float*>(z), Z);
  const float scale = static_cast<float>(2.0 / std::sqrt(double(N)));
  for (int32_t j = 0; j < q; ++j) {
    const float c = s->cosTable[size_t(j)], sn = s->sinTable[size_t(j)];
    const float re = (Z[j].im * sn + Z[j].re * c) * scale;
    const float im = (Z[j].im * c - Z[j].re * sn) * scale;
    x[2 * j] = re;
    x[N / 2 - 1 - 2 * j] = -im;
  }
}

void MDCTInv_32f(float* x, MDCTState_Float* s) {
  const int32_t N = s->length, q = N / 4;
  Complex_Float* z = s->in.get();
  for (int32_t i = 0; i < q; ++i) {
    const float a = x[2 * i] * 0.5f;
    const float b = x[N / 2 - 1 - 2 * i] * 0.5f;
    const float c = s->cosTable[size_t(i)], sn = s->sinTable[size_t(i)];
    z[i].re = b * sn + a * c;
    z[i].im = b * c - a * sn;
  }
  Complex_Float* Z = s->out.get();
  s->fft.Forward(static_cast<const Complex_Float*>(z), Z);
  float* r = s->work.get();
  const float scale = static_cast<float>(8.0 / std::sqrt(double(N)));
  for (int32_t j = 0; j < q; ++j) {
    const float c = s->cosTable[size_t(j)], sn = s->sinTable[size_t(j)];
    r[2 * j] = (Z[j].im * sn + Z[j].re * c) * scale;
    r[N / 2 + 2 * j] = (Z[j].im * c - Z[j].re * sn) * scale;
  }
  for (int32_t m = 0; m < N / 2; ++m) r[2 * m + 1] = -r[N - 2 - 2 * m];
  for (int32_t i = 0; i < 3 * q; ++i) x[i] = r[q + i];
  for (int32_t i = 3 * q; i < N; ++i) x[i] = -r[i - 3 * q];
}

void MDCTFwdFree_32f(MDCTState_Float* state) { delete state; }
void MDCTInvFree_32f(MDCTState_Float* state) { delete state; }

}  // namespace IPP
