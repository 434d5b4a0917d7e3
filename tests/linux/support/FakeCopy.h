// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fakes of the shell's inner parts: the copy engine's UI and the way
// folders reach the file manager.
#include "platform/xdg/FileCopy.h"
#include "platform/xdg/ShellImpl.h"

#include <QList>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace fakecopy {

using platform::filecopy::CopyUi;
using Answer = CopyUi::Answer;

// Orders the calls of every fake UI of a test, across copies.
inline std::atomic<int> g_sequence{0};

// Held through a shared_ptr by the test and its FakeUi, so the results can still be read once the
// UI is gone. FakeUi's methods take the mutex, except cancelled(), which is why cancel is atomic.
struct UiState {
    std::mutex mutex;
    QList<Answer> answers;          // consumed in order; Cancel when exhausted
    QStringList questions;
    QList<platform::CopyProblem> errors;
    // The largest value, in practice never reached. With 10, the first progress() call reporting
    // 10 or more sets cancel.
    quint64 cancelAfter = ~quint64(0);
    quint64 total = 0;
    std::atomic<bool> cancel{false};
    bool holdUntilAbort = false;    // progress() blocks mid-file until abort()
    std::condition_variable aborted;
    // -1 means not called yet; real numbers start at 1.
    int firstCall = -1;
    int lastCall = -1;

    // Takes no lock itself: the caller must hold mutex. If one UI gets calls 1 to 3 and the next
    // starts at 4, the first one's lastCall is below the second's firstCall, which shows that the
    // copies did not overlap.
    void touch()
    {
        const int n = ++g_sequence;
        if (firstCall < 0)
            firstCall = n;
        lastCall = n;
    }
};

class FakeUi : public CopyUi {
public:
    explicit FakeUi(std::shared_ptr<UiState> state = std::make_shared<UiState>()) : s(std::move(state)) {}
    Answer askReplace(const QString& name, const QString&) override
    {
        std::lock_guard lock(s->mutex);
        s->touch();
        s->questions << name;
        return s->answers.isEmpty() ? Answer::Cancel : s->answers.takeFirst();
    }
    void showError(const platform::CopyProblem& problem) override
    {
        std::lock_guard lock(s->mutex);
        s->touch();
        s->errors << problem;
    }
    void progress(quint64 done, quint64 total, const QString&) override
    {
        // A unique_lock, because the wait below must release the mutex for abort() to get in.
        std::unique_lock lock(s->mutex);
        s->touch();
        s->total = total;
        if (done >= s->cancelAfter)
            s->cancel = true;
        // A report of 0 bytes passes, so the block falls after some data is done. If cancel is
        // already set, the wait returns at once.
        if (s->holdUntilAbort && done > 0)
            s->aborted.wait(lock, [this] { return s->cancel.load(); });
    }
    bool cancelled() override { return s->cancel; }
    void abort() override
    {
        std::lock_guard lock(s->mutex);
        // Set under the mutex, so a waiter cannot miss the wake-up between testing cancel and
        // going to sleep.
        s->cancel = true;
        s->aborted.notify_all();
    }

    std::shared_ptr<UiState> s;
};


struct LaunchLog {
    QStringList opened;      // default handler
    QStringList shown;       // file manager
    bool fileManagerAnswers = true;
};

class FakeLauncher : public platform::FolderLauncher {
public:
    explicit FakeLauncher(LaunchLog& log) : log_(log) {}
    bool openWithDefault(const QString& path) override
    {
        log_.opened << path;
        return true;
    }
    void showInFileManager(const QString& path, std::function<void(bool)> done) override
    {
        log_.shown << path;
        // Answers before returning, so a caller's fallback runs inside this call.
        done(log_.fileManagerAnswers);
    }

private:
    LaunchLog& log_;
};

// For copies expected to raise no question: a replace prompt is answered with Cancel, and an error
// shows up as a warning in the test output.
class SilentUi : public platform::filecopy::CopyUi {
public:
    Answer askReplace(const QString&, const QString&) override { return Answer::Cancel; }
    void showError(const platform::CopyProblem& problem) override
    {
        qWarning("copy error %d: %s", int(problem.what), qPrintable(problem.file));
    }
    void progress(quint64, quint64, const QString&) override {}
    bool cancelled() override { return false; }
};

} // namespace fakecopy

using namespace fakecopy;
