// Command lines: the input's lines up to its first NUL are the arguments (program path first);
// after the NUL, each line "short<TAB>long" adds an option. argv() mirrors the trimmed
// arguments, ok() agrees with unknown(), and every add defines or redefines the option that a
// model of the contract picks: the same long name over all options first, then the same short
// name, else a new one at the end.

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "core/platform/Args.h"

namespace {

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using zr::String;
    zr::fuzz::begin();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    std::vector<std::string> lines = zr::fuzz::split(input.substr(0, nul), '\n', 16);
    std::vector<std::string> adds =
        nul == std::string::npos ? std::vector<std::string>() : zr::fuzz::split(input.substr(nul + 1), '\n', 8);

    zr::StringVector list;
    for (const std::string& line : lines) list.push_back(String(line.c_str()));
    zr::Args args(list);

    KESTO_FUZZ_CHECK(args.argc() == int(list.size()));
    KESTO_FUZZ_CHECK(args.sArgs().size() == list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        KESTO_FUZZ_CHECK(std::strcmp(args.argv()[i], list[i].trim(true, true).buf()) == 0);
        KESTO_FUZZ_CHECK(list[i] == String(lines[i].c_str()));  // the caller's list is untouched
    }
    KESTO_FUZZ_CHECK(args.ok() == args.unknown().empty());
    KESTO_FUZZ_CHECK(args.helpRequested() == args.have("help"));
    KESTO_FUZZ_CHECK(args.versionReqested() == args.have("version"));
    for (const std::string& line : lines) {
        String name(line.c_str());
        const String value = args.value(name, "default");
        const zr::StringVector values = args.values(name);
        (void)args.have(name);
        if (name != "i" && name != "input" && name != "o" && name != "output")
            KESTO_FUZZ_CHECK(values.empty() ? value == "default" : value == values[values.size() - 1]);
    }

    std::vector<std::pair<std::string, std::string>> model = {
        {"v", "version"}, {"h", "help"}, {"i", "input"}, {"o", "output"}};
    for (const std::string& add : adds) {
        std::vector<std::string> names = zr::fuzz::split(add, '\t', 2);
        // A name ends at its first NUL, as every String does.
        const std::string shortName = names[0].c_str(), longName = names.size() > 1 ? names[1].c_str() : "";
        args.add(shortName.c_str(), longName.c_str(), "arg", "help");
        size_t target = model.size();
        for (size_t i = 0; i < model.size() && target == model.size(); ++i)
            if (model[i].second == longName) target = i;
        for (size_t i = 0; i < model.size() && target == model.size(); ++i)
            if (model[i].first == shortName) target = i;
        if (target == model.size()) model.emplace_back();
        model[target] = {shortName, longName};

        std::string usage = "[";
        for (size_t i = 0; i < model.size(); ++i) usage += (i ? "|-" : "-") + lowerAscii(model[i].first);
        KESTO_FUZZ_CHECK(std::string(args.usage().buf()) == usage + "]");
    }
    (void)args.help("title", "tool", "1.0", "files", "example", String());
    args.report();
    return 0;
}
