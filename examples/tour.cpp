// A short tour of the library for host developers: build with the installed package and run.

#include <core/zr.h>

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
    return 0;
}
