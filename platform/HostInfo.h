// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

namespace platform {

QString HostName();  // empty when unknown
// The IPv4 address a user wants to read for this host, dotted decimal, or
// empty; gives up after about timeoutMs.
QString HostIPv4(const QString& hostName, int timeoutMs = 1000);

} // namespace platform
