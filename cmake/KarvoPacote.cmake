# The Debian package (cpack -G DEB in the build folder): both programs (their
# install() rules sit next to each target), the official schemas and the
# IBGE reference data under share/karvo-mdfe, the desktop entry and its icon.
# Installed, each user's application folder is $XDG_DATA_HOME/karvo-mdfe,
# prepared by the program on its first start.
include(GNUInstallDirs)

set(KARVO_PACOTE_MANTENEDOR "Equipe Karvo MDF-e <mdfe@karvo.com.br>" CACHE STRING
  "Maintainer written into the Debian package")

install(DIRECTORY ${PROJECT_SOURCE_DIR}/schemas/MDFe/3.00/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/karvo-mdfe/schemas/MDFE/3.0
  FILES_MATCHING PATTERN "*.xsd")
install(FILES ${PROJECT_SOURCE_DIR}/db/data/estados.csv ${PROJECT_SOURCE_DIR}/db/data/municipios.csv
  DESTINATION ${CMAKE_INSTALL_DATADIR}/karvo-mdfe/ibge)
install(FILES ${PROJECT_SOURCE_DIR}/db/schema.sql DESTINATION ${CMAKE_INSTALL_DATADIR}/karvo-mdfe/db)
install(FILES ${PROJECT_SOURCE_DIR}/resources/pacote/karvo-mdfe.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/pacote/karvo-mdfe.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/resources/pacote/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/karvo-mdfe)

# Debian wants the changelog compressed at maximum and without a timestamp.
set(KARVO_VERSAO ${PROJECT_VERSION})
set(KARVO_MANTENEDOR ${KARVO_PACOTE_MANTENEDOR})
configure_file(${PROJECT_SOURCE_DIR}/resources/pacote/changelog.Debian
  ${PROJECT_BINARY_DIR}/pacote/changelog @ONLY)
execute_process(COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/pacote/changelog)
install(FILES ${PROJECT_BINARY_DIR}/pacote/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/karvo-mdfe)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME karvo-mdfe)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KARVO_PACOTE_MANTENEDOR})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "electronic cargo manifest (MDF-e) for Brazilian road carriers")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Karvo MDF-e issues the electronic cargo manifest MDF-e (model 58, layout\n3.00) and carries it through its life: signature with the company's\nICP-Brasil certificate, approval by the tax administration's web services,\ncancellation, closing, consultation, the DAMDFE and XML export. Data lives\nin an embedded Firebird database or on a Firebird server.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so the library scan cannot see them: the embedded
# engine, Qt's Firebird driver and platform plugins, the icon theme and the
# fonts of the printed documents.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "firebird3.0-server-core, libqt6sql6-ibase, qt6-qpa-plugins, tango-icon-theme, fonts-dejavu-core, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "firebird3.0-utils")
include(CPack)
