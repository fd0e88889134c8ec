#include "kesto_sdk/formats/BufferText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/values/PcgRng.h"

namespace zr::kesto_sdk::test {
namespace {

// A real's text as scene text needs it: the fixed text (12 decimals for a double, 6 for a float)
// when it reads back to the same value, else the shortest text that does.
template <class Real>
std::string readBackOrShortest(Real x) {
    const String fixed = String::format(double(x), sizeof(Real) == 8 ? 12 : 6);
    Real back = 0;
    const auto read = std::from_chars(fixed.buf(), fixed.buf() + fixed.len(), back);
    if (read.ec == std::errc() && read.ptr == fixed.buf() + fixed.len() && std::memcmp(&back, &x, sizeof x) == 0)
        return std::string(fixed.buf(), fixed.len());
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
}

template <class Real>
std::string bufferText(Real x) {
    StringIO out;
    impl::appendBufferText(out, BufRef{&x, sizeof(Real) == 8 ? DataType::Double : DataType::Float, 1});
    return std::string(out.buf(), out.len());
}

// Values whose fixed text is exact by construction (binary fractions short enough) are not read
// back: the texts must be the same as when every one is.
TEST(BufferText, ExactRealTextsReadBackOrAreTheShortest) {
    std::vector<double> values = {0.0, -0.0, 1.0, -3.5, 0.25, 2.002, 0.1, 1e-13, 1e22, 1e300, 4.9e-324,
                                  9007199254740993.0, 123456.789, 1.0 / 3.0, 0.30000000000000004, 0.015625,
                                  -0.0078125, 1.0 / 4096, 1.0 / (1 << 20), 1.0 / (1 << 24)};
    zr::PcgRng rng(3, 5);
    for (int i = 0; i < 4000; ++i) {
        // Binary fractions of every length around the precisions, decimal magnitudes, any bits.
        values.push_back(double(int64_t(rng.uniformUInt(1u << 30)) - (1 << 29)) / double(1u << rng.uniformUInt(31)));
        values.push_back((rng.uniformDouble() - 0.5) * std::pow(10.0, int(rng.uniformUInt(40)) - 20));
        uint64_t bits = (uint64_t(rng.uniformUInt()) << 32) | rng.uniformUInt();
        double any;
        std::memcpy(&any, &bits, sizeof any);
        if (std::isfinite(any)) values.push_back(any);
    }
    for (double x : values) {
        ASSERT_EQ(bufferText(x), readBackOrShortest(x)) << "double " << x;
        const auto f = float(x);
        if (std::isfinite(f)) {
            ASSERT_EQ(bufferText(f), readBackOrShortest(f)) << "float " << f;
        }
    }
}

}  // namespace
}  // namespace zr::kesto_sdk::test
