#pragma once

#include <cstdint>

#include "core/Api.h"
#include "core/platform/Path.h"
#include "core/values/RefCounted.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "core/values/Vector.h"

namespace zr {

namespace impl {

/// One option of a command line.
struct ArgOption {
    zr::String shortName;  ///< "i"
    zr::String longName;   ///< "input"
    zr::String help;       ///< the option's line in the help text
    zr::String argName;    ///< "path"; empty when the option takes no value
    /// "-s", "--long", "/s", "/long" (names in lower case), and "/?" for "help".
    zr::StringVector forms;
};

/// The shared body of zr::Args.
class ZR_API Args : public RefCounted {
public:
    int32_t argc = 0;
    /// argvStore's storage; null while there are no arguments.
    const char** argv = nullptr;
    /// The arguments, program path first, each trimmed of blanks.
    zr::StringVector args;
    /// One pointer per argument to its text in `args`; no terminating null entry.
    ds::Vector<const char*> argvStore;
    zr::String input;
    zr::String output;
    bool versionRequested = false;
    bool helpRequested = false;
    ds::Vector<ArgOption> options;
};

}  // namespace impl

/// The command line of a host tool: "-s", "--long" or "/name" options (case ignored), each
/// carrying its value after the first ':' ("-i:scene.ksx", "--output:out.png"). The options
/// version, help, input and output are always defined; an argument 1 that does not start with
/// '-' is the input. Copies share one body, so an option added through one copy is seen by all.
/// Arguments that start with '/' and name no option are plain arguments (absolute paths), never
/// unknown options.
class ZR_API Args : public RefersTo<IRefCounted> {
public:
    /// `argc` UTF-8 texts, the program path first.
    Args(int argc, char** argv);
    /// `argc` wide texts, the program path first.
    Args(int argc, wchar_t** argv);
    /// A copy of `args`, element 0 being the program path.
    Args(StringVector args);
    ///@{
    /// Copies and moves share the body: an option added through one is seen by all.
    Args(const Args& other) = default;
    Args(Args&& other) = default;
    Args& operator=(const Args& other) = default;
    Args& operator=(Args&& other) = default;
    ///@}

    /// Defines an option, or redefines in place (with a warning) the one that has the same
    /// long name, else (no option having that long name) the first with the same short name.
    void add(String shortName, String longName, String argName, String help);
    /// True when some argument selects the option `name` ("o", "-o", "/output", "OUTPUT").
    bool have(String name) const;
    /// The input or output text for "i"/"input" and "o"/"output"; otherwise the value of the
    /// last argument that selects `name` with a value; `defaultValue` when there is none.
    String value(String name, String defaultValue = String()) const;
    /// The input or output text for those options, then every non-empty value of `name`.
    StringVector values(String name) const;
    /// True when a help option ("-h", "--help", "/h", "/help", "/?") was given.
    bool helpRequested() const;
    /// True when a version option was given.
    bool versionReqested() const;
    /// The input path, looked up in the file system.
    Path iPath() const;
    /// The output path, looked up in the file system.
    Path oPath() const;
    /// The arguments after the program path that start with '-' and select no option.
    StringVector unknown() const;
    /// True when unknown() is empty.
    bool ok() const;
    /// The arguments, program path first, as a list of their own.
    const StringVector sArgs() const;
    /// The arguments joined with " ".
    String rawArguments() const;
    /// The number of arguments.
    int argc() const;
    /// The argument texts, valid while this Args lives; null when there are none.
    const char** argv() const;
    /// "[" + the first form of every option joined with "|" + "]": "[-v|-h|-i|-o]".
    String usage() const;
    /// The help text: banner, usage, example and one block per option.
    String help(String title, String command, String version, String arguments, String example,
                String notice) const;
    /// Logs the arguments and the unknown ones as an error, when there are unknown ones.
    void report() const;

private:
    impl::Args* body() const { return static_cast<impl::Args*>(m_ptr); }
};

}  // namespace zr
