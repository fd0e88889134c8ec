#include "core/platform/internal/LogChannel.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "core/platform/internal/Console.h"
#include "core/values/HashMap.h"
#include "core/values/RefCounted.h"

namespace zr::impl {

namespace {

// A registered subscriber. The table holds one reference and every snapshot that may still
// call it holds another, so a record outlives its removal until the last delivery is done.
// `running` and `removed` are guarded by the channel's call mutex.
struct Subscriber : RefCounted {
    Subscriber(void* c, LogCallback cb) : ctx(c), callback(cb) {}
    void* const ctx;
    LogCallback callback;  // guarded by the channel lock
    int running = 0;       // calls under way, on any thread
    bool removed = false;  // out of the table: no new call may start
};

// The calls running on this thread, innermost first, so that unsubscribe() can tell a
// subscriber that removes itself from inside its own callback.
struct CallFrame {
    Subscriber* sub;
    CallFrame* outer;
};
thread_local CallFrame* t_calls = nullptr;

bool isRunningOnThisThread(const Subscriber* sub) {
    for (CallFrame* f = t_calls; f; f = f->outer)
        if (f->sub == sub) return true;
    return false;
}

struct Queued {
    LogType type;
    zr::String text;
};

// One copy of the subscriber table, taken under the channel lock for one message. Small
// tables live on the stack: a message to a few subscribers allocates nothing here.
class Snapshot {
public:
    struct Item {
        Subscriber* sub;
        LogCallback callback;
    };

    explicit Snapshot(uint64_t count)
        : m_items(count <= kInline ? m_inline : new Item[count]), m_capacity(count <= kInline ? kInline : count) {}
    ~Snapshot() {
        for (uint64_t i = 0; i < m_size; ++i) m_items[i].sub->decRef();
        if (m_items != m_inline) delete[] m_items;
    }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    void add(Subscriber* sub) {
        if (m_size == m_capacity) return;  // the table never holds more than it counts
        sub->incRef();
        m_items[m_size++] = {sub, sub->callback};
    }
    uint64_t size() const { return m_size; }
    const Item& operator[](uint64_t i) const { return m_items[i]; }

private:
    static constexpr uint64_t kInline = 8;
    Item m_inline[kInline];
    Item* m_items;
    uint64_t m_capacity;
    uint64_t m_size = 0;
};

}  // namespace

struct LogChannel::State {
    explicit State(uint64_t limit) : queueLimit(limit ? limit : 1) {}

    // Guards everything below but the call bookkeeping. Recursive: subscribers run under it
    // during the flush and may log, subscribe or unsubscribe from there.
    mutable std::recursive_mutex lock;
    LogType lastType = LogType::Info;
    zr::String lastText;
    bool startupFinished = false;
    bool flushing = false;
    std::deque<Queued> queue;
    uint64_t queueLimit;
    uint64_t dropped = 0;
    ds::HashMap<void*, Subscriber*> subscribers;
    zr::String logFileName;

    // Guards Subscriber::running and ::removed; taken after `lock`, never before it.
    std::mutex callMutex;
    std::condition_variable callsDone;

    // Under `lock`: every subscriber, bucket by bucket, each bucket in its order.
    void takeSnapshot(Snapshot& snap) {
        subscribers.forEach([&](void* const&, Subscriber* sub) { snap.add(sub); });
    }

    // Calls every subscriber of `snap` that has not been removed meanwhile.
    void deliver(const Snapshot& snap, LogType type, const char* text) {
        for (uint64_t i = 0; i < snap.size(); ++i) {
            Subscriber* sub = snap[i].sub;
            if (!snap[i].callback) continue;  // a null callback mutes its subscriber
            {
                std::lock_guard<std::mutex> guard(callMutex);
                if (sub->removed) continue;
                ++sub->running;
            }
            RunningCall call(*this, sub);
            snap[i].callback(sub->ctx, type, text);
        }
    }

    // Marks one call as running for its lifetime, also when the callback throws.
    class RunningCall {
    public:
        RunningCall(State& state, Subscriber* sub) : m_state(state), m_frame{sub, t_calls} {
            t_calls = &m_frame;
        }
        ~RunningCall() {
            t_calls = m_frame.outer;
            std::lock_guard<std::mutex> guard(m_state.callMutex);
            if (--m_frame.sub->running == 0 && m_frame.sub->removed) m_state.callsDone.notify_all();
        }
        RunningCall(const RunningCall&) = delete;
        RunningCall& operator=(const RunningCall&) = delete;

    private:
        State& m_state;
        CallFrame m_frame;
    };

    void enqueue(LogType type, const zr::String& text) {
        if (queue.size() >= queueLimit) {
            queue.pop_front();
            ++dropped;
        }
        queue.push_back({type, text});
    }
};

LogChannel::LogChannel(uint64_t queueLimit) : m_state(new State(queueLimit)) {}

LogChannel::~LogChannel() {
    m_state->subscribers.forEach([](void* const&, Subscriber* sub) { sub->decRef(); });
    delete m_state;
}

LogChannel& LogChannel::process() {
    static LogChannel* channel = new LogChannel();
    return *channel;
}

void LogChannel::log(LogType type, const zr::String& text) {
    State& s = *m_state;
    std::unique_lock<std::recursive_mutex> lock(s.lock);
    // A repeat only when both the type and the text repeat: an Error that follows an Info
    // of the same words still reaches the host.
    if (type == s.lastType && text == s.lastText) return;
    s.lastType = type;
    s.lastText = text;
    if (text.isEmpty()) return;

    if (s.startupFinished && !s.subscribers.empty()) {
        Snapshot snap(s.subscribers.size());
        s.takeSnapshot(snap);
        lock.unlock();
        s.deliver(snap, type, text.buf());
        return;
    }
    if (!s.startupFinished) s.enqueue(type, text);
    lock.unlock();
    writeConsoleLine(type, text);
}

void LogChannel::subscribe(void* ctx, LogCallback callback) {
    State& s = *m_state;
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    if (auto* found = s.subscribers.findEntry(ctx)) {
        found->value->callback = callback;
        return;
    }
    auto* sub = new Subscriber(ctx, callback);
    sub->incRef();
    s.subscribers.set(ctx, sub);
}

void LogChannel::unsubscribe(void* ctx) {
    State& s = *m_state;
    Subscriber* sub = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(s.lock);
        auto* found = s.subscribers.findEntry(ctx);
        if (!found) return;
        sub = found->value;
        s.subscribers.erase(ctx);
    }
    {
        std::unique_lock<std::mutex> guard(s.callMutex);
        sub->removed = true;
        // From inside its own callback the subscriber cannot wait for itself; other threads'
        // calls may then still be running.
        if (!isRunningOnThisThread(sub)) s.callsDone.wait(guard, [&] { return sub->running == 0; });
    }
    sub->decRef();
}

void LogChannel::flush() {
    State& s = *m_state;
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    if (s.startupFinished || s.flushing) return;
    s.flushing = true;
    struct Flushing {  // also ends the flush when a callback throws
        State& s;
        ~Flushing() { s.flushing = false; }
    } flushing{s};

    // Messages that subscribers log during the replay are queued too; they are replayed in
    // the same flush, after the batch in hand.
    while (!s.queue.empty() || s.dropped) {
        if (s.dropped) {
            zr::String note = zr::String::format(
                "%llu earlier start-up messages were dropped: only the latest %llu are kept until "
                "the flush.",
                (unsigned long long)s.dropped, (unsigned long long)s.queueLimit);
            s.dropped = 0;
            Snapshot snap(s.subscribers.size());
            s.takeSnapshot(snap);
            s.deliver(snap, LogType::Warning, note.buf());
        }
        std::deque<Queued> batch;
        batch.swap(s.queue);
        for (const Queued& entry : batch) {
            Snapshot snap(s.subscribers.size());
            s.takeSnapshot(snap);
            s.deliver(snap, entry.type, entry.text.buf());
        }
    }
    s.startupFinished = true;
}

bool LogChannel::isStartupFinished() const {
    std::lock_guard<std::recursive_mutex> lock(m_state->lock);
    return m_state->startupFinished;
}

uint64_t LogChannel::subscriberCount() const {
    std::lock_guard<std::recursive_mutex> lock(m_state->lock);
    return m_state->subscribers.size();
}

void LogChannel::setLogFileName(const zr::String& path) {
    std::lock_guard<std::recursive_mutex> lock(m_state->lock);
    m_state->logFileName = path;
}

zr::String LogChannel::logFileName() const {
    std::lock_guard<std::recursive_mutex> lock(m_state->lock);
    return m_state->logFileName;
}

}  // namespace zr::impl
