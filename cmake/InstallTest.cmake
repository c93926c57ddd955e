# Installs the built application into a temporary prefix and checks that a desktop would find it: the
# program, a desktop entry that desktop-file-validate accepts and that names them, and the icon.
#     cmake -DBUILD_DIR=<build folder> -P InstallTest.cmake
execute_process(COMMAND mktemp -d RESULT_VARIABLE made OUTPUT_VARIABLE prefix OUTPUT_STRIP_TRAILING_WHITESPACE)
if(made)
    message(FATAL_ERROR "cannot make a temporary prefix")
endif()

function(check)
    execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                    RESULT_VARIABLE installed OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(installed)
        message(SEND_ERROR "cmake --install failed:\n${output}")
        return()
    endif()
    set(entry ${prefix}/share/applications/org.vantrel.Vantrel.desktop)
    foreach(file bin/vantrel share/applications/org.vantrel.Vantrel.desktop
                 share/icons/hicolor/64x64/apps/org.vantrel.Vantrel.png)
        if(NOT EXISTS ${prefix}/${file})
            message(SEND_ERROR "not installed: ${file}")
        endif()
    endforeach()
    execute_process(COMMAND test -x ${prefix}/bin/vantrel RESULT_VARIABLE notExecutable)
    if(notExecutable)
        message(SEND_ERROR "bin/vantrel is not executable")
    endif()

    find_program(validate desktop-file-validate)
    if(NOT validate)
        message(SEND_ERROR "desktop-file-validate is missing (Debian package desktop-file-utils)")
        return()
    endif()
    execute_process(COMMAND ${validate} ${entry} RESULT_VARIABLE invalid OUTPUT_VARIABLE report
                    ERROR_VARIABLE report)
    # Warnings and hints count too: an entry the desktop only half understands, or files under "Other", is
    # no good.
    if(invalid OR report MATCHES "(error|warning|hint):")
        message(SEND_ERROR "desktop-file-validate rejects the entry:\n${report}")
    endif()

    # The entry starts the installed program by name and shows the installed icon.
    file(STRINGS ${entry} exec REGEX "^Exec=")
    file(STRINGS ${entry} icon REGEX "^Icon=")
    if(NOT exec STREQUAL "Exec=vantrel")
        message(SEND_ERROR "unexpected ${exec}")
    endif()
    if(NOT icon STREQUAL "Icon=org.vantrel.Vantrel")
        message(SEND_ERROR "unexpected ${icon}")
    endif()
endfunction()

check()
file(REMOVE_RECURSE ${prefix})
