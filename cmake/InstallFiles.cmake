# halden_install_program_files(NAME) installs what a desktop needs beside the
# program NAME from the calling folder: the man page NAME.1 and, when they
# are there, the desktop entry NAME.desktop and its icon NAME.svg.
function(halden_install_program_files name)
  set(here ${CMAKE_CURRENT_SOURCE_DIR})
  install(FILES ${here}/${name}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  if(EXISTS ${here}/${name}.desktop)
    install(FILES ${here}/${name}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  endif()
  if(EXISTS ${here}/${name}.svg)
    install(FILES ${here}/${name}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  endif()
endfunction()
