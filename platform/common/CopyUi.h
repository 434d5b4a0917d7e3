// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The copy engine's questions and progress, as a port's engine asks them
// and the shared dialogs answer them.
#include "platform/CopyProblem.h"

#include <QString>
#include <QtGlobal>

namespace platform::filecopy {

// What the engine needs from the user. Every call comes from the copying
// thread; an implementation that shows dialogs marshals to the GUI thread.
class CopyUi {
public:
    enum class Answer { Replace, ReplaceAll, Skip, Cancel };
    virtual ~CopyUi() = default;
    // "name" already exists in folder; asked once per file unless answered
    // ReplaceAll.
    virtual Answer askReplace(const QString& name, const QString& folder) = 0;
    // The operation stops after this (or ends, for special files passed
    // over).
    virtual void showError(const platform::CopyProblem& problem) = 0;
    virtual void progress(quint64 doneBytes, quint64 totalBytes, const QString& currentName) = 0;
    virtual bool cancelled() = 0;
    // From any thread, at shutdown: pending and later questions answer
    // Cancel and cancelled() turns true.
    virtual void abort() {}
};

} // namespace platform::filecopy
