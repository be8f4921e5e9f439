# `cpack -G DEB` in the build folder makes quillamore_<version>_<arch>.deb: the installed files under
# /usr, stripped, with the libraries it needs found by dpkg-shlibdeps (dpkg-dev).
set(CPACK_PACKAGE_NAME quillamore)
set(CPACK_PACKAGE_VENDOR "Quillamore developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "puts your windows back for each display setup")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillamore is a tray utility for X11 desktops that remembers where your
windows sit for each display setup, the set of monitors connected at one
time, and puts them back: after a screen lock, sleep, session switch or
monitor unplug and replug, and on demand from named pinned layouts, also onto
a different set of monitors.

It can also move the focused window to another display, undo the last
placement, name setups and displays, and pause. Key bindings and scripts
reach it through the quillamore command or its session-bus interface.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME quillamore)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# A packager puts their own name here: -DCPACK_DEBIAN_PACKAGE_MAINTAINER="Name <address>".
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quillamore developers <quillamore@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
