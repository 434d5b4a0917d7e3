// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/common/FileCopyDialogs.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QWidget>

#include <cstring>
#include <optional>

namespace platform::filecopy {

// Lets a copying thread talk to the user through dialogs that live on the GUI thread. Questions
// and errors are queued to that thread while the worker sleeps until an answer or an abort.
// Progress only leaves its numbers under the mutex, and a timer on the GUI thread picks them up
// and paints them. The stop button and abort() set a flag that the engine polls. abort() must come
// before destruction while a worker may be waiting.
DialogCopyUi::DialogCopyUi(QWidget* owner, CopyTexts texts) : texts_(std::move(texts)), owner_(owner)
{
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, &DialogCopyUi::tick);
    timer_.start();
}

DialogCopyUi::~DialogCopyUi()
{
    // The owner is the dialog's parent and may have deleted it already; the QPointer is then null
    // and this does nothing.
    delete dialog_.data();
}

void DialogCopyUi::abort()
{
    {
        // Set under the mutex so that a worker about to wait cannot miss the wake-up.
        std::lock_guard lock(mutex_);
        aborted_ = true;
    }
    cancelled_ = true;
    answered_.notify_all();
}

QWidget* DialogCopyUi::dialogParent() const
{
    if (dialog_ && dialog_->isVisible())
        return dialog_;
    return owner_;
}

int DialogCopyUi::onGuiThread(std::function<int()> ask)
{
    // Shared with the lambda, because an abort can end this call while the box is still open and
    // its answer is yet to be written.
    auto answer = std::make_shared<std::optional<int>>();
    // Never call this on the GUI thread: the wait would block the event loop that has to run the
    // lambda.
    std::unique_lock lock(mutex_);
    if (aborted_)
        return -1;
    // The lambda runs on this object's thread; it is dropped with the
    // object, and the wait below ends on abort() before that can happen.
    QMetaObject::invokeMethod(this, [this, ask = std::move(ask), answer] {
        // The box runs its own event loop, so tick() still fires; this keeps it from opening the
        // progress dialog over the question.
        asking_ = true;
        const int a = ask();
        asking_ = false;
        {
            std::lock_guard inner(mutex_);
            *answer = a;
        }
        answered_.notify_all();
    }, Qt::QueuedConnection);
    answered_.wait(lock, [&] { return aborted_ || answer->has_value(); });
    return answer->has_value() ? **answer : -1;
}

CopyUi::Answer DialogCopyUi::askReplace(const QString& name, const QString& folder)
{
    const int a = onGuiThread([this, name, folder]() -> int {
        QMessageBox box(QMessageBox::Question, texts_.title, texts_.replaceQuestion.arg(name, folder),
                        QMessageBox::NoButton, dialogParent());
        box.setTextFormat(Qt::PlainText);
        QPushButton* replace = box.addButton(texts_.replace, QMessageBox::AcceptRole);
        QPushButton* all = box.addButton(texts_.replaceAll, QMessageBox::AcceptRole);
        QPushButton* skip = box.addButton(texts_.skip, QMessageBox::RejectRole);
        QPushButton* cancel = box.addButton(texts_.cancel, QMessageBox::RejectRole);
        box.setDefaultButton(replace);
        box.setEscapeButton(cancel);
        box.exec();
        const QAbstractButton* clicked = box.clickedButton();
        if (clicked == replace)
            return int(Answer::Replace);
        if (clicked == all)
            return int(Answer::ReplaceAll);
        if (clicked == skip)
            return int(Answer::Skip);
        return int(Answer::Cancel);
    });
    // Answers count from 0, so -1 can only mean that an abort came first.
    return a < 0 ? Answer::Cancel : Answer(a);
}

void DialogCopyUi::showError(const CopyProblem& problem)
{
    QString message;
    if (texts_.describe) {
        message = texts_.describe(problem);
    } else {
        // No words from the program (a test, or before the start set
        // them): the names and the system's own reason.
        message = problem.files.isEmpty() ? problem.file : problem.files.join(u'\n');
        if (problem.error)
            message += u'\n' + QString::fromLocal8Bit(std::strerror(problem.error));
    }
    // The result is ignored; waiting for it holds the worker until the warning is closed.
    onGuiThread([this, message] {
        QMessageBox box(QMessageBox::Warning, texts_.title, message, QMessageBox::Ok, dialogParent());
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 0;
    });
}

void DialogCopyUi::progress(quint64 doneBytes, quint64 totalBytes, const QString& currentName)
{
    std::lock_guard lock(mutex_);
    done_ = doneBytes;
    total_ = totalBytes;
    if (!currentName.isEmpty())
        current_ = currentName;
    // Only the first call starts the clock, and does so on the GUI thread, where tick() reads it.
    if (!started_.exchange(true))
        QMetaObject::invokeMethod(this, [this] { sinceStart_.start(); }, Qt::QueuedConnection);
}

void DialogCopyUi::tick()
{
    if (!sinceStart_.isValid() || cancelled_)
        return;
    quint64 done, total;
    QString current;
    {
        std::lock_guard lock(mutex_);
        done = done_;
        total = total_;
        current = current_;
    }
    if (!dialog_) {
        // Quick copies finish without a dialog; a question shown first
        // keeps its own window.
        if (sinceStart_.elapsed() < kShowAfterMs || asking_)
            return;
        dialog_ = new QProgressDialog(owner_);
        dialog_->setWindowTitle(texts_.title);
        dialog_->setCancelButtonText(texts_.stop);
        dialog_->setWindowModality(Qt::NonModal);
        // Otherwise reaching 1000 would reset and hide the dialog before the copy has ended.
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->setMinimumDuration(0);
        dialog_->setRange(0, 1000);
        auto* label = new QLabel(dialog_);
        label->setTextFormat(Qt::PlainText);   // file names are not markup
        dialog_->setLabel(label);
        connect(dialog_, &QProgressDialog::canceled, this, [this] { cancelled_ = true; });
        dialog_->show();
    }
    // Rounded down: 1 of 3 bytes gives 333. A zero total shows 0, and a count past the total stays
    // at 1000.
    const int permille = total ? int(qMin<quint64>(1000, done * 1000 / total)) : 0;
    dialog_->setLabelText(current.isEmpty() ? texts_.copying : texts_.copyingName.arg(current));
    dialog_->setValue(permille);
}

} // namespace platform::filecopy
