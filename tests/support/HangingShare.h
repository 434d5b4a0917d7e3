// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A share whose space query waits for a gate, served one request at a time,
// like a server that stopped answering. A FUSE filesystem of the test's own,
// where /dev/fuse can be used and mounting is allowed.
#include <atomic>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sys/statvfs.h>
#include <thread>

// What a hung query waits for; counts the queries that reached it.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> calls{0};
    void wait()
    {
        ++calls;
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return open; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
};

// A space query as a statvfs replacement gives it: a hung one waits for the
// gate and then fails with EIO; any other finds a half-full drive of 4 kB
// blocks.
inline int GatedStatvfs(Gate& gate, bool hung, struct statvfs* out)
{
    if (hung) {
        gate.wait();
        errno = EIO;
        return -1;
    }
    std::memset(out, 0, sizeof *out);
    out->f_bsize = out->f_frsize = 4096;
    out->f_blocks = 1000;
    out->f_bfree = out->f_bavail = 500;
    return 0;
}

#ifdef DORVANE_HAVE_FUSE
#define FUSE_USE_VERSION 34
#include <QFile>
#include <QString>
#include <fuse_lowlevel.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

class HangingShare {
public:
    explicit HangingShare(std::shared_ptr<Gate> gate = std::make_shared<Gate>()) : m_gate(std::move(gate)) {}
    ~HangingShare() { stop(); }
    HangingShare(const HangingShare&) = delete;
    HangingShare& operator=(const HangingShare&) = delete;

    Gate& gate() { return *m_gate; }

    bool start(const QString& folder)
    {
        static fuse_lowlevel_ops ops = [] {
            fuse_lowlevel_ops o{};
            o.getattr = [](fuse_req_t req, fuse_ino_t ino, fuse_file_info*) {
                struct stat st{};
                st.st_ino = ino;
                st.st_mode = S_IFDIR | 0755;
                st.st_nlink = 2;
                fuse_reply_attr(req, &st, 1.0);
            };
            o.statfs = [](fuse_req_t req, fuse_ino_t) {
                static_cast<Gate*>(fuse_req_userdata(req))->wait();
                struct statvfs st{};
                st.f_bsize = st.f_frsize = 4096;
                st.f_blocks = 1000;
                st.f_bfree = st.f_bavail = 500;
                fuse_reply_statfs(req, &st);
            };
            return o;
        }();
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            return false;
        const char* argv[] = {"hanging-share", "-o", "fsname=server:/export,subtype=sshfs"};
        fuse_args args = FUSE_ARGS_INIT(3, const_cast<char**>(argv));
        m_session = fuse_session_new(&args, &ops, sizeof ops, m_gate.get());
        fuse_opt_free_args(&args);   // the parser may have copied them
        if (!m_session)
            return false;
        if (fuse_session_mount(m_session, QFile::encodeName(folder).constData()) != 0) {
            fuse_session_destroy(m_session);
            m_session = nullptr;
            return false;
        }
        m_loop = std::thread([s = m_session] { fuse_session_loop(s); });
        return true;
    }

    void stop()
    {
        if (!m_session)
            return;
        m_gate->release();
        fuse_session_exit(m_session);
        fuse_session_unmount(m_session);
        if (m_loop.joinable())
            m_loop.join();
        fuse_session_destroy(m_session);
        m_session = nullptr;
    }

private:
    std::shared_ptr<Gate> m_gate;
    fuse_session* m_session = nullptr;
    std::thread m_loop;
};
#endif
