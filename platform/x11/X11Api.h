#pragma once
// libX11 and libXtst for the platform layer's X sources: include this in place of <X11/Xlib.h>
// and <X11/extensions/XTest.h>. Each library is opened on the first call of one of its functions
// below; without it each reports failure as the library itself would (no display, no extension).
// Xlib's headers define short macros (None, Bool, Status, True): a source that includes this is
// compiled on its own, never batched with other sources.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "platform/LazyLibrary.h"

namespace platform::x11_api {

inline ::platform::LazyLibrary& X11Library() {
    static ::platform::LazyLibrary library("libX11.so.6");
    return library;
}

inline ::platform::LazyLibrary& XTestLibrary() {
    static ::platform::LazyLibrary library("libXtst.so.6");
    return library;
}

PLATFORM_LAZY_FUNCTION(X11Library, XOpenDisplay, nullptr)
PLATFORM_LAZY_FUNCTION(X11Library, XCloseDisplay, 0)
PLATFORM_LAZY_FUNCTION(X11Library, XDefaultRootWindow, 0)
PLATFORM_LAZY_FUNCTION(X11Library, XDefaultScreen, 0)
PLATFORM_LAZY_FUNCTION(X11Library, XDisplayWidth, 0)
PLATFORM_LAZY_FUNCTION(X11Library, XDisplayHeight, 0)
PLATFORM_LAZY_FUNCTION(X11Library, XQueryTree, 0)
PLATFORM_LAZY_FUNCTION(X11Library, XFetchName, 0)
PLATFORM_LAZY_FUNCTION(X11Library, XFree, 0)
PLATFORM_LAZY_FUNCTION(X11Library, XGetWindowAttributes, 0)
PLATFORM_LAZY_FUNCTION(X11Library, XTranslateCoordinates, False)
PLATFORM_LAZY_FUNCTION(X11Library, XRaiseWindow, 0)
PLATFORM_LAZY_FUNCTION(X11Library, XSetInputFocus, 0)
PLATFORM_LAZY_FUNCTION(X11Library, XGetInputFocus, 0)
PLATFORM_LAZY_FUNCTION(X11Library, XStringToKeysym, NoSymbol)
PLATFORM_LAZY_FUNCTION(X11Library, XKeysymToKeycode, 0)
PLATFORM_LAZY_FUNCTION(X11Library, XFlush, 0)
PLATFORM_LAZY_FUNCTION(X11Library, XSync, 0)
PLATFORM_LAZY_FUNCTION(X11Library, XQueryPointer, False)
PLATFORM_LAZY_FUNCTION(X11Library, XGetImage, nullptr)
PLATFORM_LAZY_FUNCTION(X11Library, XSetErrorHandler, nullptr)
PLATFORM_LAZY_FUNCTION(X11Library, XInternAtom, None)
PLATFORM_LAZY_FUNCTION(X11Library, XGetWindowProperty, BadImplementation)
PLATFORM_LAZY_FUNCTION(X11Library, XGetWMProtocols, 0)
PLATFORM_LAZY_FUNCTION(X11Library, XSendEvent, 0)

PLATFORM_LAZY_FUNCTION(XTestLibrary, XTestQueryExtension, False)
PLATFORM_LAZY_FUNCTION(XTestLibrary, XTestFakeMotionEvent, 0)
PLATFORM_LAZY_FUNCTION(XTestLibrary, XTestFakeRelativeMotionEvent, 0)
PLATFORM_LAZY_FUNCTION(XTestLibrary, XTestFakeButtonEvent, 0)
PLATFORM_LAZY_FUNCTION(XTestLibrary, XTestFakeKeyEvent, 0)

}  // namespace platform::x11_api
