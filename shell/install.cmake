# cmake --install: the programs, their data files, the registry tool, launchers that start
# a program in the installed data folder, the desktop entries and the icon.
include(GNUInstallDirs)
set(vt_data_dir ${CMAKE_INSTALL_DATADIR}/vitrel)
set(vt_prog_dir ${CMAKE_INSTALL_LIBEXECDIR}/vitrel)
install(TARGETS vitr32 vitr RUNTIME DESTINATION ${vt_prog_dir})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${vt_data_dir})
if(TARGET vtreg)
  install(TARGETS vtreg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
file(RELATIVE_PATH DATA_FROM_BIN /${CMAKE_INSTALL_BINDIR} /${vt_data_dir})
file(RELATIVE_PATH PROG_DIR_FROM_BIN /${CMAKE_INSTALL_BINDIR} /${vt_prog_dir})
foreach(PROG vitr32 vitr)
  set(PROG_FROM_BIN ${PROG_DIR_FROM_BIN}/${PROG})
  configure_file(${PROJECT_SOURCE_DIR}/shell/desktop/launcher.in
                 ${PROJECT_BINARY_DIR}/launchers/${PROG} @ONLY)
  install(PROGRAMS ${PROJECT_BINARY_DIR}/launchers/${PROG} DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/shell/desktop/${PROG}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/vitrel.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
