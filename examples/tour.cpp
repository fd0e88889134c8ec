// A short tour of the library for host developers: build with the installed package and run.

#include <kesto_sdk/api/kesto_sdk.h>

#include <cstdio>

int main() {
    std::printf("core version %s, built %s\n", zr::zrCoreVersion().toString().buf(),
                zr::String::formatTime(static_cast<uint64_t>(zrCoreBuildDate())).buf());

    zr::String name("Shader Ball 2");
    std::printf("text:        %s (%llu bytes, hash %016llx)\n", name.buf(),
                static_cast<unsigned long long>(name.len()), static_cast<unsigned long long>(name.hash()));
    std::printf("upper case:  %s\n", name.toUpper(true).buf());
    std::printf("identifier:  %s\n", name.toSimpleCID().buf());
    std::printf("replaced:    %s\n", name.replace("Ball", "Sphere").buf());

    zr::String copy = name;
    copy += " (copy)";
    std::printf("appended:    %s, original still %s\n", copy.buf(), name.buf());

    // Scene objects are reached through counted handles; a handle that refers to nothing answers
    // neutral values instead of failing.
    zr::kesto_sdk::Node none;
    std::printf("empty node:  type '%s', %llu inputs, hash %llu\n", none.type().buf(),
                static_cast<unsigned long long>(none.inputCount()),
                static_cast<unsigned long long>(none.hash()));
    return 0;
}
