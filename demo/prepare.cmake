# Makes the prepared demo: DEST becomes a copy of the program folder SOURCE
# whose database (DATA/DEMO) the data-preparation program has opened once,
# through the test-support program OPENER. The copy is made and opened in a
# folder beside DEST and takes DEST's place only when the open succeeded; a
# failed open fails the build and leaves no prepared demo.
#
#   cmake -DSOURCE=... -DDEST=... -DOPENER=... -P prepare.cmake
foreach(var SOURCE DEST OPENER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "prepare.cmake: ${var} is not set")
  endif()
endforeach()

set(work "${DEST}.making")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
file(COPY "${SOURCE}/" DESTINATION "${work}")

# The folder's own reference and database folders, the language drivers in
# a settings file beside them (the user's own settings are never read).
file(WRITE "${work}/KALDOR.INI" "[FOLDERS]\r\nNSI=${work}/DATA/NSI\r\nDatabase=${work}/DATA/DEMO\r\n")
file(WRITE "${work}/settings.ini" "[PARADOX]\nLANGDRIVER=db866ru0\n\n[DBASE]\nLANGDRIVER=DBWINUS0\n")

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=TARSA_PROGRAM_FOLDER --unset=TARSA_SETTINGS_FILE QT_QPA_PLATFORM=offscreen
          "${OPENER}" "${work}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE_RECURSE "${work}")
  message(FATAL_ERROR "prepare.cmake: the demo database was not opened (${result})")
endif()

# KALDOR.INI names the prepared folder's own place, as the program wrote it
# (the database folder of the last open).
file(WRITE "${work}/KALDOR.INI" "[FOLDERS]\r\nNSI=${DEST}/DATA/NSI\r\nDatabase=${DEST}/DATA/DEMO\r\n")
file(REMOVE_RECURSE "${DEST}")
file(RENAME "${work}" "${DEST}")
file(TOUCH "${DEST}/.prepared")
