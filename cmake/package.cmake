# The desktop install: `cmake --install` into a prefix, and a Debian package
# from CPack. The game finds its art in share/popjoy beside its games/, so the
# same binary runs from any prefix.
include(GNUInstallDirs)

set(POPJOY_APP_ID com.popjoy.popjoy)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
# The publisher sets its own maintainer line.
set(POPJOY_PACKAGE_CONTACT "popjoy maintainers <maintainers@popjoy.invalid>" CACHE STRING "Maintainer of the Debian package")

# Built as Debian builds its own packages: stack protector, relocations made
# read-only and bound at start, libc calls checked where the build optimises.
target_compile_options(popjoy_warnings INTERFACE -fstack-protector-strong -Wformat -Werror=format-security
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
target_link_options(popjoy_warnings INTERFACE LINKER:-z,relro LINKER:-z,now)

# A release is written down three times, and all three must name this version:
# the AppStream releases, the package's changelog, and the project() line.
file(READ ${packaging}/${POPJOY_APP_ID}.metainfo.xml.in metainfo)
if(NOT metainfo MATCHES "<release version=\"([^\"]+)\" date=\"([0-9-]+)\"" OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${packaging}/${POPJOY_APP_ID}.metainfo.xml.in: the newest release must be ${PROJECT_VERSION}, "
                        "with its date; got '${CMAKE_MATCH_1}'")
endif()
set(POPJOY_RELEASE_DATE ${CMAKE_MATCH_2})
file(STRINGS ${packaging}/changelog.in changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^popjoy \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "${packaging}/changelog.in: the newest entry must be ${PROJECT_VERSION}, got '${changelog_top}'")
endif()

# The links of the metainfo, the gate's sentence in its description.
set(POPJOY_GATE_SENTENCE "")
if(POPJOY_PARENTAL_GATE)
    set(POPJOY_GATE_SENTENCE " A grown-up's sum stands before each link.")
endif()
configure_file(${packaging}/${POPJOY_APP_ID}.metainfo.xml.in ${POPJOY_APP_ID}.metainfo.xml @ONLY)
configure_file(${packaging}/copyright.in copyright @ONLY)
configure_file(${packaging}/changelog.in changelog @ONLY)

# The manual page is the game's own --help, run through packaging/man_page.cmake.
add_custom_command(OUTPUT popjoy.6.gz
    COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:popjoy> -DOUT=popjoy.6 -DVERSION=${PROJECT_VERSION}
            -DDATE=${POPJOY_RELEASE_DATE} -P ${packaging}/man_page.cmake
    COMMAND gzip -9nf popjoy.6
    DEPENDS popjoy ${packaging}/man_page.cmake
    VERBATIM)
add_custom_command(OUTPUT changelog.gz
    COMMAND gzip -9nkf changelog
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog
    VERBATIM)
add_custom_target(popjoy_package_docs ALL DEPENDS popjoy.6.gz changelog.gz)

# Debian's games go in games/ (/usr/games), their data in share/.
install(TARGETS popjoy RUNTIME DESTINATION games)
# Stripped as Debian strips: the compiler's note goes as well.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games/popjoy\"
                    COMMAND_ERROR_IS_FATAL ANY)
endif()")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/popjoy)
install(FILES ${POPJOY_CHECKED_ART} DESTINATION ${CMAKE_INSTALL_DATADIR}/popjoy)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/popjoy.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/popjoy)
install(FILES ${packaging}/${POPJOY_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${POPJOY_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${packaging}/${POPJOY_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 32 48 64 128 256 512)
    install(FILES ${packaging}/icons/${size}x${size}/${POPJOY_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

set(CPACK_PACKAGE_NAME popjoy)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR popjoy)
set(CPACK_PACKAGE_CONTACT "${POPJOY_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "touch game for small children: pop-it boards, picture puzzles, jigsaws")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${packaging}/description.txt)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${POPJOY_HOMEPAGE}")
# The libraries the game links are found by dpkg-shlibdeps, with the versions it
# was built against. Asked here rather than through CPACK_DEBIAN_PACKAGE_SHLIBDEPS,
# which first runs `file` on every one of the ~370 files installed to find the one
# binary, and so took most of the packaging time.
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/cpack_depends.cmake CONTENT "
set(work \"\${CPACK_PACKAGE_DIRECTORY}/_shlibdeps\")
file(MAKE_DIRECTORY \"\${work}/debian\")
file(TOUCH \"\${work}/debian/control\")
execute_process(COMMAND dpkg-shlibdeps -O \"$<TARGET_FILE:popjoy>\" WORKING_DIRECTORY \"\${work}\"
                OUTPUT_VARIABLE found ERROR_VARIABLE why RESULT_VARIABLE code)
if(NOT code EQUAL 0 OR NOT found MATCHES \"^shlibs:Depends=([^\\n]+)\")
    message(FATAL_ERROR \"dpkg-shlibdeps on $<TARGET_FILE:popjoy>: \${why}\")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS \"\${CMAKE_MATCH_1}\")
")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/cpack_depends.cmake)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(POPJOY_TESTS)
    # The package as a user gets it: checked by lintian, unpacked into a scratch root, started there headless.
    add_test(NAME Package.installs_and_the_installed_game_starts
             COMMAND ${PROJECT_SOURCE_DIR}/tests/package/package_test.sh ${CMAKE_BINARY_DIR})
endif()
