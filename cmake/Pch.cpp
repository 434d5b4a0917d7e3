// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the program's shared precompiled header; nothing of its own.
