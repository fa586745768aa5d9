# The Windows downloads, made by `make windows`:
#   dist/mitgliederexport-<version>-windows-x64.zip        unpack and start
#   dist/mitgliederexport-<version>-windows-x64-setup.exe  installer (with nsis)
# They carry the command-line tool, the window once the target mitgliederexport
# exists (win32/CMakeLists.txt), the examples and the German guide.
set(MGX_DIST_NAME mitgliederexport-${PROJECT_VERSION}-windows-x64)
set(MGX_DIST_DIR ${CMAKE_SOURCE_DIR}/dist CACHE PATH "Where make windows puts the zip and the installer")
set(MGX_STAGE ${CMAKE_BINARY_DIR}/package/mitgliederexport-${PROJECT_VERSION})

set(programs $<TARGET_FILE:mitgliederexport-cli>)
set(with_window "")
if(TARGET mitgliederexport)
  list(APPEND programs $<TARGET_FILE:mitgliederexport>)
  set(with_window -DWITH_WINDOW)
endif()
set(examples ${CMAKE_SOURCE_DIR}/examples/MITGLIED.MGL ${CMAKE_SOURCE_DIR}/examples/MITGLIED.MGB
             ${CMAKE_SOURCE_DIR}/examples/MITGLIED.BTR)
set(zip ${MGX_DIST_DIR}/${MGX_DIST_NAME}.zip)
add_custom_command(OUTPUT ${zip}
  COMMAND ${CMAKE_COMMAND} -DSTAGE=${MGX_STAGE} -DZIP=${zip} "-DPROGRAMS=${programs}"
          "-DEXAMPLES=${examples}" -DGUIDE=${CMAKE_SOURCE_DIR}/win32/LIESMICH.txt.in
          -DPROJECT_VERSION=${PROJECT_VERSION} -P ${CMAKE_SOURCE_DIR}/win32/PackZip.cmake
  DEPENDS ${programs} ${examples} ${CMAKE_SOURCE_DIR}/win32/LIESMICH.txt.in
          ${CMAKE_SOURCE_DIR}/win32/PackZip.cmake
  COMMENT "Zip-Archiv für Windows packen"
  VERBATIM)
add_custom_target(mgx_zip DEPENDS ${zip})

find_program(MGX_MAKENSIS makensis)
if(MGX_MAKENSIS)
  set(setup ${MGX_DIST_DIR}/${MGX_DIST_NAME}-setup.exe)
  get_property(ico GLOBAL PROPERTY MGX_ICO)
  add_custom_command(OUTPUT ${setup}
    COMMAND ${MGX_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DSTAGE=${MGX_STAGE} -DICON=${ico}
            -DOUTFILE=${setup} ${with_window} ${CMAKE_SOURCE_DIR}/win32/Installer.nsi
    DEPENDS ${zip} ${ico} ${CMAKE_SOURCE_DIR}/win32/Installer.nsi
    COMMENT "Installationsprogramm für Windows bauen"
    VERBATIM)
  add_custom_target(mgx_installer DEPENDS ${setup})
endif()
