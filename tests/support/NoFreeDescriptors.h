// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every descriptor the process may open taken, for the life of the object:
// opens fail with EMFILE, as under a low limit set from outside.
#include <QtGlobal>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

class NoFreeDescriptors {
public:
    NoFreeDescriptors()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_old);
        rlimit low = m_old;
        low.rlim_cur = qMin<rlim_t>(m_old.rlim_cur, 256);
        ::setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            m_fds.push_back(fd);
    }
    ~NoFreeDescriptors()
    {
        for (int fd : m_fds)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &m_old);
    }
    NoFreeDescriptors(const NoFreeDescriptors&) = delete;
    NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

private:
    rlimit m_old;
    std::vector<int> m_fds;
};
