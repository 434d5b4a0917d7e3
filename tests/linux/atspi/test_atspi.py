# SPDX-License-Identifier: GPL-3.0-or-later
# What a screen reader gets over AT-SPI from the real program: each gauge a
# progress bar named by its caption, free amount and capacity with a text
# child per drawn text, the volume row a slider of 0..100 in whole steps,
# and the settings dialog's preview slider at its percentage with the size
# as description. Runs under Xvfb with its own session bus (see
# CMakeLists.txt); argv[1] is the program.
import os
import subprocess
import sys
import tempfile
import time

import pyatspi


def fail(msg):
    print("FAIL:", msg)
    sys.exit(1)


def find_app(name, timeout=20):
    until = time.time() + timeout
    while time.time() < until:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        time.sleep(0.3)
    return None


def walk(o):
    yield o
    for c in o:
        if c is not None:
            yield from walk(c)


def value(o):
    v = o.queryValue()
    return v.currentValue, v.minimumValue, v.maximumValue, v.minimumIncrement


def main():
    program = sys.argv[1]
    home = tempfile.mkdtemp()
    os.makedirs(home + "/config/dorvane")
    dword = lambda k, v: '"%s"=dword:%08x\n' % (k, v)
    with open(home + "/config/dorvane/registry.reg", "w") as f:
        f.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Velmora_Danet\\Kiblor]\n"
                + dword("Left", 100) + dword("Top", 100) + dword("Display drives", 1 | 8 | 128 | 8192)
                + dword("Auto launch", 0) + "\n")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/config", QT_QPA_PLATFORM="xcb",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", LC_ALL="C.UTF-8")
    pyatspi.Registry.getDesktop(0)   # the registry runs before the program joins
    proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL)
    try:
        app = find_app("Kiblor")
        if app is None:
            fail("the program is not on the accessibility bus")
        time.sleep(1.5)   # the first refresh has filled the gauges
        bars = [o for o in walk(app) if o.getRole() == pyatspi.ROLE_PROGRESS_BAR]
        if not bars:
            fail("no gauge")
        for bar in bars:
            texts = [c.name for c in bar if c is not None and c.getRole() == pyatspi.ROLE_LABEL]
            if len(texts) != 4:
                fail("gauge %r has the children %r" % (bar.name, texts))
            caption, free, capacity, percent = texts
            if bar.name != ", ".join(t for t in (caption, free, capacity) if t):
                fail("gauge %r does not read as its texts %r" % (bar.name, texts))
            cur, lo, hi, step = value(bar)
            if not (lo == 0.0 and hi == 100.0 and step == 1.0 and 0 <= cur <= 100):
                fail("gauge %r has the value %r" % (bar.name, (cur, lo, hi, step)))
            if percent and percent != "%d%%" % cur:
                fail("gauge %r shows %r for %r" % (bar.name, percent, cur))
            print("gauge:", repr(bar.name), "value", cur, "texts", texts)
        sliders = [o for o in walk(app) if o.getRole() == pyatspi.ROLE_SLIDER]
        if len(sliders) != 1 or sliders[0].name != "Vol.":
            fail("volume row: %r" % [s.name for s in sliders])
        cur, lo, hi, step = value(sliders[0])
        if (lo, hi, step) != (0.0, 100.0, 1.0) or cur != int(cur):
            fail("volume row value %r" % ((cur, lo, hi, step),))
        print("volume row:", repr(sliders[0].name), cur)

        # The settings, by the keyboard; the preview slider is on the page
        # it opens on.
        # Without a window manager the keys go to the window under the
        # pointer.
        x, y, w, h = bars[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2)], check=True)
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", "Menu"], check=True)
        preview = None
        until = time.time() + 15
        while preview is None and time.time() < until:
            time.sleep(0.5)
            preview = next((o for o in walk(app) if o.getRole() == pyatspi.ROLE_SLIDER and o.name == "Test"), None)
        if preview is None:
            fail("no preview slider in the settings dialog")
        cur, lo, hi, step = value(preview)
        if (cur, lo, hi, step) != (100.0, 0.0, 100.0, 1.0):
            fail("preview value %r" % ((cur, lo, hi, step),))
        if preview.description != "200 Mo":
            fail("preview description %r" % preview.description)
        print("preview:", repr(preview.name), cur, repr(preview.description))
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
    print("PASS")


main()
