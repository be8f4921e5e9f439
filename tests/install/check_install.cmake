# Installs the build into a fresh prefix and checks every file lands where desktops look for it, and that
# the launcher entry names and shows the program as the open-at-login entry does.
# Run with -DBUILD_DIR=... -DSOURCE_DIR=... -DPREFIX=...
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${installed})")
endif()

foreach(path
        bin/quillamore
        share/applications/org.quillamore.Quillamore.desktop
        share/metainfo/org.quillamore.Quillamore.metainfo.xml
        share/icons/hicolor/scalable/apps/org.quillamore.Quillamore.svg
        share/dbus-1/interfaces/org.quillamore.Quillamore.xml
        share/dbus-1/interfaces/org.quillamore.Shell1.xml
        share/gnome-shell/extensions/quillamore@quillamore.org/metadata.json
        share/gnome-shell/extensions/quillamore@quillamore.org/extension.js
        share/gnome-shell/extensions/quillamore@quillamore.org/service.js
        share/gnome-shell/extensions/quillamore@quillamore.org/org.quillamore.Shell1.xml
        share/quillamore/gnome-shell/legacy/quillamore@quillamore.org/extension.js
        share/quillamore/gnome-shell/legacy/quillamore@quillamore.org/service.js
        share/quillamore/gnome-shell/modules/quillamore@quillamore.org/extension.js
        share/quillamore/gnome-shell/modules/quillamore@quillamore.org/service.js
        share/quillamore/gnome-shell/modules/quillamore@quillamore.org/metadata.json
        share/man/man1/quillamore.1.gz
        share/bash-completion/completions/quillamore
        share/zsh/vendor-completions/_quillamore
        share/doc/quillamore/copyright
        share/doc/quillamore/changelog.gz)
    if(NOT EXISTS "${PREFIX}/${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()

file(STRINGS "${PREFIX}/share/applications/org.quillamore.Quillamore.desktop" entry)
foreach(line "Exec=quillamore" "Icon=org.quillamore.Quillamore" "Name=Quillamore")
    if(NOT line IN_LIST entry)
        message(FATAL_ERROR "the launcher entry lacks ${line}")
    endif()
endforeach()

# the entry the General pane writes for open at login shows the same name, comment and icon
file(READ "${SOURCE_DIR}/src/platform/xdg/AutostartLoginItem.cpp" autostart)
foreach(line IN LISTS entry)
    if(line MATCHES "^(Name|Comment|Icon)=")
        string(FIND "${autostart}" "\"${line}\\n\"" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "the open-at-login entry does not say ${line}")
        endif()
    endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
