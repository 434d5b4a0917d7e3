// SPDX-License-Identifier: GPL-3.0-or-later
// The no-taskbar hint on a real X server (run under Xvfb), bare and under
// a window manager that rewrites _NET_WM_STATE itself.
#include "platform/Desktop.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

xcb_connection_t* conn()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t atom(const char* name)
{
    auto* r = xcb_intern_atom_reply(conn(), xcb_intern_atom(conn(), 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

QList<xcb_atom_t> atomList(xcb_window_t w, const char* property)
{
    QList<xcb_atom_t> out;
    auto* r = xcb_get_property_reply(conn(), xcb_get_property(conn(), 0, w, atom(property), XCB_ATOM_ANY, 0, 1024), nullptr);
    if (r && r->format == 32) {
        const auto* d = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
            out << d[i];
    }
    std::free(r);
    return out;
}

bool skipsTaskbar(const QWidget& w)
{
    const QList<xcb_atom_t> s = atomList(xcb_window_t(w.windowHandle()->winId()), "_NET_WM_STATE");
    return s.contains(atom("_NET_WM_STATE_SKIP_TASKBAR")) && s.contains(atom("_NET_WM_STATE_SKIP_PAGER"));
}

xcb_window_t root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(conn())).data->root;
}

} // namespace

class TestTaskbar : public QObject {
    Q_OBJECT

    QProcess m_wm;

    // Show, re-create through a flag change, hide and show again: the
    // states are there after each step.
    void exercise(bool managed)
    {
        QWidget w(nullptr, Qt::Tool | Qt::WindowCloseButtonHint);
        w.resize(125, 96);
        platform::desktop().SetNoTaskbarEntry(&w);
        QVERIFY(skipsTaskbar(w));       // on the unmapped window already
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(300);   // let the window manager rewrite the state first
        QTRY_VERIFY_WITH_TIMEOUT(skipsTaskbar(w), 5000);

        w.setWindowFlags(w.windowFlags() | Qt::WindowStaysOnTopHint);
        platform::desktop().SetNoTaskbarEntry(&w);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(300);   // let the window manager rewrite the state first
        QTRY_VERIFY_WITH_TIMEOUT(skipsTaskbar(w), 5000);
        QVERIFY(atomList(xcb_window_t(w.windowHandle()->winId()), "_NET_WM_STATE").contains(atom("_NET_WM_STATE_ABOVE")));

        // Even without a second call the states follow a re-created window.
        w.setWindowFlags(w.windowFlags() & ~Qt::WindowStaysOnTopHint);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(300);   // let the window manager rewrite the state first
        QTRY_VERIFY_WITH_TIMEOUT(skipsTaskbar(w), 5000);

        w.hide();
        QTest::qWait(100);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(300);   // let the window manager rewrite the state first
        QTRY_VERIFY_WITH_TIMEOUT(skipsTaskbar(w), 5000);

        // A window that is already mapped gets the states too. Under a
        // window manager that is a request it may apply late or not at all
        // (fluxbox drops it now and then), and the program never relies on
        // it: it marks its windows before they are mapped.
        if (managed)
            return;
        QWidget late(nullptr, Qt::Tool);
        late.resize(50, 50);
        late.show();
        QVERIFY(QTest::qWaitForWindowExposed(&late));
        platform::desktop().SetNoTaskbarEntry(&late);
        QTRY_VERIFY_WITH_TIMEOUT(skipsTaskbar(late), 5000);
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (xcb platform)");
    }

    void withoutWindowManager() { exercise(false); }

    void withFluxbox()
    {
        const QString fluxbox = QStandardPaths::findExecutable("fluxbox");
        if (fluxbox.isEmpty())
            QSKIP("fluxbox is not installed");
        m_wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_wm.start(fluxbox, {});
        QTRY_VERIFY_WITH_TIMEOUT(!atomList(root(), "_NET_SUPPORTING_WM_CHECK").isEmpty(), 10000);
        exercise(true);
    }

    void cleanupTestCase()
    {
        if (m_wm.state() != QProcess::NotRunning) {
            m_wm.terminate();
            if (!m_wm.waitForFinished(5000))
                m_wm.kill();
        }
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestTaskbar t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_taskbar.moc"
