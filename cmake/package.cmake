# The Debian package (`make package`): tovrin_<version>_<arch>.deb with the program, its desktop
# entry, icons and metainfo, and links to the dictionaries of Debian's hunspell packages, which it
# recommends, as it does the speech model and the GStreamer plugins of voice typing. Its library
# dependencies are computed by dpkg-shlibdeps.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
execute_process(
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/fetch-dictionaries.py --list-packages
  OUTPUT_VARIABLE dictionary_packages OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ", " dictionary_packages "${dictionary_packages}")
set(voice_typing_packages "pocketsphinx-en-us, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Pemro)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "note-taking application with notebooks, reminders and spelling")
set(CPACK_PACKAGE_DESCRIPTION "\
Tovrin keeps notes in notebooks and sections, each note an ordinary file
in the user's notes folder. It has a block editor with headings, lists,
tables and task lists, quick notes, a calendar, reminders with desktop
notifications, spell checking in 24 languages, per-note version history
and daily backups, and it imports OneNote, Markdown, text, HTML and PDF
files.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TOVRIN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tovrin.app)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${dictionary_packages}, ${voice_typing_packages}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# Installed with DESTDIR into the staging folder, so the install rules see the final prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
# One package of the program and the dictionary links (not the copies `make install` puts there).
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL application dictionary_links)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
include(CPack)
