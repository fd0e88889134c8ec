/*
 * Implements the diagnostics manager and the importer's delegate. post() copies the sink list and
 * the quiet flag under the mutex and counts errors, then calls each sink that is still added with
 * the lock released, and finally logs the text unless quiet. The delegate only stores texts until
 * flush() logs and empties them. isUsdDebug() reads the environment once and caches the answer.
 */
#include "usd/Diagnostics.h"

#include <algorithm>
#include <atomic>

#include "core/platform/Environment.h"
#include "core/platform/Log.h"

namespace zr::usd {

Diagnostics& Diagnostics::global() {
    // A function-local static, so it is built on the first call and that construction is
    // thread-safe.
    static Diagnostics manager;
    return manager;
}

void Diagnostics::addSink(DiagnosticsSink* sink) {
    if (!sink) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) sinks_.push_back(sink);
}

void Diagnostics::removeSink(DiagnosticsSink* sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

void Diagnostics::setQuiet(bool quiet) {
    std::lock_guard<std::mutex> lock(mutex_);
    quiet_ = quiet;
}

bool Diagnostics::quiet() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return quiet_;
}

uint64_t Diagnostics::errorCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return errors_;
}

void Diagnostics::post(Kind kind, const String& text) {
    std::vector<DiagnosticsSink*> sinks;
    bool quiet;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The copy lets sinks run without the lock, so a sink may add or remove sinks; one added
        // during delivery misses this message.
        sinks = sinks_;
        quiet = quiet_;
        // Errors are counted even when no sink is added or the manager is quiet.
        if (kind == Kind::Error || kind == Kind::FatalError) ++errors_;
    }
    for (DiagnosticsSink* sink : sinks) {
        // A sink removed by an earlier one while this message travels is skipped.
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) continue;
        }
        switch (kind) {
            case Kind::Error: sink->issueError(text); break;
            case Kind::FatalError: sink->issueFatalError(text); break;
            case Kind::Status: sink->issueStatus(text); break;
            case Kind::Warning: sink->issueWarning(text); break;
        }
    }
    // This is the quiet value taken with the copy, so a setQuiet() call made by a sink does not
    // change this message.
    if (quiet) return;
    switch (kind) {
        case Kind::Error:
        // Fatal errors have no log level of their own and go out as errors.
        case Kind::FatalError: logError("USD layer: %s", text.buf()); break;
        case Kind::Warning: logWarning("USD layer: %s", text.buf()); break;
        case Kind::Status: logInfo("USD layer: %s", text.buf()); break;
    }
}

void DiagnosticsDelegate::flush() {
    for (uint64_t i = 0; i < warnings.size(); ++i)
        logWarning("USD:  %d. %s", int(i + 1), warnings[i].trim().buf());
    for (uint64_t i = 0; i < errors.size(); ++i)
        logError("USD:  %d. %s", int(i + 1), errors[i].trim().buf());
    errors.clear();
    warnings.clear();
    // Status texts are dropped here unprinted.
    status.clear();
}

bool isUsdDebug() {
    // -1 until first asked; two first calls at once store the same answer.
    static std::atomic<int> cached{-1};
    int value = cached.load(std::memory_order_relaxed);
    if (value < 0) {
        value = os::getEnv("ZR_USD_DEBUG") == "1" ? 1 : 0;
        cached.store(value, std::memory_order_relaxed);
    }
    return value == 1;
}

}  // namespace zr::usd
