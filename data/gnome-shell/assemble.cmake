# Lays out one form of the extension as GNOME Shell loads it: the form's extension.js and metadata.json,
# the shared service.js (with an export for the ES-module form) and the bus interface it exports.
# Run with -DFORM=legacy|modules -DSOURCE=data/gnome-shell -DINTERFACE=... -DOUT=folder
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
file(COPY "${SOURCE}/${FORM}/extension.js" "${SOURCE}/${FORM}/metadata.json" "${INTERFACE}" DESTINATION "${OUT}")
file(READ "${SOURCE}/service.js" service)
if(FORM STREQUAL "modules")
    string(APPEND service "\nexport {QuillamoreService};\n")
endif()
file(WRITE "${OUT}/service.js" "${service}")
