# Packages: a .deb of the Linux build, a .zip of the Windows cross-build.
# cpack -G DEB (or ZIP) in a build tree makes them.
set(CPACK_PACKAGE_NAME kombinace)
set(CPACK_PACKAGE_VENDOR "the kombinace authors")
set(CPACK_PACKAGE_CONTACT "${KOMBINACE_MAINTAINER}")
# The home page, where the project has one, in every place that names it.
set(KOMBINACE_COPYRIGHT_SOURCE "")
set(KOMBINACE_ARP_LINK "")
if(KOMBINACE_HOMEPAGE)
    set(CPACK_PACKAGE_HOMEPAGE_URL "${KOMBINACE_HOMEPAGE}")
    set(KOMBINACE_COPYRIGHT_SOURCE "\nSource: ${KOMBINACE_HOMEPAGE}")
    set(KOMBINACE_ARP_LINK "<Property Id=\"ARPURLINFOABOUT\" Value=\"${KOMBINACE_HOMEPAGE}\"/>")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "writes every string of I and l of a length into a file")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
    # The zip: the programs, the README and the licence, in one folder that runs from anywhere.
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME "kombinace-${PROJECT_VERSION}-windows-x86_64")
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
    # What a Windows user opens in Notepad: plain text with CR LF line ends.
    set(KOMBINACE_README_TXT ${PROJECT_BINARY_DIR}/packaging/README.txt)
    set(KOMBINACE_LICENSE_TXT ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in ${KOMBINACE_README_TXT}
        @ONLY NEWLINE_STYLE CRLF)
    configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${KOMBINACE_LICENSE_TXT} @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${KOMBINACE_README_TXT} ${KOMBINACE_LICENSE_TXT} DESTINATION .)

    # The MSI installer, made with wixl and msibuild (msitools) where they are installed.
    find_program(WIXL wixl)
    find_program(MSIBUILD msibuild)
    if(WIXL AND MSIBUILD AND TARGET kombinace AND TARGET kombinace-cli)
        # wixl takes the files by names relative to its source, so they all stand in one folder.
        set(folder ${PROJECT_BINARY_DIR}/packaging)
        configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/kombinace.wxs.in ${folder}/kombinace.wxs @ONLY)
        configure_file(${PROJECT_SOURCE_DIR}/resources/kombinace.ico ${folder}/kombinace.ico COPYONLY)
        set(KOMBINACE_MSI ${PROJECT_BINARY_DIR}/kombinace-${PROJECT_VERSION}-windows-x86_64.msi)
        # The programs go in stripped, as in the zip.
        add_custom_command(OUTPUT ${KOMBINACE_MSI}
            COMMAND ${CMAKE_STRIP} -o ${folder}/kombinace.exe $<TARGET_FILE:kombinace>
            COMMAND ${CMAKE_STRIP} -o ${folder}/kombinace-cli.exe $<TARGET_FILE:kombinace-cli>
            COMMAND ${WIXL} -a x64 -o ${KOMBINACE_MSI} kombinace.wxs
            # The install folder joins the end of the user's PATH, and leaves it
            # on uninstall: wixl knows no Environment element, so its table and
            # the two actions that apply it go in afterwards.
            COMMAND ${MSIBUILD} ${KOMBINACE_MSI} -i ${PROJECT_SOURCE_DIR}/packaging/windows/Environment.idt
            COMMAND ${MSIBUILD} ${KOMBINACE_MSI}
                    -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)"
            COMMAND ${MSIBUILD} ${KOMBINACE_MSI}
                    -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)"
            WORKING_DIRECTORY ${folder}
            DEPENDS kombinace kombinace-cli ${folder}/kombinace.wxs ${folder}/kombinace.ico ${KOMBINACE_README_TXT}
                    ${PROJECT_SOURCE_DIR}/packaging/windows/Environment.idt
                    ${KOMBINACE_LICENSE_TXT}
            VERBATIM)
        add_custom_target(msi ALL DEPENDS ${KOMBINACE_MSI})
    endif()
else()
    set(CPACK_GENERATOR DEB)
    # A Debian package installs below /usr, whatever prefix the tree was configured with.
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # Qt's own dialog texts (the save dialog) in the user's language, and its
    # Wayland plugin: without it a Wayland session shows the window through XWayland.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "For a length n from 8 to 32, kombinace shows how many strings of the
characters I and l that length gives and how large their file will be, and
writes all 2^n of them into a file, one numbered line each: up to
4,294,967,296 lines and 187 GiB, as fast as the disk allows.
.
The package holds the window (kombinace) and the command-line twin
(kombinace-cli). A run that cannot finish for lack of space does not start,
an interrupted run leaves a file of whole lines, and kombinace-cli --resume
completes it.")

    # What Debian wants beside the programs: the copyright and, as the package is
    # its own upstream (a native package), changelog.gz.
    set(docdir ${CMAKE_INSTALL_DATADIR}/doc/kombinace)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
    find_program(GZIP gzip)
    if(GZIP)
        add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
            COMMAND ${GZIP} -9 -n -c ${PROJECT_BINARY_DIR}/packaging/changelog
                    > ${PROJECT_BINARY_DIR}/packaging/changelog.gz
            DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog
            VERBATIM)
        add_custom_target(debian-changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
        install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${docdir})
    endif()
    install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright DESTINATION ${docdir})
endif()
include(CPack)
