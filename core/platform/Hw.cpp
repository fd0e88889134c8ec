/*
 * Probes the x86 processor with CPUID and XGETBV into a raw snapshot, decodes that snapshot into a
 * Features record, and builds one-line text summaries from a record. readCpuid only reads hardware
 * and Features::decode only interprets numbers, so decode also works on snapshots built by hand.
 * features() runs both once and caches the record that every per-flag query function reads. On
 * other architectures the snapshot stays all zero, so every decoded flag is false except osX64.
 */
#include "core/platform/Hw.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define ZR_HW_HAVE_CPUID 1
#else
#define ZR_HW_HAVE_CPUID 0
#endif

namespace zr::hw {

namespace {

enum Reg { EAX = 0, EBX = 1, ECX = 2, EDX = 3 };

// Where each directly read flag lives: the leaf array of the snapshot, register, bit.
#define ZR_HW_CPUID_BITS(X)                                                                      \
    X(hwMMX, leaf1, EDX, 23) X(hwSSE, leaf1, EDX, 25) X(hwSSE2, leaf1, EDX, 26)                  \
    X(hwSSE3, leaf1, ECX, 0) X(hwSSSE3, leaf1, ECX, 9) X(hwFMA3, leaf1, ECX, 12)                 \
    X(hwSSE41, leaf1, ECX, 19) X(hwSSE42, leaf1, ECX, 20) X(hwAES, leaf1, ECX, 25)               \
    X(hwAVX, leaf1, ECX, 28) X(hwRDRAND, leaf1, ECX, 30)                                         \
    X(hwBMI1, leaf7, EBX, 3) X(hwAVX2, leaf7, EBX, 5) X(hwBMI2, leaf7, EBX, 8)                   \
    X(hwMPX, leaf7, EBX, 14) X(hwAVX512_F, leaf7, EBX, 16) X(hwAVX512_DQ, leaf7, EBX, 17)        \
    X(hwADX, leaf7, EBX, 19) X(hwAVX512_IFMA, leaf7, EBX, 21) X(hwAVX512_PF, leaf7, EBX, 26)     \
    X(hwAVX512_ER, leaf7, EBX, 27) X(hwAVX512_CD, leaf7, EBX, 28) X(hwSHA, leaf7, EBX, 29)       \
    X(hwAVX512_BW, leaf7, EBX, 30) X(hwAVX512_VL, leaf7, EBX, 31)                                \
    X(hwPREFETCHWT1, leaf7, ECX, 0) X(hwAVX512_VBMI, leaf7, ECX, 1)                              \
    X(hwABM, ext1, ECX, 5) X(hwSSE4a, ext1, ECX, 6) X(hwXOP, ext1, ECX, 11)                      \
    X(hwFMA4, ext1, ECX, 16) X(hwIsX64, ext1, EDX, 29)

// Bit n of one register of a leaf; for example bit(leaf1, ECX, 28) tests bit 28 of the ECX word
// that leaf 1 returned.
bool bit(const uint32_t (&leaf)[4], Reg reg, int n) { return (leaf[reg] >> n) & 1u; }

// OSXSAVE and AVX: the condition under which XGETBV may run and the AVX state can be on.
bool osxsaveAndAvx(const CpuidSnapshot& cpu) {
    return bit(cpu.leaf1, ECX, 27) && bit(cpu.leaf1, ECX, 28);
}

#if ZR_HW_HAVE_CPUID
void cpuid(uint32_t leaf, uint32_t (&out)[4]) {
    // Sub-leaf 0 is passed for every leaf; it is the sub-leaf the leaf7 flags are decoded from.
    __cpuid_count(leaf, 0, out[EAX], out[EBX], out[ECX], out[EDX]);
}

// Written as an instruction so that the library needs no -mxsave.
uint64_t xgetbv0() {
    uint32_t lo = 0, hi = 0;
    // ECX = 0 selects register 0; the 64-bit value comes back split into EDX (high half) and EAX
    // (low half).
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (uint64_t(hi) << 32) | lo;
}
#endif

}  // namespace

CpuidSnapshot readCpuid() {
    CpuidSnapshot cpu;
#if ZR_HW_HAVE_CPUID
    cpuid(0, cpu.leaf0);
    cpuid(1, cpu.leaf1);
    // Must follow leaf 1, because the gate reads leaf 1's bits; without them xcr0 stays 0.
    if (osxsaveAndAvx(cpu)) cpu.xcr0 = xgetbv0();
    // A leaf past the highest one answers with unrelated data: read only offered leaves.
    if (int32_t(cpu.leaf0[EAX]) >= 7) cpuid(7, cpu.leaf7);
    cpuid(0x80000000u, cpu.ext0);
    if (cpu.ext0[EAX] >= 0x80000001u) cpuid(0x80000001u, cpu.ext1);
#endif
    return cpu;
}

Features Features::decode(const CpuidSnapshot& cpu) {
    Features f;
    f.osX64 = true;  // the library is built as 64-bit code only

    // Worked example: xcr0 = 0x7 gives 0x7 & 0x6 = 0x6, so osAVX is true, but 0x7 & 0xE6 = 0x6,
    // not 0xE6, so osAVX512 is false because bits 5 to 7 are clear.
    f.osAVX = osxsaveAndAvx(cpu) && (cpu.xcr0 & 0x6) == 0x6;
    f.osAVX512 = f.osAVX && (cpu.xcr0 & 0xE6) == 0xE6;

    // Twelve bytes taken from EBX, EDX and ECX in that order, plus a zero terminator; a zero
    // snapshot gives the empty text.
    char vendor[13] = {};
    std::memcpy(vendor, &cpu.leaf0[EBX], 4);
    std::memcpy(vendor + 4, &cpu.leaf0[EDX], 4);
    std::memcpy(vendor + 8, &cpu.leaf0[ECX], 4);
    f.vendor = String(vendor);
    f.isIntel = std::strcmp(vendor, "GenuineIntel") == 0;
    f.isAMD = !f.isIntel && std::strcmp(vendor, "AuthenticAMD") == 0;

    const int32_t highestBasic = int32_t(cpu.leaf0[EAX]);
    const uint32_t highestExtended = cpu.ext0[EAX];
    // The leaf limits are checked again here so that a hand-built snapshot with data in unoffered
    // leaves still decodes those flags as false.
    const bool read_leaf1 = highestBasic >= 1;
    const bool read_leaf7 = highestBasic >= 7;
    const bool read_ext1 = highestExtended >= 0x80000001u;
// For example the hwAVX2 entry expands to f.hwAVX2 = read_leaf7 && bit(cpu.leaf7, EBX, 5);
#define ZR_HW_READ(name, leaf, reg, n) f.name = read_##leaf && bit(cpu.leaf, reg, n);
    ZR_HW_CPUID_BITS(ZR_HW_READ)
#undef ZR_HW_READ

    f.canUseAVX = f.hwAVX && f.osAVX;
    f.canUseAVX512 = f.hwAVX512_F && f.osAVX512;
    return f;
}

const Features& features() {
    // A function-local static: concurrent first callers wait for one probe, later calls
    // only test the guard.
    static const Features record = Features::decode(readCpuid());
    return record;
}

// Sorts the eight names of walk, in walk order, into the present or the absent text with single
// spaces between them, e.g. "x64 Intel [+] SSE4.1 SSE4.2 AVX [-] SSE4a AVX2 ...". Any record that
// is not AMD, including one with no vendor, prints as Intel.
String hwInfo(const Features& r) {
    struct Named {
        const char* name;
        bool on;
    };
    const Named walk[] = {
        {"SSE4.1", r.hwSSE41}, {"SSE4.2", r.hwSSE42},  {"SSE4a", r.hwSSE4a},
        {"AVX", r.hwAVX},      {"AVX2", r.hwAVX2},     {"AVX-512", r.hwAVX512_F},
        {"FMA3", r.hwFMA3},    {"RDRAND", r.hwRDRAND},
    };
    String present, absent;
    for (const Named& n : walk) {
        String& list = n.on ? present : absent;
        if (!list.isEmpty()) list += " ";
        list += n.name;
    }
    String text(r.hwIsX64 ? "x64" : "x86");
    text += r.isAMD ? " AMD" : " Intel";
    text += " [+] ";
    text += present;
    text += " [-] ";
    text += absent;
    return text;
}

String osInfo(const Features& r) {
    // A record from decode always has osX64 set, so only a record built some other way prints
    // "x86".
    String text(r.osX64 ? "x64" : "x86");
    text += " Linux";
    text += r.osAVX ? " [+] " : " [-] ";
    text += "AVX";
    text += r.osAVX512 ? " [+] " : " [-] ";
    text += "AVX-512";
    return text;
}

// Each query goes through features(), so the first call of any of them runs the probe.
#define ZR_HW_DEFINE(name) \
    bool name() { return features().name; }
ZR_HW_FEATURE_FLAGS(ZR_HW_DEFINE)
#undef ZR_HW_DEFINE

bool canUseAVX() { return features().canUseAVX; }
bool canUseAVX512() { return features().canUseAVX512; }
String vendorString() { return features().vendor; }
String hwInfo() { return hwInfo(features()); }
String osInfo() { return osInfo(features()); }

}  // namespace zr::hw
