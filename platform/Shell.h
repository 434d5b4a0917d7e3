// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shell actions on drives: open a drive in the file manager, copy dropped
// files to a drive's root.
#include <QString>
#include <QStringList>

class QWidget;

namespace platform {

class Shell {
public:
    virtual ~Shell() = default;
    // verb "open" or "explore"; file is a drive letter followed by ':'.
    virtual bool ShellExecute(QWidget* owner, const QString& verb, const QString& file) = 0;
    // One copy operation: sources (local paths) into destination, a drive
    // root such as "D:\\". Returns at once; the copy runs in the background
    // with its own progress and question dialogs.
    virtual void CopyFiles(QWidget* owner, const QStringList& sources, const QString& destination) = 0;
};

Shell& shell();
void setShell(Shell* fake);   // nullptr restores the system's

} // namespace platform
