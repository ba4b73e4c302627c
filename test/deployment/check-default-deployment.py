#!/usr/bin/env python3
"""check-default-deployment.py SOURCE_DIR BUILD_DIR

Configures and builds the deliverables with the deployment defaults (no test
settings) in BUILD_DIR, then checks what the binaries carry: the host list
(six names separated by single blanks), the version file's address on the
first of them, the log share root and the launcher name; and that nothing of
the loopback test settings is in them. Exits 1 with the reasons otherwise.
"""
import os
import re
import subprocess
import sys

source, build = sys.argv[1], sys.argv[2]
sys.dont_write_bytecode = True  # nothing written into the source folder
sys.path.insert(0, os.path.join(source, "cmake"))
from release import read_cache  # noqa: E402 (found through the source folder given)
toolchain = os.path.join(source, "cmake", "toolchain-mingw-x86.cmake")
if not os.path.exists(os.path.join(build, "build.ninja")):
    subprocess.run(["cmake", "-S", source, "-B", build, "-G", "Ninja", "-D", "CMAKE_TOOLCHAIN_FILE=" + toolchain,
                    "-D", "CMAKE_BUILD_TYPE=Release", "-D", "GATEWRIGHT_BUILD_TESTS=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
subprocess.run(["cmake", "--build", build, "--target", "Rigsight", "Respawner", "Hostlink"], check=True,
               stdout=subprocess.DEVNULL)

cache = read_cache(build)


def binary(name):
    for root, _, files in os.walk(build):
        if name in files and "CMakeFiles" not in root:
            with open(os.path.join(root, name), "rb") as f:
                return f.read()
    sys.exit("no %s in %s" % (name, build))


def stored_by_code(data, encoded, window=256):
    """The text built by instructions: GCC stores a std::string literal it
    knows as 32-bit immediates (in any order), so every 4-byte piece of the
    text lies within a few hundred bytes of the others."""
    pieces = [encoded[i:i + 4] for i in range(0, len(encoded) - 3, 4)]
    if not pieces:
        return False
    spots = []
    for piece in pieces:
        found, at = [], data.find(piece)
        while at >= 0:
            found.append(at)
            at = data.find(piece, at + 1)
        if not found:
            return False
        spots.append(found)
    for start in spots[0]:
        if all(any(abs(at - start) <= window for at in found) for found in spots[1:]):
            return True
    return False


def carries(data, text):
    """The text as a whole NUL-terminated string, narrow or UTF-16LE, or built
    by the code from immediates."""
    narrow = text.encode("ascii")
    wide = text.encode("utf-16-le")
    return ((b"\0" + narrow + b"\0") in data or (wide + b"\0\0") in data or stored_by_code(data, narrow)
            or stored_by_code(data, wide))


rigsight, respawner, hostlink = binary("Rigsight.exe"), binary("Respawner.exe"), binary("Hostlink.dll")
problems = []

hosts = cache.get("RIGSIGHT_HOST_LIST", "")
names = hosts.split(" ")
if len(names) != 6 or any(not n for n in names):
    problems.append("the default host list is not six names separated by single blanks: %r" % hosts)
if any(re.match(r"^(127\.|localhost$)", n) for n in names):
    problems.append("the default host list names this machine: %r" % hosts)
if not carries(rigsight, hosts):
    problems.append("Rigsight.exe does not carry the host list %r" % hosts)

url = "http://%s/products/Kestrel_Launcher/CSTool/version.txt" % names[0]
if cache.get("RIGSIGHT_VERSION_URL") != url:
    problems.append("the default version address is %r, not %r" % (cache.get("RIGSIGHT_VERSION_URL"), url))
if not carries(rigsight, url):
    problems.append("Rigsight.exe does not carry the version address %r" % url)

share = cache.get("HOSTLINK_LOG_SHARE_ROOT", "")
if not re.match(r"^\\\\[^\\]+\\departments\\marrowby\\ErrorLogs$", share):
    problems.append("the default log share root %r is not \\\\SERVER\\departments\\marrowby\\ErrorLogs" % share)
if not carries(hostlink, share):
    problems.append("Hostlink.dll does not carry the log share root %r" % share)

launcher = cache.get("LAUNCHER_EXE_NAME", "")
if launcher != "Gatewright_Launcher.exe":
    problems.append("the default launcher name is %r" % launcher)
for name, data in (("Respawner.exe", respawner), ("Hostlink.dll", hostlink)):
    if not carries(data, launcher):
        problems.append("%s does not carry the launcher name %r" % (name, launcher))

# Nothing of the test build's loopback settings.
for name, data in (("Rigsight.exe", rigsight), ("Hostlink.dll", hostlink)):
    for text in ("127.0.0.1", "gatewright-logshare", "gatewright-site:"):
        if text.encode("ascii") in data or text.encode("utf-16-le") in data:
            problems.append("%s carries %r of the test settings" % (name, text))

for p in problems:
    print("default deployment: " + p)
if problems:
    sys.exit(1)
print("default deployment: host list %r, version file %s, log share %s, launcher %s" % (hosts, url, share, launcher))
