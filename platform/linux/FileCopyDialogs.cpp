/*
 * Lets a copy running on a worker thread ask questions, report errors and show progress through Qt
 * windows owned by the GUI thread. Questions and errors are queued to this object's thread while
 * the worker sleeps until an answer or abort(). Progress never waits: the worker leaves its
 * numbers under the mutex and a timer on the GUI side picks them up. Asking from the GUI thread
 * itself would block the event loop that has to deliver the answer.
 */
#include "platform/linux/FileCopyDialogs.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QWidget>

#include <optional>

namespace platform::filecopy {

namespace {
const QString kTitle = QStringLiteral("Copying files");
}

DialogCopyUi::DialogCopyUi(QWidget* owner) : owner_(owner)
{
    // Polling keeps redraws to about ten a second, however often the worker reports.
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, &DialogCopyUi::tick);
    timer_.start();
}

DialogCopyUi::~DialogCopyUi()
{
    delete dialog_.data();
}

void DialogCopyUi::abort()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so a worker about to sleep in onGuiThread() either sees the flag or
        // gets the wake-up.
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
    // Shared with the queued lambda: after an abort this call returns while a box may still be
    // open, and its late answer needs somewhere to go.
    auto answer = std::make_shared<std::optional<int>>();
    std::unique_lock lock(mutex_);
    if (aborted_)
        return -1;
    // The lambda runs on this object's thread; it is dropped with the
    // object, and the wait below ends on abort() before that can happen.
    QMetaObject::invokeMethod(this, [this, ask = std::move(ask), answer] {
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
    // An answer that arrived together with an abort still counts; -1 means there is none.
    return answer->has_value() ? **answer : -1;
}

CopyUi::Answer DialogCopyUi::askReplace(const QString& name, const QString& folder)
{
    const int a = onGuiThread([this, name, folder]() -> int {
        // Both names go into one arg() call, so a file called "%2" is not itself replaced by the
        // folder.
        QMessageBox box(QMessageBox::Question, kTitle,
                        QStringLiteral("\u201c%1\u201d already exists in %2.\nDo you want to replace it?")
                            .arg(name, folder),
                        QMessageBox::NoButton, dialogParent());
        box.setTextFormat(Qt::PlainText);
        QPushButton* replace = box.addButton(QStringLiteral("&Replace"), QMessageBox::AcceptRole);
        QPushButton* all = box.addButton(QStringLiteral("Replace &all"), QMessageBox::AcceptRole);
        QPushButton* skip = box.addButton(QStringLiteral("&Skip"), QMessageBox::RejectRole);
        QPushButton* cancel = box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(replace);
        // Escape and closing the window count as this button and reach the final return.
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
    // An aborted question cancels the copy instead of replacing or skipping the file.
    return a < 0 ? Answer::Cancel : Answer(a);
}

void DialogCopyUi::showError(const QString& message)
{
    onGuiThread([this, message] {
        QMessageBox box(QMessageBox::Warning, kTitle, message, QMessageBox::Ok, dialogParent());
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
    // An empty name keeps the last one on display.
    if (!currentName.isEmpty())
        current_ = currentName;
    // Only the first report starts the clock, and it does so on the GUI thread, where tick() reads
    // it.
    if (!started_.exchange(true))
        QMetaObject::invokeMethod(this, [this] { sinceStart_.start(); }, Qt::QueuedConnection);
}

void DialogCopyUi::tick()
{
    // The clock is invalid until the first report has been delivered. After a cancel the dialog
    // gets no more updates.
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
        dialog_->setWindowTitle(kTitle);
        dialog_->setWindowModality(Qt::NonModal);
        // Without these two the dialog would reset and hide itself on reaching its maximum.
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
    // Thousandths fit the dialog's int range where byte counts may not: 1,500,000 of 4,000,000
    // bytes gives 375. An unknown total stays at 0, and a done count above the total stops at
    // 1000.
    const int permille = total ? int(qMin<quint64>(1000, done * 1000 / total)) : 0;
    dialog_->setLabelText(current.isEmpty() ? QStringLiteral("Copying\u2026")
                                            : QStringLiteral("Copying \u201c%1\u201d\u2026").arg(current));
    dialog_->setValue(permille);
}

} // namespace platform::filecopy
