// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The standard error box replaced for the life of the object: the texts are
// kept instead of shown, and onShow runs where the box would be up.
#include "platform/Desktop.h"

#include <QStringList>
#include <functional>

class FakeErrorBox : public platform::ErrorBox {
public:
    QStringList shown;
    std::function<void(const QString& text)> onShow;

    FakeErrorBox() { platform::setErrorBox(this); }
    ~FakeErrorBox() override { platform::setErrorBox(nullptr); }
    FakeErrorBox(const FakeErrorBox&) = delete;
    FakeErrorBox& operator=(const FakeErrorBox&) = delete;

    void Show(const QString& text) override
    {
        shown << text;
        if (onShow)
            onShow(text);
    }
};
