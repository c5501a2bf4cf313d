# What `cmake --install` puts in place, and the Debian packages `cpack` makes of it: the game
# (qagame, its assets, its settings sample) and the room server with its phone page, sample
# settings and systemd unit (qagame-roomd). The page comes from the web build
# (scripts/build-web), installed from QA_WEB_DIST; the server's default web root (QA_WEB_ROOT)
# is where it lands unless the scripts point it elsewhere. The unit and the sample settings name
# the paths of the prefix configured (CMAKE_INSTALL_PREFIX), which is where they belong; an
# install's --prefix moves the files but not those names. Packages are made from a build
# configured with -DCMAKE_INSTALL_PREFIX=/usr, where the settings go to /etc/qagame.
include(GNUInstallDirs)

set(QA_WEB_DIST "${PROJECT_SOURCE_DIR}/build/web/dist" CACHE PATH "The web build's page, installed with the server")
set(QA_SETTINGS_DIR "${CMAKE_INSTALL_FULL_SYSCONFDIR}/qagame")
# Under /usr the settings go to /etc (GNUInstallDirs' full path); under any other prefix they
# stay inside it, where an install's --prefix moves them along.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(settings_destination ${QA_SETTINGS_DIR})
else()
  set(settings_destination ${CMAKE_INSTALL_SYSCONFDIR}/qagame)
endif()
set(QA_INSTALLED_WEB_ROOT "${CMAKE_INSTALL_FULL_DATADIR}/qagame/web")
set(packaging ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS qagame RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/qagame/assets COMPONENT game
  PATTERN web EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/docs/qagame.toml DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT game)

install(TARGETS qagame-roomd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
# The page as published: its digested files and twins, without the build's own list of them.
install(DIRECTORY ${QA_WEB_DIST}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/qagame/web COMPONENT server
  PATTERN .published EXCLUDE)
configure_file(${packaging}/roomd.toml.in ${CMAKE_BINARY_DIR}/packaging/roomd.toml @ONLY)
configure_file(${packaging}/qagame-roomd.service.in ${CMAKE_BINARY_DIR}/packaging/qagame-roomd.service @ONLY)
configure_file(${packaging}/postinst.in ${CMAKE_BINARY_DIR}/packaging/postinst @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(FILES ${CMAKE_BINARY_DIR}/packaging/roomd.toml DESTINATION ${settings_destination} COMPONENT server)
install(FILES ${CMAKE_BINARY_DIR}/packaging/qagame-roomd.service DESTINATION lib/systemd/system COMPONENT server)
install(FILES ${packaging}/qagame-roomd.sysusers DESTINATION lib/sysusers.d RENAME qagame-roomd.conf COMPONENT server)

file(WRITE ${CMAKE_BINARY_DIR}/packaging/conffiles "${QA_SETTINGS_DIR}/roomd.toml\n")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qagame)
set(CPACK_PACKAGE_CONTACT "qagame team <qagame@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "question-and-answer party game")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL game server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries' Debian packages, as dpkg-shlibdeps finds them for each program.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME qagame)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "qagame-roomd, fonts-noto-color-emoji")
set(CPACK_COMPONENT_GAME_DESCRIPTION "问答派对: a question-and-answer party game for friends, couples and families
 The desktop game; it runs its room server inside itself, and with the qagame-roomd package
 installed, friends join from their phones' browsers.")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME qagame-roomd)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "room server of the 问答派对 party game, with its phone page
 JSON over WebSocket, the phone page over HTTP(S) on the same port, a systemd unit and
 sample settings in /etc/qagame.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  "${CMAKE_BINARY_DIR}/packaging/postinst;${packaging}/prerm;${packaging}/postrm;${CMAKE_BINARY_DIR}/packaging/conffiles")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
