# Deployment settings. A deployment changes these with -D at configure time;
# each deliverable turns the ones it uses into a generated header.
# The defaults below are placeholders for a real deployment: tests and demos
# configure loopback values instead (see ./dev).

set(LAUNCHER_EXE_NAME "Gatewright_Launcher.exe" CACHE STRING
    "File name of the launcher executable (Respawner, Hostlink)")
set(RIGSIGHT_HOST_LIST
    "patch.vaelmoor.invalid launcher.vaelmoor.invalid live.patch.vaelmoor.invalid liveeu.patch.vaelmoor.invalid pts.patch.vaelmoor.invalid lpatch.vaelmoor.invalid"
    CACHE STRING
    "Six host names separated by single blanks: patch server, launcher service, live patch, live patch (Europe), public test server patch, launcher patch (Rigsight)")
# The version file lives on the first host of the host list.
string(REGEX REPLACE " .*$" "" _rig_first_host "${RIGSIGHT_HOST_LIST}")
set(RIGSIGHT_VERSION_URL "http://${_rig_first_host}/products/Kestrel_Launcher/CSTool/version.txt" CACHE STRING
    "Address of the version file of the update check (Rigsight)")
set(RIGSIGHT_SITE_URL "https://www.vaelmoor.invalid" CACHE STRING
    "Web site address behind the link of the About box (Rigsight)")
set(HOSTLINK_LOG_SHARE_ROOT "\\\\fileserver.vaelmoor.invalid\\departments\\marrowby\\ErrorLogs" CACHE STRING
    "Root folder of the log share that transferLog copies to (Hostlink)")

# Every deployment setting by name: ./dev release writes each one's value
# into the release manifest and accepts -D for these only.
set(GATEWRIGHT_DEPLOYMENT_SETTINGS
    LAUNCHER_EXE_NAME RIGSIGHT_HOST_LIST RIGSIGHT_VERSION_URL RIGSIGHT_SITE_URL HOSTLINK_LOG_SHARE_ROOT
    CACHE INTERNAL "Names of the deployment settings")

# gatewright_c_string(<var> <value>): <value> as the body of a C string
# literal, for configure_file templates (backslashes and quotes escaped).
function(gatewright_c_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# GATEWRIGHT_LOOPBACK_ONLY is true when every host setting names this machine
# only; tests that would reach a configured host are registered only then.
set(GATEWRIGHT_LOOPBACK_ONLY TRUE)
string(REPLACE " " ";" _rig_hosts "${RIGSIGHT_HOST_LIST}")
foreach(_h IN LISTS _rig_hosts)
  if(NOT _h MATCHES "^(127\\.[0-9]+\\.[0-9]+\\.[0-9]+|localhost)$")
    set(GATEWRIGHT_LOOPBACK_ONLY FALSE)
  endif()
endforeach()
if(NOT RIGSIGHT_VERSION_URL MATCHES "^http://(127\\.[0-9.]+|localhost)[:/]")
  set(GATEWRIGHT_LOOPBACK_ONLY FALSE)
endif()
