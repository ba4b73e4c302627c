#!/usr/bin/env python3
"""release.py check-settings against host lists around the command
interpreter's limit, on build folders that hold only a CMake cache: the
default list passes; a list whose Pathping command line is exactly the limit
passes, one more letter is refused naming the test, the length and the
limit, with or without --allow-test-settings; a list too long for both
names both."""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RELEASE = os.path.join(ROOT, "cmake", "release.py")
sys.path.insert(0, os.path.join(ROOT, "cmake"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import release  # noqa: E402

SETTINGS = ["LAUNCHER_EXE_NAME", "RIGSIGHT_HOST_LIST", "RIGSIGHT_VERSION_URL", "RIGSIGHT_SITE_URL",
            "HOSTLINK_LOG_SHARE_ROOT"]
failed = 0


def check(what, condition, detail=""):
    global failed
    print(("ok      " if condition else "FAILED  ") + what + ("" if condition else "\n" + detail))
    failed += 0 if condition else 1


def check_settings(folder, host_list, *options):
    with open(os.path.join(folder, "CMakeCache.txt"), "w", encoding="utf-8") as cache:
        cache.write("GATEWRIGHT_DEPLOYMENT_SETTINGS:INTERNAL=" + ";".join(SETTINGS) + "\n")
        cache.write("RIGSIGHT_HOST_LIST:STRING=" + host_list + "\n")
        cache.write("RIGSIGHT_VERSION_URL:STRING=http://patch.vaelmoor.example/version.txt\n")
        cache.write("RIGSIGHT_SITE_URL:STRING=https://www.vaelmoor.example\n")
    run = subprocess.run([sys.executable, RELEASE, "check-settings", folder, *options, "RIGSIGHT_HOST_LIST"],
                         capture_output=True, text=True)
    return run.returncode, run.stderr


def pathping_length(host_list):
    return dict(release.chain_lengths(host_list))["Pathping"]


def main():
    limit = release.command_line_limit()
    check("the limit is the interpreter's 8191 characters", limit == 8191, str(limit))
    with tempfile.TemporaryDirectory() as folder:
        status, errors = check_settings(folder, "patch.vaelmoor.example launcher.vaelmoor.example "
                                        "live.patch.vaelmoor.example liveeu.patch.vaelmoor.example "
                                        "pts.patch.vaelmoor.example lpatch.vaelmoor.example")
        check("six hosts pass", status == 0, errors)

        # Hosts of 60 letters, the last one grown until the Pathping line is
        # exactly the limit (Pathping's texts are the longer ones).
        hosts = ["h" * 60]
        while pathping_length(" ".join(hosts + ["h" * 60])) <= limit:
            hosts.append("h" * 60)
        last = ""
        while pathping_length(" ".join(hosts + [last + "h"])) <= limit:
            last += "h"
        at_limit = " ".join(hosts + [last])
        check("the list built reaches the limit exactly", pathping_length(at_limit) == limit)
        status, errors = check_settings(folder, at_limit)
        check("a Pathping line of exactly 8191 characters passes", status == 0, errors)

        # A letter more counts twice (each host is named twice).
        over = at_limit + "h"
        ping = dict(release.chain_lengths(over))["Ping"]
        for options in ([], ["--allow-test-settings"]):
            status, errors = check_settings(folder, over, *options)
            check("8193 characters refused " + " ".join(options), status != 0, errors)
            check("the refusal names the test, the length and the limit " + " ".join(options),
                  "Pathping command line of 8193 characters" in errors and "at most 8191" in errors
                  and "Ping command line" not in errors, errors)
        check("Ping's line of the same list fits", ping <= limit, str(ping))

        status, errors = check_settings(folder, " ".join(["h" * 60] * 200))
        check("a list too long for both names both", status != 0 and "Ping command line of " in errors
              and "Pathping command line of " in errors, errors)
    print(f"{'all passed' if failed == 0 else str(failed) + ' failed'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
