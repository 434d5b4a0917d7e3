// SPDX-License-Identifier: GPL-3.0-or-later
// Empty: a layer's link check takes all its code from the layer's archive.
