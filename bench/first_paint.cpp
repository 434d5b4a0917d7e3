// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a program on the current X display and times, from just before the
// fork, the first top-level window whose title contains a given text (case ignored):
// when it is mapped, and when its pixels first differ from one uniform
// colour (painted). Prints "pid <pid> mapped_ms <t> painted_ms <t>" and
// leaves the program running; the caller ends it.
//
//   bench_first_paint [--timeout S] --name TEXT -- PROGRAM [ARGS...]
//
// Top-level windows are watched as children of the root window, so run it
// without a window manager (a manager reparents them into frames).
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

std::string Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t atom)
{
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    std::string s;
    if (r) {
        s.assign(static_cast<const char*>(xcb_get_property_value(r)), size_t(xcb_get_property_value_length(r)));
        free(r);
    }
    return s;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

std::string Lower(std::string s)
{
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    return s;
}

// The title contains the text, case ignored.
bool Titled(xcb_connection_t* c, xcb_window_t w, xcb_atom_t netName, const std::string& text)
{
    const std::string t = Lower(text);
    return Lower(Property(c, w, XCB_ATOM_WM_NAME)).find(t) != std::string::npos
        || (netName != XCB_ATOM_NONE && Lower(Property(c, w, netName)).find(t) != std::string::npos);
}

// More than one pixel value in the window's contents. Only the part on the
// screen can be read: a viewable window's image must lie within it.
bool Painted(xcb_connection_t* c, xcb_screen_t* screen, xcb_window_t w)
{
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!g)
        return false;
    const int width = g->width, height = g->height;
    free(g);
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, screen->root, 0, 0), nullptr);
    if (!t)
        return false;
    const int rx = t->dst_x, ry = t->dst_y;
    free(t);
    const int x0 = rx < 0 ? -rx : 0, y0 = ry < 0 ? -ry : 0;
    const int x1 = rx + width > screen->width_in_pixels ? screen->width_in_pixels - rx : width;
    const int y1 = ry + height > screen->height_in_pixels ? screen->height_in_pixels - ry : height;
    if (x1 <= x0 || y1 <= y0)
        return false;
    xcb_get_image_reply_t* img = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, int16_t(x0), int16_t(y0), uint16_t(x1 - x0), uint16_t(y1 - y0), ~0u),
        nullptr);
    if (!img)
        return false;
    const int len = xcb_get_image_data_length(img);
    const uint8_t* d = xcb_get_image_data(img);
    bool varied = false;
    if (img->depth >= 24 && len >= 8) {
        uint32_t first;
        std::memcpy(&first, d, 4);
        for (int i = 4; i + 4 <= len && !varied; i += 4) {
            uint32_t px;
            std::memcpy(&px, d + i, 4);
            varied = (px & 0xFFFFFFu) != (first & 0xFFFFFFu);
        }
    } else {
        for (int i = 1; i < len && !varied; ++i)
            varied = d[i] != d[0];
    }
    free(img);
    return varied;
}

} // namespace

int main(int argc, char** argv)
{
    std::string name;
    double timeout = 20;
    int i = 1;
    for (; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--name") && i + 1 < argc)
            name = argv[++i];
        else if (!std::strcmp(argv[i], "--timeout") && i + 1 < argc)
            timeout = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--")) {
            ++i;
            break;
        } else
            break;
    }
    if (name.empty() || i >= argc) {
        std::fprintf(stderr, "usage: %s [--timeout S] --name TEXT -- PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t netName = Atom(c, "_NET_WM_NAME");
    xcb_flush(c);

    const Clock::time_point t0 = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return 1;
    if (pid == 0) {
        // Its output goes with ours to stderr: stdout carries the one line,
        // and a caller reading it must not wait for the program to end.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execvp(argv[i], argv + i);
        _exit(127);
    }

    xcb_window_t window = XCB_WINDOW_NONE;
    double mapped = -1;
    while (window == XCB_WINDOW_NONE && MsSince(t0) < timeout * 1000) {
        xcb_generic_event_t* e = xcb_poll_for_event(c);
        if (!e) {
            if (xcb_connection_has_error(c)) {
                std::fprintf(stderr, "the display connection broke\n");
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
            const double at = MsSince(t0);
            if (!m->override_redirect && Titled(c, m->window, netName, name)) {
                window = m->window;
                mapped = at;
            }
        }
        free(e);
    }
    double painted = -1;
    while (window != XCB_WINDOW_NONE && MsSince(t0) < timeout * 1000) {
        if (Painted(c, screen, window)) {
            painted = MsSince(t0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::printf("pid %d mapped_ms %.1f painted_ms %.1f\n", int(pid), mapped, painted);
    xcb_disconnect(c);
    return window == XCB_WINDOW_NONE ? 3 : 0;
}
