# cmake --install: the programs, their data files, the registry tool, launchers that start
# a program in the installed data folder, the desktop entries, the AppStream metainfo, the
# icons and the manual pages in English and Japanese. The folders are relative to the prefix;
# a distribution's package chooses its own (the Debian package: games, lib/games/vitrel,
# share/games/vitrel).
include(GNUInstallDirs)

# The desktop entries and the metainfo are made at build time, in share/applications and
# share/metainfo of the build folder, from their templates in shell/desktop: the English texts
# and the hand-written Japanese ones of the template, and the translations of every catalogue
# of po/LINGUAS (po/CMakeLists.txt). The metainfo's rules of what is translated are the
# project's own (shell/desktop/its), so the Japanese elements stay as they are.
set(vt_desktop_dir ${PROJECT_SOURCE_DIR}/shell/desktop)
set(vt_generated)
foreach(PROG vitr32 vitr)
  set(entry ${PROJECT_BINARY_DIR}/share/applications/${PROG}.desktop)
  add_custom_command(OUTPUT ${entry}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/share/applications
    COMMAND ${VT_MSGFMT} --desktop --template=${vt_desktop_dir}/${PROG}.desktop.in
            -d ${PROJECT_SOURCE_DIR}/po --output-file=${entry}
    DEPENDS ${vt_desktop_dir}/${PROG}.desktop.in ${VT_PO_FILES}
    COMMENT "Translating the desktop entry ${PROG}.desktop"
    VERBATIM)
  list(APPEND vt_generated ${entry})
endforeach()
set(vt_metainfo ${PROJECT_BINARY_DIR}/share/metainfo/org.vitrel.Vitrel.metainfo.xml)
add_custom_command(OUTPUT ${vt_metainfo}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/share/metainfo
  COMMAND ${CMAKE_COMMAND} -E env GETTEXTDATADIRS=${vt_desktop_dir}
          ${VT_MSGFMT} --xml -L VitrelMetaInfo
          --template=${vt_desktop_dir}/org.vitrel.Vitrel.metainfo.xml.in
          -d ${PROJECT_SOURCE_DIR}/po --output-file=${vt_metainfo}
  DEPENDS ${vt_desktop_dir}/org.vitrel.Vitrel.metainfo.xml.in
          ${vt_desktop_dir}/its/vitrel-metainfo.its ${vt_desktop_dir}/its/vitrel-metainfo.loc
          ${VT_PO_FILES}
  COMMENT "Translating the metainfo"
  VERBATIM)
list(APPEND vt_generated ${vt_metainfo})
add_custom_target(vt_desktop_files ALL DEPENDS ${vt_generated})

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
  install(FILES ${PROJECT_BINARY_DIR}/share/applications/${PROG}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endforeach()
install(FILES ${vt_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${PROJECT_BINARY_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
# Each page in the folder of its section (the name's last figure), the English ones in the
# top folder, each translation in the folder of its language, where man finds it by locale.
foreach(PAGE vitr32.6 vitr.6 vtreg.1)
  string(REGEX MATCH "[0-9]$" SECTION ${PAGE})
  install(FILES ${PROJECT_SOURCE_DIR}/man/${PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${SECTION})
  install(FILES ${PROJECT_SOURCE_DIR}/man/ja/${PAGE}
          DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man${SECTION})
endforeach()
