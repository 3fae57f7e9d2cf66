# halden_install_program_files(NAME) installs what a desktop needs beside the
# program NAME from the calling folder: the man page NAME.1 and, when they
# are there, the desktop entry NAME.desktop and its icon NAME.svg, with PNG
# renderings of the icon at the usual sizes for desktops that want them
# (made at build time with rsvg-convert, Debian package librsvg2-bin).
find_program(HALDEN_RSVG_CONVERT rsvg-convert REQUIRED)
set(HALDEN_ICON_SIZES 16 22 24 32 48 64 128 256)

function(halden_install_program_files name)
  set(here ${CMAKE_CURRENT_SOURCE_DIR})
  install(FILES ${here}/${name}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  if(EXISTS ${here}/${name}.desktop)
    install(FILES ${here}/${name}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  endif()
  if(EXISTS ${here}/${name}.svg)
    install(FILES ${here}/${name}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    set(pngs)
    foreach(size ${HALDEN_ICON_SIZES})
      set(png ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/${name}.png)
      add_custom_command(
        OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}
        COMMAND ${HALDEN_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${here}/${name}.svg
        DEPENDS ${here}/${name}.svg
        VERBATIM)
      list(APPEND pngs ${png})
      install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(${name}_png_icons ALL DEPENDS ${pngs})
  endif()
endfunction()
