# Runs at install time: writes the desktop entry with Exec naming the installed program.
# Takes ORLAVO_DESKTOP_TEMPLATE, ORLAVO_ICON_NAME, ORLAVO_BINDIR and ORLAVO_DATADIR; included, not
# called, so the file lands in the install manifest.
cmake_path(ABSOLUTE_PATH ORLAVO_BINDIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE
    OUTPUT_VARIABLE orlavo_program_folder)
cmake_path(ABSOLUTE_PATH ORLAVO_DATADIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE
    OUTPUT_VARIABLE orlavo_data_folder)
set(orlavo_program "${orlavo_program_folder}/Orlavo")

if(orlavo_program MATCHES "[\n\r\t]")
    message(FATAL_ERROR "A desktop entry can't name a program whose path holds a line break or a tab: "
        "${orlavo_program}")
endif()
# An Exec argument with characters the launcher reads as special is double-quoted, with ", `, $ and
# \ escaped inside the quotes; % starts a field code, so it is doubled; then the whole value is a
# desktop-entry string, in which \ is escaped once more.
set(orlavo_exec "${orlavo_program}")
if(NOT orlavo_exec MATCHES "^[A-Za-z0-9_./+,:@=-]+$")
    string(REPLACE "\\" "\\\\" orlavo_exec "${orlavo_exec}")
    string(REPLACE "\"" "\\\"" orlavo_exec "${orlavo_exec}")
    string(REPLACE "`" "\\`" orlavo_exec "${orlavo_exec}")
    string(REPLACE "$" "\\$" orlavo_exec "${orlavo_exec}")
    set(orlavo_exec "\"${orlavo_exec}\"")
endif()
string(REPLACE "%" "%%" orlavo_exec "${orlavo_exec}")
string(REPLACE "\\" "\\\\" ORLAVO_DESKTOP_EXEC "${orlavo_exec}")

set(orlavo_entry "${orlavo_data_folder}/applications/orlavo.desktop")
message(STATUS "Installing: $ENV{DESTDIR}${orlavo_entry}")
configure_file("${ORLAVO_DESKTOP_TEMPLATE}" "$ENV{DESTDIR}${orlavo_entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "$ENV{DESTDIR}${orlavo_entry}")
