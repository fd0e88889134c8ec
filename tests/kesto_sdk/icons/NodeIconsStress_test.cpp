#include "kesto_sdk/icons/NodeIcons.h"

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "tests/TestText.h"

namespace {

using zr::String;
using zr::StringVector;
using zr::test::bytesOf;
namespace impl = zr::kesto_sdk::impl;

std::vector<std::string> embeddedNames() {
    const StringVector all = impl::svgIconNames();
    std::vector<std::string> names;
    for (uint64_t i = 0; i < impl::nodeIconCount(); ++i) names.emplace_back(all[i].buf());
    return names;
}

std::string storedText(const std::string& name) {
    const zr::ds::Vector<unsigned char>* bytes = impl::nodeIconBytes(String((name + "_svg").c_str()));
    return bytes ? std::string(reinterpret_cast<const char*>(bytes->data), bytes->size) : std::string();
}

// Many threads asking for icons at once: each first inflation happens once, every thread gets
// the same texts. Run under ThreadSanitizer by tools/test as well.
TEST(NodeIconsStress, ConcurrentFirstLookupsAgree) {
    // The names come from the name list, which inflates nothing: every findSvg below is a
    // first lookup of its icon in this process.
    const std::vector<std::string> names = embeddedNames();
    constexpr int kThreads = 16;
    std::vector<std::vector<std::string>> seen(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (size_t i = 0; i < names.size(); ++i) {
                const std::string& name = names[(i + size_t(t) * 7) % names.size()];
                // Spelled apart from the core names, which would win on their exact spelling.
                String asked((name + (t % 2 ? "_svg" : ".svg")).c_str());
                if (t % 3 == 0) asked = asked.toUpper(true);
                seen[size_t(t)].push_back(bytesOf(impl::findSvg(asked)));
            }
            seen[size_t(t)].push_back(std::to_string(impl::svgIconNames().size()));
        });
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t)
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string& name = names[(i + size_t(t) * 7) % names.size()];
            ASSERT_EQ(seen[size_t(t)][i], storedText(name).substr(3)) << name << " on thread " << t;
        }
}

}  // namespace
