#pragma once

#include <cstdint>

#include "core/Api.h"
#include "core/values/String.h"

// The feature flags of the processor record, in record order. Each becomes a member of
// zr::hw::Features and a free function zr::hw::<name>().
#define ZR_HW_FEATURE_FLAGS(X)                                                                   \
    X(isAMD) X(isIntel) X(osX64) X(osAVX) X(osAVX512) X(hwMMX) X(hwIsX64) X(hwABM) X(hwRDRAND)   \
    X(hwBMI1) X(hwBMI2) X(hwADX) X(hwPREFETCHWT1) X(hwMPX) X(hwSSE) X(hwSSE2) X(hwSSE3)          \
    X(hwSSSE3) X(hwSSE41) X(hwSSE42) X(hwSSE4a) X(hwAES) X(hwSHA) X(hwAVX) X(hwXOP) X(hwFMA3)    \
    X(hwFMA4) X(hwAVX2) X(hwAVX512_F) X(hwAVX512_PF) X(hwAVX512_ER) X(hwAVX512_CD)              \
    X(hwAVX512_VL) X(hwAVX512_BW) X(hwAVX512_DQ) X(hwAVX512_IFMA) X(hwAVX512_VBMI)

/// Instruction-set extensions of the processor and the register state the operating system
/// saves, probed once per process. Hosts use them to pick code paths; the library does not.
namespace zr::hw {

/// The raw answers the probe reads: each leaf as {eax, ebx, ecx, edx}. Leaves the processor
/// does not offer are all zero; `xcr0` is 0 unless OSXSAVE and AVX are both reported.
struct CpuidSnapshot {
    uint32_t leaf0[4] = {};      ///< highest basic leaf and vendor
    uint32_t leaf1[4] = {};      ///< feature bits
    uint32_t leaf7[4] = {};      ///< extended feature bits (sub-leaf 0)
    uint32_t ext0[4] = {};       ///< highest extended leaf (0x80000000)
    uint32_t ext1[4] = {};       ///< extended feature bits (0x80000001)
    uint64_t xcr0 = 0;           ///< XGETBV register 0
};

/// One feature record: the vendor text, the two combined flags and the 37 flags.
struct ZR_API Features {
    /// The 12 vendor characters up to the first NUL; empty when there is no CPUID.
    String vendor;
    /// True when the processor has AVX and the system saves its registers.
    bool canUseAVX = false;
    /// True when the processor has AVX-512F and the system saves the AVX-512 registers.
    bool canUseAVX512 = false;
#define ZR_HW_MEMBER(name) bool name = false;
    ZR_HW_FEATURE_FLAGS(ZR_HW_MEMBER)
#undef ZR_HW_MEMBER

    /// The record the registers of `cpu` describe; flags of leaves beyond the highest one
    /// reported stay false.
    static Features decode(const CpuidSnapshot& cpu);
};

/// The registers of the processor running the caller; all zero on a processor without CPUID.
ZR_API CpuidSnapshot readCpuid();

/// The process-wide record, probed on the first call (thread-safe) and fixed afterwards.
ZR_API const Features& features();

/// "x64"/"x86", the vendor word and the present and absent features of `record`.
ZR_API String hwInfo(const Features& record);
/// "x64"/"x86", the system name and the AVX and AVX-512 state support of `record`.
ZR_API String osInfo(const Features& record);

/// One function per flag of this machine's record, named as the flag (isAMD(), hwAVX2(), ...).
#define ZR_HW_QUERY(name) ZR_API bool name();
ZR_HW_FEATURE_FLAGS(ZR_HW_QUERY)
#undef ZR_HW_QUERY

/// True when the processor has AVX and the system saves its registers.
ZR_API bool canUseAVX();
/// True when the processor has AVX-512F and the system saves the AVX-512 registers.
ZR_API bool canUseAVX512();
/// The vendor text of the processor ("GenuineIntel", "AuthenticAMD", ...).
ZR_API String vendorString();
/// The one-line processor summary of this machine, e.g. "x64 Intel [+] SSE4.1 ... [-] ...".
ZR_API String hwInfo();
/// The one-line system-support summary of this machine, e.g. "x64 Linux [+] AVX [-] AVX-512".
ZR_API String osInfo();

}  // namespace zr::hw
