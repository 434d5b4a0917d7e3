#pragma once
#include <QtGlobal>

// RIXLIB_BUILDING is defined while the gauge unit itself is compiled.
#if defined(RIXLIB_BUILDING)
#  define RIXLIB_EXPORT Q_DECL_EXPORT
#else
#  define RIXLIB_EXPORT Q_DECL_IMPORT
#endif
