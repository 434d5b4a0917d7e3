// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the store reported and which error boxes came up since reset() (the
// store itself shows no box; its callers word and show its problems).
#include "platform/Registry.h"
#include "tests/support/FakeErrorBox.h"

#include <QList>
#include <QStringList>

struct StoreReports {
    QStringList boxes;
    FakeErrorBox box;

    StoreReports()
    {
        box.onShow = [this](const QString& t) { boxes << t; };
    }

    void reset()
    {
        boxes.clear();
        m_problems.clear();
        platform::TakeStoreProblems();
    }

    QList<platform::StoreProblem>& problems()
    {
        m_problems << platform::TakeStoreProblems();
        return m_problems;
    }

private:
    QList<platform::StoreProblem> m_problems;
};
