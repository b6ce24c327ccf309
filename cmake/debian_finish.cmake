# Run by CPack on the staged files before it makes a package: a Debian
# package carries its copyright file and a compressed changelog, and its
# manual pages compressed.
set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT EXISTS "${stage}/share/doc/claimpad")
  return()  # not a package with our layout
endif()
set(doc "${stage}/share/doc/claimpad")
file(COPY "${CPACK_CLAIMPAD_DEBIAN_EXTRAS}/copyright" DESTINATION "${doc}")
file(GLOB pages "${stage}/share/man/man1/*.1")
foreach(file "${CPACK_CLAIMPAD_DEBIAN_EXTRAS}/changelog" ${pages})
  get_filename_component(name "${file}" NAME)
  get_filename_component(folder "${file}" DIRECTORY)
  if(name STREQUAL "changelog")
    set(folder "${doc}")
  endif()
  execute_process(COMMAND gzip -9 -n -c "${file}" OUTPUT_FILE "${folder}/${name}.gz"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot compress ${file}")
  endif()
endforeach()
file(REMOVE ${pages})
