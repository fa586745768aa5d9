# cmake -P PackZip.cmake: packs the Windows programs, the examples and the
# guide into one zip with a folder of the version's name. Called by the
# mgx_zip target with -DSTAGE= -DZIP= -DPROGRAMS= -DEXAMPLES= -DGUIDE=
# -DPROJECT_VERSION=.
get_filename_component(folder ${STAGE} NAME)
get_filename_component(parent ${STAGE} DIRECTORY)
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/Beispiele)
file(COPY ${PROGRAMS} DESTINATION ${STAGE})
file(COPY ${EXAMPLES} DESTINATION ${STAGE}/Beispiele)
# Notepad shows UTF-8 with a byte-order mark right on every Windows version;
# the lines end in CR LF.
configure_file(${GUIDE} ${STAGE}/LIESMICH.txt @ONLY NEWLINE_STYLE CRLF)

file(GLOB_RECURSE members RELATIVE ${parent} ${STAGE}/*)
list(SORT members)
get_filename_component(zip_folder ${ZIP} DIRECTORY)
file(MAKE_DIRECTORY ${zip_folder})
execute_process(COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/pack-zip.py ${ZIP} ${parent} ${members}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "Zip-Archiv ${ZIP} nicht geschrieben")
endif()
message(STATUS "Gepackt: ${ZIP}")
