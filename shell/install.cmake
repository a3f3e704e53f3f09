# cmake --install: the programs, their data files, the registry tool, launchers that start
# a program in the installed data folder, the desktop entries, the AppStream metainfo, the
# icons and the manual pages in English and Japanese. The folders are relative to the prefix; a distribution's package chooses its
# own (the Debian package: games, lib/games/vitrel, share/games/vitrel).
include(GNUInstallDirs)
set(VT_INSTALL_GAMEDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING "Folder of the launchers")
set(VT_INSTALL_PROGDIR ${CMAKE_INSTALL_LIBEXECDIR}/vitrel CACHE STRING "Folder of the programs")
set(VT_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/vitrel CACHE STRING "Folder of the game's data")
install(TARGETS vitr32 vitr RUNTIME DESTINATION ${VT_INSTALL_PROGDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${VT_INSTALL_DATADIR})
install(TARGETS vtreg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
file(RELATIVE_PATH DATA_FROM_BIN /${VT_INSTALL_GAMEDIR} /${VT_INSTALL_DATADIR})
file(RELATIVE_PATH PROG_DIR_FROM_BIN /${VT_INSTALL_GAMEDIR} /${VT_INSTALL_PROGDIR})
foreach(PROG vitr32 vitr)
  set(PROG_FROM_BIN ${PROG_DIR_FROM_BIN}/${PROG})
  configure_file(${PROJECT_SOURCE_DIR}/shell/desktop/launcher.in
                 ${PROJECT_BINARY_DIR}/launchers/${PROG} @ONLY)
  install(PROGRAMS ${PROJECT_BINARY_DIR}/launchers/${PROG} DESTINATION ${VT_INSTALL_GAMEDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/shell/desktop/${PROG}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/shell/desktop/org.vitrel.Vitrel.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${PROJECT_BINARY_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
# Each page in the folder of its section (the name's last figure), the English ones in the
# top folder, each translation in the folder of its language, where man finds it by locale.
foreach(PAGE vitr32.6 vitr.6 vtreg.1)
  string(REGEX MATCH "[0-9]$" SECTION ${PAGE})
  install(FILES ${PROJECT_SOURCE_DIR}/man/${PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${SECTION})
  install(FILES ${PROJECT_SOURCE_DIR}/man/ja/${PAGE}
          DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man${SECTION})
endforeach()
