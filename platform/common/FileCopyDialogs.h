// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The copy engine's user interface made of Qt dialogs. Created and
// deleted on the GUI thread; the engine calls it from the worker thread
// and waits for the answers.
#include "platform/UserTexts.h"
#include "platform/common/CopyUi.h"

#include <QObject>

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>

class QProgressDialog;
class QWidget;

namespace platform::filecopy {

class DialogCopyUi : public QObject, public CopyUi {
    Q_OBJECT
public:
    explicit DialogCopyUi(QWidget* owner, CopyTexts texts = copyTexts());
    ~DialogCopyUi() override;

    Answer askReplace(const QString& name, const QString& folder) override;
    void showError(const CopyProblem& problem) override;
    void progress(quint64 doneBytes, quint64 totalBytes, const QString& currentName) override;
    bool cancelled() override { return cancelled_.load(); }
    void abort() override;

    static constexpr int kShowAfterMs = 500;

private:
    // Runs ask on the GUI thread and waits for its result.
    int onGuiThread(std::function<int()> ask);
    QWidget* dialogParent() const;
    void tick();

    const CopyTexts texts_;
    QPointer<QWidget> owner_;
    QPointer<QProgressDialog> dialog_;
    QTimer timer_;
    QElapsedTimer sinceStart_;

    std::atomic<bool> cancelled_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> asking_{false};

    std::mutex mutex_;
    std::condition_variable answered_;
    bool aborted_ = false;
    quint64 done_ = 0;
    quint64 total_ = 0;
    QString current_;
};

} // namespace platform::filecopy
