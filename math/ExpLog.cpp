#include "math/ExpLog.h"

namespace ExpLog {

// 2^(j / 64), rounded to nearest.
const double kExp2Table[64] = {
    0x1.0000000000000p+0, 0x1.02c9a3e778061p+0, 0x1.059b0d3158574p+0, 0x1.0874518759bc8p+0,
    0x1.0b5586cf9890fp+0, 0x1.0e3ec32d3d1a2p+0, 0x1.11301d0125b51p+0, 0x1.1429aaea92de0p+0,
    0x1.172b83c7d517bp+0, 0x1.1a35beb6fcb75p+0, 0x1.1d4873168b9aap+0, 0x1.2063b88628cd6p+0,
    0x1.2387a6e756238p+0, 0x1.26b4565e27cddp+0, 0x1.29e9df51fdee1p+0, 0x1.2d285a6e4030bp+0,
    0x1.306fe0a31b715p+0, 0x1.33c08b26416ffp+0, 0x1.371a7373aa9cbp+0, 0x1.3a7db34e59ff7p+0,
    0x1.3dea64c123422p+0, 0x1.4160a21f72e2ap+0, 0x1.44e086061892dp+0, 0x1.486a2b5c13cd0p+0,
    0x1.4bfdad5362a27p+0, 0x1.4f9b2769d2ca7p+0, 0x1.5342b569d4f82p+0, 0x1.56f4736b527dap+0,
    0x1.5ab07dd485429p+0, 0x1.5e76f15ad2148p+0, 0x1.6247eb03a5585p+0, 0x1.6623882552225p+0,
    0x1.6a09e667f3bcdp+0, 0x1.6dfb23c651a2fp+0, 0x1.71f75e8ec5f74p+0, 0x1.75feb564267c9p+0,
    0x1.7a11473eb0187p+0, 0x1.7e2f336cf4e62p+0, 0x1.82589994cce13p+0, 0x1.868d99b4492edp+0,
    0x1.8ace5422aa0dbp+0, 0x1.8f1ae99157736p+0, 0x1.93737b0cdc5e5p+0, 0x1.97d829fde4e50p+0,
    0x1.9c49182a3f090p+0, 0x1.a0c667b5de565p+0, 0x1.a5503b23e255dp+0, 0x1.a9e6b5579fdbfp+0,
    0x1.ae89f995ad3adp+0, 0x1.b33a2b84f15fbp+0, 0x1.b7f76f2fb5e47p+0, 0x1.bcc1e904bc1d2p+0,
    0x1.c199bdd85529cp+0, 0x1.c67f12e57d14bp+0, 0x1.cb720dcef9069p+0, 0x1.d072d4a07897cp+0,
    0x1.d5818dcfba487p+0, 0x1.da9e603db3285p+0, 0x1.dfc97337b9b5fp+0, 0x1.e502ee78b3ff6p+0,
    0x1.ea4afa2a490dap+0, 0x1.efa1bee615a27p+0, 0x1.f50765b6e4540p+0, 0x1.fa7c1819e90d8p+0,
};

// For the 128 subintervals of [sqrt(1/2), sqrt(2)) that the logarithm's
// index bits select: 1 / c of each centre c, rounded, and -log of that
// reciprocal, rounded.
const LogEntry kLogTable[128] = {
    {0x1.690a9aed41337p+0, -0x1.60111baa659bfp-2}, {0x1.67103630e798ep+0, -0x1.5a70e7e2f8adbp-2},
    {0x1.651b563da9bf9p+0, -0x1.54d8929d2d59cp-2}, {0x1.632be41b48593p+0, -0x1.4f4805f3fa86bp-2},
    {0x1.6141c9504cf0fp+0, -0x1.49bf2c5d395ffp-2}, {0x1.5f5cefdea3da8p+0, -0x1.443df0a7b107cp-2},
    {0x1.5d7d424051f7ep+0, -0x1.3ec43df92fa9cp-2}, {0x1.5ba2ab64454d4p+0, -0x1.3951ffccb0801p-2},
    {0x1.59cd16ab3f661p+0, -0x1.33e721f08e633p-2}, {0x1.57fc6fe4d8978p+0, -0x1.2e839084c27ccp-2},
    {0x1.5630a34c9b388p+0, -0x1.292737f92ebe1p-2}, {0x1.54699d8735f00p+0, -0x1.23d2050bf3bacp-2},
    {0x1.52a74b9fc443ep+0, -0x1.1e83e4c7d18e6p-2}, {0x1.50e99b052c9adp+0, -0x1.193cc48293730p-2},
    {0x1.4f30798792edap+0, -0x1.13fc91db85b7bp-2}, {0x1.4d7bd555df6aap+0, -0x1.0ec33ab9f5c37p-2},
    {0x1.4bcb9cfb58563p+0, -0x1.0990ad4bbbd6ep-2}, {0x1.4a1fbf5d4e7b1p+0, -0x1.0464d803ce409p-2},
    {0x1.48782bb8db83cp+0, -0x1.fe7f5331bb79fp-3}, {0x1.46d4d1a0b19c7p+0, -0x1.f4422207f5716p-3},
    {0x1.4535a0fafbc46p+0, -0x1.ea11fafe8666ep-3}, {0x1.439a89ff4e3adp+0, -0x1.dfeebd0932032p-3},
    {0x1.42037d34a6793p+0, -0x1.d5d84798c0567p-3}, {0x1.40706b6f7a338p+0, -0x1.cbce7a988a5f4p-3},
    {0x1.3ee145cfd4da7p+0, -0x1.c1d1366c15d9ap-3}, {0x1.3d55fdbf83227p+0, -0x1.b7e05becbfedap-3},
    {0x1.3bce84f04c164p+0, -0x1.adfbcc677649dp-3}, {0x1.3a4acd5a37404p+0, -0x1.a423699a7e3f0p-3},
    {0x1.38cac939df7b7p+0, -0x1.9a5715b3497b6p-3}, {0x1.374e6b0ed1ff8p+0, -0x1.9096b34c57facp-3},
    {0x1.35d5a599f940cp+0, -0x1.86e2256b26d06p-3}, {0x1.34606bdc13400p+0, -0x1.7d394f7e2b69dp-3},
    {0x1.32eeb11432eafp+0, -0x1.739c155adaf66p-3}, {0x1.318068be4c2fcp+0, -0x1.6a0a5b3bbd955p-3},
    {0x1.30158691ca6b9p+0, -0x1.608405be8cfadp-3}, {0x1.2eadfe8030ddfp+0, -0x1.5708f9e25e39bp-3},
    {0x1.2d49c4b3c4cebp+0, -0x1.4d991d05d6617p-3}, {0x1.2be8cd8e4116ep+0, -0x1.443454e569a78p-3},
    {0x1.2a8b0da792bfap+0, -0x1.3ada8799a4cc2p-3}, {0x1.293079cc9e6dfp+0, -0x1.318b9b95807abp-3},
    {0x1.27d906fe0e536p+0, -0x1.284777a4be59dp-3}, {0x1.2684aa6f285f8p+0, -0x1.1f0e02ea4f8afp-3},
    {0x1.25335984ac702p+0, -0x1.15df24dec45b2p-3}, {0x1.23e509d3ba3fap+0, -0x1.0cbac54ec4de3p-3},
    {0x1.2299b120bed52p+0, -0x1.03a0cc599241cp-3}, {0x1.2151455e6939bp+0, -0x1.f52244df21233p-4},
    {0x1.200bbcaca63adp+0, -0x1.e31760a1b180cp-4}, {0x1.1ec90d57a3019p+0, -0x1.d120be17a563ep-4},
    {0x1.1d892dd6d649cp+0, -0x1.bf3e2ff7ae301p-4}, {0x1.1c4c14cc10058p+0, -0x1.ad6f898fb1d69p-4},
    {0x1.1b11b9028f3b8p+0, -0x1.9bb49ec22c9c2p-4}, {0x1.19da116e1df02p+0, -0x1.8a0d4403a1546p-4},
    {0x1.18a5152a32ea2p+0, -0x1.78794e5817a3ep-4}, {0x1.1772bb791927dp+0, -0x1.66f89350a8077p-4},
    {0x1.1642fbc31cd79p+0, -0x1.558ae9091529ap-4}, {0x1.1515cd95bdabap+0, -0x1.44302625724a8p-4},
    {0x1.13eb28a2e65f2p+0, -0x1.32e821cfd64b8p-4}, {0x1.12c304c029470p+0, -0x1.21b2b3b61b278p-4},
    {0x1.119d59e601c75p+0, -0x1.108fb407a96d6p-4}, {0x1.107a202f1a8a6p+0, -0x1.fefdf6e69f16fp-5},
    {0x1.0f594fd798544p+0, -0x1.dd00c64a49012p-5}, {0x1.0e3ae13c69530p+0, -0x1.bb278988eb9f4p-5},
    {0x1.0d1eccda98c85p+0, -0x1.9971f4e380958p-5}, {0x1.0c050b4ea6ee7p+0, -0x1.77dfbd896719ep-5},
    {0x1.0aed9553e4f84p+0, -0x1.567099947f97dp-5}, {0x1.09d863c3d50f9p+0, -0x1.352440055b9ffp-5},
    {0x1.08c56f958e344p+0, -0x1.13fa68bf81963p-5}, {0x1.07b4b1dd23e05p+0, -0x1.e5e5990b874cap-6},
    {0x1.06a623cb1155cp+0, -0x1.a41a49ed530d7p-6}, {0x1.0599beaba87c5p+0, -0x1.62925911d93abp-6},
    {0x1.048f7be684357p+0, -0x1.214d3d100c1b6p-6}, {0x1.038754fdfe0e2p+0, -0x1.c094dc4339308p-7},
    {0x1.0281438ea7364p+0, -0x1.3f12cc38b6d6dp-7}, {0x1.017d414ec4a7ap+0, -0x1.7c2681aeef86fp-8},
    {0x1.0078cc1728db1p+0, -0x1.e2be80827bb5ep-10}, {0x1.fdee5952551ebp-1, 0x1.095cafdf35d7ap-8},
    {0x1.f9fe734bfba8ep-1, 0x1.82a8e46f244d8p-7}, {0x1.f61dff0bf581cp-1, 0x1.3f57af16fa01fp-6},
    {0x1.f24ca2626886bp-1, 0x1.bc64b3b2d235bp-6}, {0x1.ee8a05d85e705p-1, 0x1.1c3f9d79ce225p-5},
    {0x1.ead5d495abff1p-1, 0x1.59d5751c3ec61p-5}, {0x1.e72fbc4802250p-1, 0x1.96f5a8fde709dp-5},
    {0x1.e3976d0b19c74p-1, 0x1.d3a1f738c7addp-5}, {0x1.e00c9951eb9a4p-1, 0x1.07ee0a0803fabp-4},
    {0x1.dc8ef5d0e673ap-1, 0x1.25d2d51cbf35ap-4}, {0x1.d91e39691734cp-1, 0x1.43802d9247da7p-4},
    {0x1.d5ba1d14362fep-1, 0x1.60f6df9f40696p-4}, {0x1.d2625bd18e989p-1, 0x1.7e37b31a2c692p-4},
    {0x1.cf16b293b5373p-1, 0x1.9b436b99363bcp-4}, {0x1.cbd6e02f0430dp-1, 0x1.b81ac890d6963p-4},
    {0x1.c8a2a548d246fp-1, 0x1.d4be8571699d8p-4}, {0x1.c579c4475c7adp-1, 0x1.f12f59c3bd136p-4},
    {0x1.c25c0142597efp-1, 0x1.06b6fca2513d7p-3}, {0x1.bf4921f42eda8p-1, 0x1.14bd89ffc7c4bp-3},
    {0x1.bc40edabc0125p-1, 0x1.22abab342b62dp-3}, {0x1.b9432d3ed0950p-1, 0x1.3081b4ba00db1p-3},
    {0x1.b64faafcf18b4p-1, 0x1.3e3ff9586acc7p-3}, {0x1.b36632a2f50aap-1, 0x1.4be6ca2ec596ap-3},
    {0x1.b086914ee0823p-1, 0x1.597676bfe0d5ep-3}, {0x1.adb095745888ap-1, 0x1.66ef4cfcda609p-3},
    {0x1.aae40ed18084ap-1, 0x1.7451994f9e722p-3}, {0x1.a820ce6448eefp-1, 0x1.819da6a510929p-3},
    {0x1.a566a6602733fp-1, 0x1.8ed3be76e09a3p-3}, {0x1.a2b56a24327b8p-1, 0x1.9bf428d50f0a7p-3},
    {0x1.a00cee31a0db5p-1, 0x1.a8ff2c6f23d16p-3}, {0x1.9d6d0822a0b15p-1, 0x1.b5f50e9d1a6bcp-3},
    {0x1.9ad58ea18a1c1p-1, 0x1.c2d6136806313p-3}, {0x1.9846596064b77p-1, 0x1.cfa27d9271859p-3},
    {0x1.95bf4110bdf92p-1, 0x1.dc5a8ea07a765p-3}, {0x1.93401f5bccb1ap-1, 0x1.e8fe86dfaf479p-3},
    {0x1.90c8cedade65ep-1, 0x1.f58ea56ead438p-3}, {0x1.8e592b100b5cfp-1, 0x1.0105942242087p-2},
    {0x1.8bf1105f2e636p-1, 0x1.073a261befdecp-2}, {0x1.89905c071d6cap-1, 0x1.0d652682fdc55p-2},
    {0x1.8736ec1b205c6p-1, 0x1.1386b2acafbb9p-2}, {0x1.84e49f7ca3624p-1, 0x1.199ee7683539ap-2},
    {0x1.829955d52272ep-1, 0x1.1fade101d5858p-2}, {0x1.8054ef904b85dp-1, 0x1.25b3bb4604249p-2},
    {0x1.7e174dd6555c0p-1, 0x1.2bb091845e3ffp-2}, {0x1.7be0528688acfp-1, 0x1.31a47e9291caap-2},
    {0x1.79afe031f9b30p-1, 0x1.378f9ccf2f2b1p-2}, {0x1.7785da167024dp-1, 0x1.3d720624662abp-2},
    {0x1.756224197bc29p-1, 0x1.434bd40aaedefp-2}, {0x1.7344a2c3b3b2bp-1, 0x1.491d1f8b5f398p-2},
    {0x1.712d3b3c1efdcp-1, 0x1.4ee601432de92p-2}, {0x1.6f1bd343c48bep-1, 0x1.54a69164a32d4p-2},
    {0x1.6d105131611b0p-1, 0x1.5a5ee7ba78342p-2}, {0x1.6b0a9bed41b37p-1, 0x1.600f1ba9e59bap-2},
};

TAVRO_SIMD_KERNEL void ExpNonPositiveRow(const double* x, double* out, unsigned n) {
  for (unsigned i = 0; i < n; ++i) out[i] = ExpNonPositive(x[i]);
}

TAVRO_SIMD_KERNEL void LogPositiveRow(const double* x, double* out, unsigned n) {
  for (unsigned i = 0; i < n; ++i) out[i] = LogPositive(x[i]);
}

}  // namespace ExpLog
