// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts that the platform layer shows to the user. The program gives them,
// from its language file, at start; until then they are empty. "%1" and
// "%2" stand for the names given with each text.
#include "platform/CopyProblem.h"

#include <QString>
#include <functional>
#include <mutex>

namespace platform {

struct CopyTexts {
    // Progress dialog
    QString title;
    QString copying;
    QString copyingName;       // %1 file name
    QString stop;
    // Replace question: %1 the name, %2 the destination folder
    QString replaceQuestion;
    QString replace;
    QString replaceAll;
    QString skip;
    QString cancel;
    // The sentence for a problem; must be callable from any thread.
    std::function<QString(const CopyProblem&)> describe;
};

namespace detail {
struct TextStore {
    std::mutex mutex;
    CopyTexts copy;
};
inline TextStore& textStore()
{
    static TextStore s;
    return s;
}
} // namespace detail

// Copies, so that a worker thread may take them while the GUI sets them.
inline CopyTexts copyTexts()
{
    std::lock_guard lock(detail::textStore().mutex);
    return detail::textStore().copy;
}
inline void SetCopyTexts(const CopyTexts& texts)
{
    std::lock_guard lock(detail::textStore().mutex);
    detail::textStore().copy = texts;
}
} // namespace platform
