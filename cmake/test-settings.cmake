# Initial cache for test and demo builds (./dev passes it with -C): every host
# is on loopback and the log share is a local folder, so nothing a test or
# the demonstration runs reaches beyond this machine.
set(RIGSIGHT_HOST_LIST "127.0.0.1 127.0.0.2 127.0.0.3 127.0.0.4 127.0.0.5 127.0.0.6" CACHE STRING "")
set(RIGSIGHT_VERSION_URL "http://127.0.0.1:47631/version.txt" CACHE STRING "")
# The web site link of Rigsight uses a scheme of its own, so that no browser
# opens in tests; the Rigsight tests register a recorder for it in the prefix.
set(RIGSIGHT_SITE_URL "gatewright-site://127.0.0.1/site" CACHE STRING "")
set(HOSTLINK_LOG_SHARE_ROOT "C:\\gatewright-logshare" CACHE STRING "")
