/*
 * Tests zr::hw feature detection by building CpuidSnapshot values by hand and decoding them with
 * Features::decode, then tests the hwInfo and osInfo text helpers and the real probe. A snapshot
 * holds one four-word array per cpuid leaf, indexed EAX to EDX. leaf0 gives the highest basic leaf
 * and the vendor text, ext0 the highest extended leaf, and xcr0 the state the system saves. Each
 * test starts from modernCpu and changes only the bits it checks.
 */
#include "core/values/Hw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using zr::hw::CpuidSnapshot;
using zr::hw::Features;

// Indices into each four-word leaf array, in EAX, EBX, ECX, EDX order.
enum { EAX, EBX, ECX, EDX };

// The 12 vendor characters are split four at a time into EBX, then EDX, then ECX; the 13th
// character, the NUL, is not copied.
void setVendor(CpuidSnapshot& cpu, const char (&vendor)[13]) {
    std::memcpy(&cpu.leaf0[EBX], vendor, 4);
    std::memcpy(&cpu.leaf0[EDX], vendor + 4, 4);
    std::memcpy(&cpu.leaf0[ECX], vendor + 8, 4);
}

// A processor with every leaf the probe reads, and nothing set in them yet.
CpuidSnapshot modernCpu() {
    CpuidSnapshot cpu;
    // Reports basic leaves up to 0x16, which is high enough that leaves 1 and 7 count as present.
    cpu.leaf0[EAX] = 0x16;
    setVendor(cpu, "GenuineIntel");
    // The highest extended leaf 0x80000008 covers leaf 0x80000001, which the extended flags come
    // from.
    cpu.ext0[EAX] = 0x80000008u;
    return cpu;
}

// Leaf 1 ECX bits for OSXSAVE (27) and AVX (28), combined in the AVX state cases.
constexpr uint32_t kOsxsave = 1u << 27, kAvx = 1u << 28;

TEST(Hw, EachFlagComesFromItsOwnBit) {
    const struct {
        const char* name;
        uint32_t leaf;
        int reg;
        int bit;
        // A pointer to member lets one loop read any flag as f.*flag.
        bool Features::*flag;
    } table[] = {
        {"MMX", 1, EDX, 23, &Features::hwMMX},
        {"SSE", 1, EDX, 25, &Features::hwSSE},
        {"SSE2", 1, EDX, 26, &Features::hwSSE2},
        {"SSE3", 1, ECX, 0, &Features::hwSSE3},
        {"SSSE3", 1, ECX, 9, &Features::hwSSSE3},
        {"FMA3", 1, ECX, 12, &Features::hwFMA3},
        {"SSE41", 1, ECX, 19, &Features::hwSSE41},
        {"SSE42", 1, ECX, 20, &Features::hwSSE42},
        {"AES", 1, ECX, 25, &Features::hwAES},
        {"AVX", 1, ECX, 28, &Features::hwAVX},
        {"RDRAND", 1, ECX, 30, &Features::hwRDRAND},
        {"BMI1", 7, EBX, 3, &Features::hwBMI1},
        {"AVX2", 7, EBX, 5, &Features::hwAVX2},
        {"BMI2", 7, EBX, 8, &Features::hwBMI2},
        {"MPX", 7, EBX, 14, &Features::hwMPX},
        {"AVX512_F", 7, EBX, 16, &Features::hwAVX512_F},
        {"AVX512_DQ", 7, EBX, 17, &Features::hwAVX512_DQ},
        {"ADX", 7, EBX, 19, &Features::hwADX},
        {"AVX512_IFMA", 7, EBX, 21, &Features::hwAVX512_IFMA},
        {"AVX512_PF", 7, EBX, 26, &Features::hwAVX512_PF},
        {"AVX512_ER", 7, EBX, 27, &Features::hwAVX512_ER},
        {"AVX512_CD", 7, EBX, 28, &Features::hwAVX512_CD},
        {"SHA", 7, EBX, 29, &Features::hwSHA},
        {"AVX512_BW", 7, EBX, 30, &Features::hwAVX512_BW},
        {"AVX512_VL", 7, EBX, 31, &Features::hwAVX512_VL},
        {"PREFETCHWT1", 7, ECX, 0, &Features::hwPREFETCHWT1},
        {"AVX512_VBMI", 7, ECX, 1, &Features::hwAVX512_VBMI},
        {"ABM", 0x80000001, ECX, 5, &Features::hwABM},
        {"SSE4a", 0x80000001, ECX, 6, &Features::hwSSE4a},
        {"XOP", 0x80000001, ECX, 11, &Features::hwXOP},
        {"FMA4", 0x80000001, ECX, 16, &Features::hwFMA4},
        {"IsX64", 0x80000001, EDX, 29, &Features::hwIsX64},
    };
    // Decoded with every feature register zero; each table flag must be false here.
    const Features none = Features::decode(modernCpu());
    for (const auto& row : table) {
        CpuidSnapshot cpu = modernCpu();
        // Rows whose leaf is neither 1 nor 7 use the extended leaf 0x80000001.
        uint32_t* leaf = row.leaf == 1 ? cpu.leaf1 : row.leaf == 7 ? cpu.leaf7 : cpu.ext1;
        // Assigns rather than ORs, so exactly one bit is set in the whole snapshot.
        leaf[row.reg] = 1u << row.bit;
        Features f = Features::decode(cpu);
        EXPECT_TRUE(f.*row.flag) << row.name;
        EXPECT_FALSE(none.*row.flag) << row.name;
        // No other flag of the table is set by that bit.
        for (const auto& other : table)
            if (other.flag != row.flag) {
                EXPECT_FALSE(f.*other.flag) << row.name << " set " << other.name;
            }
    }
}

TEST(Hw, LeavesBeyondTheHighestReportedStayFalse) {
    CpuidSnapshot cpu = modernCpu();
    // All bits are set in leaves 1, 7 and 0x80000001, so only the reported leaf limits can keep a
    // flag false.
    std::fill(std::begin(cpu.leaf1), std::end(cpu.leaf1), ~0u);
    std::fill(std::begin(cpu.leaf7), std::end(cpu.leaf7), ~0u);
    std::fill(std::begin(cpu.ext1), std::end(cpu.ext1), ~0u);
    // With 6 as the highest basic leaf, leaf 1 is still read, so SSE2 is true, but leaf 7 is
    // beyond it, so AVX2 and AVX512_F stay false. ext0 at 0x80000000 leaves out leaf 0x80000001,
    // so hwIsX64 is false.
    cpu.leaf0[EAX] = 6;
    cpu.ext0[EAX] = 0x80000000u;
    Features f = Features::decode(cpu);
    EXPECT_TRUE(f.hwSSE2);
    EXPECT_FALSE(f.hwAVX2);
    EXPECT_FALSE(f.hwAVX512_F);
    EXPECT_FALSE(f.hwIsX64);

    cpu.leaf0[EAX] = 0x80000000u;  // negative as a signed number: not even leaf 1
    f = Features::decode(cpu);
    EXPECT_FALSE(f.hwSSE2);
    EXPECT_FALSE(f.hwAVX2);
}

TEST(Hw, AvxNeedsTheSystemToSaveItsState) {
    struct Case {
        uint32_t ecx;
        uint64_t xcr0;
        bool osAVX, osAVX512;
    } table[] = {
        {kOsxsave | kAvx, 0x07, true, false},
        {kOsxsave | kAvx, 0x03, false, false},  // YMM state (bit 2) not enabled
        {kOsxsave | kAvx, 0xE7, true, true},
        {kOsxsave | kAvx, 0xC7, true, false},  // opmask state (bit 5) missing
        {kAvx, 0xE7, false, false},            // no OSXSAVE
        {kOsxsave, 0xE7, false, false},        // no AVX
    };
    // osAVX needs both OSXSAVE and AVX in leaf 1 ECX plus the xcr0 state the row comments name;
    // osAVX512 additionally needs the opmask state.
    for (const Case& c : table) {
        CpuidSnapshot cpu = modernCpu();
        cpu.leaf1[ECX] = c.ecx;
        // AVX-512F is always present, so in this loop canUseAVX512 depends on osAVX512 alone.
        cpu.leaf7[EBX] = 1u << 16;  // AVX-512F
        cpu.xcr0 = c.xcr0;
        Features f = Features::decode(cpu);
        SCOPED_TRACE(testing::Message() << "ecx " << c.ecx << " xcr0 " << c.xcr0);
        EXPECT_EQ(f.osAVX, c.osAVX);
        EXPECT_EQ(f.osAVX512, c.osAVX512);
        EXPECT_EQ(f.hwAVX, (c.ecx & kAvx) != 0);
        // canUseAVX is the hardware AVX bit and the system AVX state together.
        EXPECT_EQ(f.canUseAVX, f.hwAVX && c.osAVX);
        EXPECT_EQ(f.canUseAVX512, c.osAVX512);
    }
}

TEST(Hw, CanUseAvx512NeedsOnlyFoundationAndSystemState) {
    CpuidSnapshot cpu = modernCpu();
    cpu.leaf1[ECX] = kOsxsave | kAvx;
    cpu.xcr0 = 0xE7;
    cpu.leaf7[EBX] = (1u << 17) | (1u << 30) | (1u << 31);  // DQ, BW, VL without F
    // Full system state and three other AVX-512 bits are still not enough without the foundation
    // bit 16.
    EXPECT_FALSE(Features::decode(cpu).canUseAVX512);
    cpu.leaf7[EBX] = 1u << 16;
    EXPECT_TRUE(Features::decode(cpu).canUseAVX512);
}

TEST(Hw, VendorText) {
    struct Case {
        // 13 characters hold a 12-character vendor plus its NUL, matching the array type setVendor
        // takes.
        const char vendor[13];
        bool intel, amd;
        const char* expected;
    } table[] = {
        {"GenuineIntel", true, false, "GenuineIntel"},
        {"AuthenticAMD", false, true, "AuthenticAMD"},
        {"HygonGenuine", false, false, "HygonGenuine"},
        {"Ab\0cdefghijk", false, false, "Ab"},  // ends at the first NUL
    };
    for (const Case& c : table) {
        CpuidSnapshot cpu = modernCpu();
        setVendor(cpu, c.vendor);
        Features f = Features::decode(cpu);
        // Only the exact texts GenuineIntel and AuthenticAMD set isIntel or isAMD; HygonGenuine
        // sets neither.
        EXPECT_EQ(f.isIntel, c.intel) << c.expected;
        EXPECT_EQ(f.isAMD, c.amd) << c.expected;
        // The vendor text ends at the first NUL, so the last row keeps only "Ab".
        EXPECT_STREQ(f.vendor.buf(), c.expected);
    }
}

TEST(Hw, InfoTexts) {
    // A default Features has every flag false. Setting hwIsX64 alone gives the "x64" prefix, and
    // with isAMD false the vendor prints as Intel.
    Features none;
    none.hwIsX64 = true;
    // Set features follow "[+]" and missing ones follow "[-]", in the fixed order SSE4.1, SSE4.2,
    // SSE4a, AVX, AVX2, AVX-512, FMA3, RDRAND. An empty group leaves a doubled or trailing space.
    EXPECT_STREQ(zr::hw::hwInfo(none).buf(),
                 "x64 Intel [+]  [-] SSE4.1 SSE4.2 SSE4a AVX AVX2 AVX-512 FMA3 RDRAND");

    Features all = none;
    all.isAMD = true;
    all.hwSSE41 = all.hwSSE42 = all.hwSSE4a = all.hwAVX = all.hwAVX2 = true;
    all.hwAVX512_F = all.hwFMA3 = all.hwRDRAND = true;
    EXPECT_STREQ(zr::hw::hwInfo(all).buf(),
                 "x64 AMD [+] SSE4.1 SSE4.2 SSE4a AVX AVX2 AVX-512 FMA3 RDRAND [-] ");

    Features some;  // an unknown vendor prints " Intel"; 32-bit without the extended bit
    some.vendor = "HygonGenuine";
    some.hwAVX2 = some.hwRDRAND = true;
    EXPECT_STREQ(zr::hw::hwInfo(some).buf(),
                 "x86 Intel [+] AVX2 RDRAND [-] SSE4.1 SSE4.2 SSE4a AVX AVX-512 FMA3");

    // osInfo prints x64 or x86 from osX64, then a separate [+] or [-] for AVX and for AVX-512.
    Features os;
    os.osX64 = os.osAVX = os.osAVX512 = true;
    EXPECT_STREQ(zr::hw::osInfo(os).buf(), "x64 Linux [+] AVX [+] AVX-512");
    os.osAVX512 = false;
    EXPECT_STREQ(zr::hw::osInfo(os).buf(), "x64 Linux [+] AVX [-] AVX-512");
    os.osAVX = false;
    os.osX64 = false;
    EXPECT_STREQ(zr::hw::osInfo(os).buf(), "x86 Linux [-] AVX [-] AVX-512");
}

// Eight threads run the real probe at once and must all produce the same hardware, system and
// vendor texts.
TEST(Hw, RealProbeIsStableAcrossThreads) {
    std::vector<std::string> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] {
            seen[i] = std::string(zr::hw::hwInfo().buf()) + "|" + zr::hw::osInfo().buf() + "|" +
                      zr::hw::vendorString().buf();
        });
    for (std::thread& t : threads) t.join();
    for (const std::string& s : seen) EXPECT_EQ(s, seen[0]);

#if defined(__x86_64__)
    // Every x86-64 processor has SSE2 and long mode.
    EXPECT_TRUE(zr::hw::hwSSE2());
    EXPECT_TRUE(zr::hw::hwIsX64());
    EXPECT_TRUE(zr::hw::osX64());
    // On x86-64 the vendor text is the full 12 characters, with no NUL inside it.
    EXPECT_EQ(zr::hw::vendorString().len(), 12u);
    EXPECT_EQ(std::string(zr::hw::hwInfo().buf()).substr(0, 4), "x64 ");
#endif
    // On any machine, the canUse accessors must equal the hardware flag combined with the system
    // flag.
    EXPECT_EQ(zr::hw::canUseAVX(), zr::hw::hwAVX() && zr::hw::osAVX());
    EXPECT_EQ(zr::hw::canUseAVX512(), zr::hw::hwAVX512_F() && zr::hw::osAVX512());
    // features() must return the same object on every call.
    EXPECT_EQ(&zr::hw::features(), &zr::hw::features());
}

}  // namespace
