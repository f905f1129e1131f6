# The desktop install: `cmake --install` into a prefix, and a Debian package
# from CPack. The game finds its art in share/popjoy beside its bin/, so the
# same binary runs from any prefix.
include(GNUInstallDirs)

set(POPJOY_APP_ID com.popjoy.popjoy)

install(TARGETS popjoy RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/popjoy)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${POPJOY_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${POPJOY_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${POPJOY_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 32 48 64 128 256 512)
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/${size}x${size}/${POPJOY_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

set(CPACK_PACKAGE_NAME popjoy)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_VENDOR popjoy)
# The publisher sets its own maintainer line.
set(POPJOY_PACKAGE_CONTACT "popjoy maintainers <maintainers@popjoy.invalid>" CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_CONTACT "${POPJOY_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "touch game for small children: pop-it boards, picture puzzles, jigsaws")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries the binary links are found by dpkg-shlibdeps, with the versions it was built against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(POPJOY_TESTS)
    # The package as a user gets it: unpacked into a scratch root, started there headless.
    add_test(NAME Package.installs_and_the_installed_game_starts
             COMMAND ${CMAKE_SOURCE_DIR}/tests/package/package_test.sh ${CMAKE_BINARY_DIR})
endif()
