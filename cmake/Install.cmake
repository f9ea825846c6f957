# What `cmake --install` puts under the prefix (scripts/package.sh makes the Debian package of it):
# the three programs, the program folder's shipped files in share/taviron (they fill the per-user
# program folder on first start), the desktop entry, icons, AppStream metadata and man pages.
include(GNUInstallDirs)

foreach(_t taviron taviron-cli taviron-synth)
  if(TARGET ${_t})
    install(TARGETS ${_t} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

set(_share ${CMAKE_INSTALL_DATADIR}/taviron)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${_share})
# Made by the build: sample images (their truth files stay in the build tree), the database
# template and the manuals, where the build makes them.
install(DIRECTORY ${TAVIRON_HOME_OUT}/Images DESTINATION ${_share} OPTIONAL
  PATTERN "*.json" EXCLUDE)
install(DIRECTORY ${TAVIRON_HOME_OUT}/DATABASE DESTINATION ${_share} OPTIONAL)
install(CODE "
  file(GLOB _manuals \"${TAVIRON_HOME_OUT}/TAVIRON Manual *.pdf\")
  if(_manuals)
    file(INSTALL \${_manuals} DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${_share}\")
  endif()")

install(FILES ${PROJECT_SOURCE_DIR}/packaging/org.taviron.Taviron.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${PROJECT_SOURCE_DIR}/packaging/org.taviron.Taviron.metainfo.xml
  ${CMAKE_BINARY_DIR}/packaging/org.taviron.Taviron.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/org.taviron.Taviron.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
if(TARGET program_icons)
  install(DIRECTORY ${TAVIRON_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
endif()
foreach(_page taviron-cli taviron-synth)
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/${_page}.1 ${CMAKE_BINARY_DIR}/man/${_page}.1 @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/man/${_page}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
