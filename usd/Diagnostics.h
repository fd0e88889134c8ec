#pragma once

#include <mutex>
#include <vector>

#include "core/values/String.h"
#include "core/values/StringVector.h"

// The USD layer's messages: every reader and service posts its errors, warnings and status
// texts to a Diagnostics manager, which hands each one to the sinks added to it. A manager
// that is not quiet also prints what it receives through the library's log. The layer never
// throws across its edge: a failure is a result plus a message here.

namespace zr::usd {

/// Receives the messages of a Diagnostics manager. Operations in the order the importer's
/// delegate overrides them.
class DiagnosticsSink {
public:
    virtual ~DiagnosticsSink() = default;
    /// An error: the operation that posted it failed or dropped part of its input.
    virtual void issueError(const String& text) = 0;
    /// An error after which nothing of the operation can be trusted.
    virtual void issueFatalError(const String& text) = 0;
    /// A status message (progress, information).
    virtual void issueStatus(const String& text) = 0;
    /// A warning: the operation went on.
    virtual void issueWarning(const String& text) = 0;
};

/// A manager of diagnostics: one process-wide (global()), others local to a caller that wants
/// its messages apart (tests, a reader run on its own). Thread-safe; sinks are called with the
/// manager's lock released, over a copy of the list.
class Diagnostics {
public:
    enum class Kind { Error, FatalError, Status, Warning };

    /// The process-wide manager the importer listens to.
    static Diagnostics& global();

    /// Adds `sink` (owned by the caller, who removes it before destroying it); a sink added
    /// twice receives each message once.
    void addSink(DiagnosticsSink* sink);
    /// Removes `sink`; nothing happens when it was not added.
    void removeSink(DiagnosticsSink* sink);
    /// When quiet, messages go only to the sinks; otherwise they are logged too. Not quiet at
    /// first.
    void setQuiet(bool quiet);
    bool quiet() const;

    void error(const String& text) { post(Kind::Error, text); }
    void fatalError(const String& text) { post(Kind::FatalError, text); }
    void status(const String& text) { post(Kind::Status, text); }
    void warning(const String& text) { post(Kind::Warning, text); }
    /// Hands `text` to every sink and, unless quiet, to the log.
    void post(Kind kind, const String& text);

    /// The number of errors (fatal ones included) posted since the manager was made.
    uint64_t errorCount() const;

private:
    mutable std::mutex mutex_;
    std::vector<DiagnosticsSink*> sinks_;
    bool quiet_ = false;
    uint64_t errors_ = 0;
};

/// The importer's delegate: collects the texts in arrival order, filters, prints and counts
/// nothing until flushed.
class DiagnosticsDelegate : public DiagnosticsSink {
public:
    StringVector errors;    ///< errors and fatal errors
    StringVector warnings;
    StringVector status;

    void issueError(const String& text) override { errors.push_back(text); }
    void issueFatalError(const String& text) override { errors.push_back(text); }
    void issueStatus(const String& text) override { status.push_back(text); }
    void issueWarning(const String& text) override { warnings.push_back(text); }

    /// Logs every warning ("USD:  <n>. <text>", numbered from 1, the text trimmed of blanks),
    /// then every error the same way numbered from 1 again, then empties the three lists.
    /// Status texts are never printed.
    void flush();
};

/// True when the environment variable ZR_USD_DEBUG was exactly "1" at the first call; the
/// answer is kept for the life of the process.
bool isUsdDebug();

}  // namespace zr::usd
