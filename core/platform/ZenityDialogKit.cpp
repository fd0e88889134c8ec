// The dialog kit backed by the zenity program: one process per dialog, started with an
// argument vector (never a shell), its answer read from its standard output and exit code.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "core/platform/DialogKit.h"
#include "core/platform/internal/Spawn.h"

extern char** environ;

namespace zr::os {

namespace {

struct Outcome {
    bool started = false;
    int exitCode = -1;  // -1 when the program did not exit normally
    std::string out;    // standard output, one trailing line feed removed
};

// Runs `program` with `args` and waits for it, collecting its standard output. Standard input
// reads nothing and standard error is dropped (toolkits print warnings there).
Outcome run(const String& program, const std::vector<std::string>& args) {
    Outcome outcome;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return outcome;

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.buf()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    int rc = impl::spawnProgram(program.buf(), argv.data(), environ, pid, fds[1]);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return outcome;
    }
    outcome.started = true;

    char chunk[4096];
    for (;;) {
        ssize_t n = ::read(fds[0], chunk, sizeof chunk);
        if (n > 0)
            outcome.out.append(chunk, size_t(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fds[0]);

    int status = 0;
    // A host that ignores SIGCHLD leaves no status to read: that is no answer, not an OK.
    if (impl::waitForChild(pid, status) && WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    if (!outcome.out.empty() && outcome.out.back() == '\n') outcome.out.pop_back();
    return outcome;
}

std::string arg(const char* option, const String& value) { return std::string(option) + value.buf(); }

const char* iconName(const String& icon) {
    if (icon == "warning") return "dialog-warning";
    if (icon == "error") return "dialog-error";
    if (icon == "question") return "dialog-question";
    return "dialog-information";
}

// Parses "rgb(r,g,b)", "rgba(r,g,b,a)" or "#rrggbb" into bytes.
bool parseColor(const std::string& text, uint8_t (&rgb)[3]) {
    unsigned v[3];
    if (text.size() == 7 && text[0] == '#') {
        if (std::sscanf(text.c_str() + 1, "%2x%2x%2x", &v[0], &v[1], &v[2]) != 3) return false;
    } else if (std::sscanf(text.c_str(), "rgb(%u,%u,%u", &v[0], &v[1], &v[2]) != 3 &&
               std::sscanf(text.c_str(), "rgba(%u,%u,%u", &v[0], &v[1], &v[2]) != 3) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (v[i] > 255) return false;
        rgb[i] = uint8_t(v[i]);
    }
    return true;
}

// The start of a file dialog: a directory needs a trailing '/' to be opened rather than
// selected in its parent.
String startPath(const String& start) {
    struct stat st;
    if (!start.isEmpty() && start[start.len() - 1] != '/' && ::stat(start.buf(), &st) == 0 &&
        S_ISDIR(st.st_mode))
        return start + "/";
    return start;
}

// Paths come back one per line: a line feed is far less likely in a file name than the '|'
// that multiple selections are often joined with.
constexpr char kSeparator = '\n';

void addFileArgs(std::vector<std::string>& args, const String& title, const String& start,
                 const StringVector& patterns, const String& description) {
    args.push_back("--file-selection");
    args.push_back(arg("--title=", title));
    String from = startPath(start);
    if (!from.isEmpty()) args.push_back(arg("--filename=", from));
    args.push_back(std::string("--separator=") + kSeparator);
    if (!patterns.empty()) {
        std::string filter = description.isEmpty() ? std::string() : std::string(description.buf()) + " |";
        for (const String& p : patterns) filter += std::string(" ") + p.buf();
        args.push_back("--file-filter=" + filter);
    }
}

StringVector splitPaths(const std::string& out) {
    StringVector paths;
    size_t from = 0;
    while (from <= out.size()) {
        size_t end = out.find(kSeparator, from);
        if (end == std::string::npos) end = out.size();
        if (end > from) paths.push_back(String(out.substr(from, end - from).c_str()));
        from = end + 1;
    }
    return paths;
}

class ZenityDialogKit final : public DialogKit {
public:
    explicit ZenityDialogKit(String program) : m_program(std::move(program)) {}

    int messageBox(const String& title, const String& message, const String& type,
                   const String& icon, int defaultButton) override {
        std::vector<std::string> args;
        const bool question = type != "ok";
        if (!question)
            args.push_back(icon == "error" ? "--error" : icon == "warning" ? "--warning" : "--info");
        else
            args.push_back("--question");
        args.push_back(arg("--title=", title));
        args.push_back(arg("--text=", message));
        args.push_back("--no-markup");  // the message is shown as written, never as markup
        args.push_back(std::string("--icon-name=") + iconName(icon));
        if (type == "okcancel") {
            args.push_back("--ok-label=OK");
            args.push_back("--cancel-label=Cancel");
        } else if (question) {
            args.push_back("--ok-label=Yes");
            args.push_back("--cancel-label=No");
            if (type == "yesnocancel") args.push_back("--extra-button=Cancel");
        }
        if (question && defaultButton != 1) args.push_back("--default-cancel");

        Outcome o = run(m_program, args);
        if (!o.started) return headlessDialogKit()->messageBox(title, message, type, icon, defaultButton);
        if (!question) return 1;
        if (o.exitCode == 0) return 1;
        // The extra button exits like "No" but prints its label; closing the window is "No".
        if (type == "yesnocancel") return o.exitCode == 1 && o.out != "Cancel" ? 2 : 0;
        return 0;
    }

    bool inputBox(const String& title, const String& message, const String& defaultText,
                  String& answer) override {
        Outcome o = run(m_program, {"--entry", arg("--title=", title), arg("--text=", message),
                                    arg("--entry-text=", defaultText)});
        if (o.exitCode != 0) return false;
        answer = String(o.out.c_str());
        return true;
    }

    bool colorChooser(const String& title, const uint8_t (&initial)[3],
                      uint8_t (&chosen)[3]) override {
        char color[32];
        std::snprintf(color, sizeof color, "--color=rgb(%u,%u,%u)", initial[0], initial[1], initial[2]);
        Outcome o = run(m_program, {"--color-selection", arg("--title=", title), color});
        return o.exitCode == 0 && parseColor(o.out, chosen);
    }

    StringVector openFile(const String& title, const String& start, const StringVector& patterns,
                          const String& description, bool multiple) override {
        std::vector<std::string> args;
        addFileArgs(args, title, start, patterns, description);
        if (multiple) args.push_back("--multiple");
        Outcome o = run(m_program, args);
        if (o.exitCode != 0) return StringVector();
        StringVector paths = splitPaths(o.out);
        if (!multiple && paths.size() > 1) return StringVector{paths[0]};
        return paths;
    }

    String saveFile(const String& title, const String& start, const StringVector& patterns,
                    const String& description) override {
        std::vector<std::string> args;
        addFileArgs(args, title, start, patterns, description);
        args.push_back("--save");
        Outcome o = run(m_program, args);
        return o.exitCode == 0 ? String(o.out.c_str()) : String();
    }

    String selectFolder(const String& title, const String& start) override {
        std::vector<std::string> args;
        addFileArgs(args, title, start, StringVector(), String());
        args.push_back("--directory");
        Outcome o = run(m_program, args);
        return o.exitCode == 0 ? String(o.out.c_str()) : String();
    }

private:
    String m_program;
};

}  // namespace

std::shared_ptr<DialogKit> zenityDialogKit(String program) {
    return std::make_shared<ZenityDialogKit>(std::move(program));
}

}  // namespace zr::os
