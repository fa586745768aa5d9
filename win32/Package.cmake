# The Windows download, made by `make windows`:
#   dist/mitgliederexport-<version>-windows-x64.zip  unpack and start
# It carries both programs (the window, win32/CMakeLists.txt, and the command
# line), the examples and the German guide. There is no installer: the
# programs need nothing installed, and an installer the tests cannot run
# under Wine would be shipped unproven.
set(MGX_DIST_NAME mitgliederexport-${PROJECT_VERSION}-windows-x64)
set(MGX_DIST_DIR ${CMAKE_SOURCE_DIR}/dist CACHE PATH "Where make windows puts the zip")
set(MGX_STAGE ${CMAKE_BINARY_DIR}/package/mitgliederexport-${PROJECT_VERSION})

set(programs $<TARGET_FILE:mitgliederexport> $<TARGET_FILE:mitgliederexport-cli>)
set(examples ${CMAKE_SOURCE_DIR}/examples/MITGLIED.MGL ${CMAKE_SOURCE_DIR}/examples/MITGLIED.MGB
             ${CMAKE_SOURCE_DIR}/examples/MITGLIED.BTR)
set(zip ${MGX_DIST_DIR}/${MGX_DIST_NAME}.zip)
add_custom_command(OUTPUT ${zip}
  COMMAND ${CMAKE_COMMAND} -DSTAGE=${MGX_STAGE} -DZIP=${zip} "-DPROGRAMS=${programs}"
          "-DEXAMPLES=${examples}" -DGUIDE=${CMAKE_SOURCE_DIR}/win32/LIESMICH.txt.in
          -DPROJECT_VERSION=${PROJECT_VERSION} -P ${CMAKE_SOURCE_DIR}/win32/PackZip.cmake
  DEPENDS ${programs} ${examples} ${CMAKE_SOURCE_DIR}/win32/LIESMICH.txt.in
          ${CMAKE_SOURCE_DIR}/win32/PackZip.cmake ${CMAKE_SOURCE_DIR}/win32/pack-zip.py
  COMMENT "Zip-Archiv für Windows packen"
  VERBATIM)
add_custom_target(mgx_zip DEPENDS ${zip})
