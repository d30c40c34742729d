# Builds the Debian package into a fresh folder and checks it: one .deb, dependencies that name the Qt
# and OpenSSL libraries, the program alone in usr/bin, the manual page, copyright file and changelog,
# no maintainer scripts (so removing it cannot touch anyone's vault), and lintian finds no error and
# no warning in it.
# cmake -DCPACK=<cpack> -DBUILD_DIR=<build> -DOUT=<folder> -DAPP_ID=<id> -DVERSION=<version>
#       -P CheckPackage.cmake
set(failures "")
macro(fail text)
    string(APPEND failures "  ${text}\n")
endmacro()

file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND ${CPACK} -G DEB -B ${OUT} --config ${BUILD_DIR}/CPackConfig.cmake
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cpack -G DEB failed:\n${out}")
endif()
file(GLOB debs "${OUT}/*.deb")
list(LENGTH debs count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "cpack made ${count} packages: ${debs}")
endif()
get_filename_component(name "${debs}" NAME)
if(NOT name MATCHES "^torvanel_[0-9.]+_[a-z0-9]+\\.deb$")
    fail("the package is named ${name}")
endif()

execute_process(COMMAND dpkg-deb -f ${debs} Depends OUTPUT_VARIABLE depends OUTPUT_STRIP_TRAILING_WHITESPACE)
foreach(library libc6 libstdc\\+\\+6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libssl3 wl-clipboard)
    if(NOT depends MATCHES "(^|, )${library}( |,|$)")
        fail("Depends does not name ${library}: ${depends}")
    endif()
endforeach()

execute_process(COMMAND dpkg-deb -f ${debs} Recommends OUTPUT_VARIABLE recommends OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT recommends MATCHES "(^|, )qt6-wayland( |,|$)")
    fail("Recommends does not name qt6-wayland: ${recommends}")
endif()

execute_process(COMMAND dpkg-deb -c ${debs} OUTPUT_VARIABLE listing)
string(REGEX MATCHALL "\\./usr/bin/[^\n]+" programs "${listing}")
if(NOT programs STREQUAL "./usr/bin/torvanel")
    fail("usr/bin holds '${programs}', not torvanel alone")
endif()
foreach(path ./usr/share/torvanel/Torvanel_Help.chm ./usr/share/applications/${APP_ID}.desktop
        ./usr/share/metainfo/${APP_ID}.metainfo.xml ./usr/share/icons/hicolor/256x256/apps/torvanel.png
        ./usr/share/icons/hicolor/scalable/apps/torvanel.svg ./usr/share/man/man1/torvanel.1.gz
        ./usr/share/doc/torvanel/copyright ./usr/share/doc/torvanel/changelog.gz)
    string(FIND "${listing}" " ${path}\n" at)
    if(at EQUAL -1)
        fail("the package lacks ${path}")
    endif()
endforeach()
if(NOT listing MATCHES "-rwxr-xr-x root/root [^\n]* \\./usr/bin/torvanel\n")
    fail("usr/bin/torvanel is not an executable owned by root")
endif()

file(REMOVE_RECURSE "${OUT}/control")
execute_process(COMMAND dpkg-deb -e ${debs} ${OUT}/control)
file(GLOB control RELATIVE "${OUT}/control" "${OUT}/control/*")
list(REMOVE_ITEM control control md5sums)
if(NOT control STREQUAL "")
    fail("the package carries maintainer scripts: ${control}")
endif()

# The changelog's newest entry is the version the package says it is.
execute_process(COMMAND dpkg-deb -f ${debs} Version OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT version STREQUAL VERSION)
    fail("the package's version is '${version}', not ${VERSION}")
endif()
file(REMOVE_RECURSE "${OUT}/contents")
execute_process(COMMAND dpkg-deb -x ${debs} ${OUT}/contents)
set(changelog "${OUT}/contents/usr/share/doc/torvanel/changelog.gz")
if(EXISTS "${changelog}")
    execute_process(COMMAND gzip -dc "${changelog}" OUTPUT_VARIABLE text)
    string(REGEX MATCH "^torvanel \\(([^)]*)\\)" top "${text}")
    if(NOT CMAKE_MATCH_1 STREQUAL version)
        fail("the changelog's newest entry is '${CMAKE_MATCH_1}', not the package's version ${version}")
    endif()
endif()

# Debian's own checker, with Debian's profile: no error, no warning (informational tags may stay).
find_program(LINTIAN lintian)
if(NOT LINTIAN)
    fail("lintian is missing: install lintian")
else()
    execute_process(COMMAND ${LINTIAN} --profile debian --fail-on error,warning ${debs}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" tags "${out}")
    if(NOT rc EQUAL 0 OR tags)
        fail("lintian (exit status ${rc}):\n${out}${err}")
    endif()
endif()

if(NOT failures STREQUAL "")
    message(FATAL_ERROR "The package ${debs} is wrong:\n${failures}")
endif()
message(STATUS "${name}: Depends: ${depends}")
