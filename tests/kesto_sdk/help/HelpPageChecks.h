#pragma once

// Tools of the whole-page tests: running an outside program (a parser, a browser) with its
// output caught in files, the environment set for one test, and the links and ids of a page.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/Environment.h"
#include "core/values/String.h"

extern char** environ;

namespace zr::kesto_sdk::test {

/// The full path of `name` found on PATH, or empty.
inline std::string findOnPath(const std::string& name) {
    const String path = os::getEnv(String("PATH"));
    std::string dirs(path.buf(), path.len());
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && dir[0] == '/') {
            const std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return std::string();
}

/// Runs `args` (the first is the program's full path) with its standard output written to
/// `outPath` and its standard error to `errPath`; its exit code, or -1 when it could not start
/// or a signal ended it.
inline int runProgram(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// Sets environment variables for one test and puts the old values back at its end.
class EnvScope {
public:
    EnvScope& set(const char* name, const std::string& value) {
        m_saved.emplace_back(name, os::getEnv(String(name)));
        os::setEnv(String(name), String(value.c_str()), true);
        return *this;
    }
    ~EnvScope() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            os::setEnv(String(it->first.c_str()), it->second, true);
    }

private:
    std::vector<std::pair<std::string, String>> m_saved;
};

/// Every element id of an HTML text, quoted or not, with how often it occurs.
inline std::map<std::string, int> elementIds(const std::string& html) {
    static const std::regex id(R"re(\sid=(?:"([^"]*)"|'([^']*)'|([^\s>"']+)))re");
    std::map<std::string, int> ids;
    for (std::sregex_iterator it(html.begin(), html.end(), id), end; it != end; ++it) {
        const std::smatch& m = *it;
        ++ids[m[1].matched ? m[1].str() : m[2].matched ? m[2].str() : m[3].str()];
    }
    return ids;
}

/// Every in-page reference of an HTML text: links and symbol uses ("#x") and "url(#x)".
inline std::set<std::string> inPageReferences(const std::string& html) {
    static const std::regex link(R"re(href=["']?#([^\s>"')]+))re");
    static const std::regex url(R"re(url\(#([^)\s]+)\))re");
    std::set<std::string> refs;
    for (const std::regex* re : {&link, &url})
        for (std::sregex_iterator it(html.begin(), html.end(), *re), end; it != end; ++it) refs.insert((*it)[1].str());
    return refs;
}

}  // namespace zr::kesto_sdk::test
