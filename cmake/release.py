#!/usr/bin/env python3
"""Packs a release: the manifest, the sums and the zip archive (./dev release).

  release.py check-settings BUILD [--allow-test-settings] [NAME ...]
      Fails unless every NAME is a deployment setting, the Ping and Pathping
      command lines of RIGSIGHT_HOST_LIST fit the command interpreter and,
      without --allow-test-settings, no host setting names this machine.
  release.py host-chains LIST ...
      Prints, for each host list, the lengths of its Ping and Pathping
      command lines (the tests compare them with the program's own).
  release.py pack BUILD STAGE OUT.zip --commit C --epoch T --windres W
                  --signing JSON --binary NAME ... --doc NAME ...
      Writes STAGE/release.json and STAGE/SHA256SUMS and packs the archive:
      the binaries, the documents (names relative to STAGE), the manifest
      and the sums, in that order.

The archive is the same bytes for the same inputs: entries in a fixed order,
each with the commit's time and fixed attributes.
"""
import argparse
import hashlib
import json
import os
import re
import subprocess
import sys
import time
import zipfile


def read_cache(build):
    values = {}
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            match = re.match(r"^([A-Za-z0-9_.+-]+):[A-Z]+=(.*)$", line.rstrip("\n"))
            if match:
                values[match.group(1)] = match.group(2)
    return values


def deployment_settings(cache):
    names = cache.get("GATEWRIGHT_DEPLOYMENT_SETTINGS", "")
    if not names:
        sys.exit("release: the build names no deployment settings (GATEWRIGHT_DEPLOYMENT_SETTINGS)")
    return {name: cache.get(name, "") for name in names.split(";")}


LOOPBACK = re.compile(r"^(127(\.\d+){3}|localhost(\..*)?|::1|\[::1\]|0\.0\.0\.0|0)$", re.IGNORECASE)


def hosts_of(settings):
    """(setting, host) for every host that a setting names."""
    found = []
    for host in settings.get("RIGSIGHT_HOST_LIST", "").split():
        found.append(("RIGSIGHT_HOST_LIST", host))
    for name in ("RIGSIGHT_VERSION_URL", "RIGSIGHT_SITE_URL"):
        match = re.match(r"^[A-Za-z][A-Za-z0-9+.-]*://(\[[^\]]*\]|[^/:?#]*)", settings.get(name, ""))
        if match:
            found.append((name, match.group(1)))
    match = re.match(r"^\\\\([^\\]+)\\", settings.get("HOSTLINK_LOG_SHARE_ROOT", ""))
    if match:
        found.append(("HOSTLINK_LOG_SHARE_ROOT", match.group(1)))
    return found


def test_setting_problems(settings):
    problems = [f"{name} names the loopback host {host}" for name, host in hosts_of(settings)
                if LOOPBACK.match(host)]
    if settings.get("RIGSIGHT_SITE_URL", "").lower().startswith("gatewright-site:"):
        problems.append("RIGSIGHT_SITE_URL uses the test scheme gatewright-site:")
    return problems


ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DIAGNOSTICS = os.path.join(ROOT, "tools", "Rigsight", "tests")


def source_text(name):
    with open(os.path.join(DIAGNOSTICS, name), encoding="utf-8") as source:
        return source.read()


def chain_texts():
    """The four texts of the Ping and the Pathping chain, read from HostChain.cpp."""
    source = source_text("HostChain.cpp")
    texts = {}
    for test, variable in (("Ping", "kPingChainTexts"), ("Pathping", "kPathpingChainTexts")):
        match = re.search(r"const HostChainTexts " + variable + r" = \{(.*?)\};", source, re.DOTALL)
        literals = re.findall(r'"((?:[^"\\]|\\.)*)"', match.group(1)) if match else []
        if len(literals) != 4 or any("\\" in text for text in literals):
            sys.exit(f"release: cannot read {variable} from HostChain.cpp")
        texts[test] = literals
    return texts


def command_line_limit():
    match = re.search(r"kMaxCommandLineLength = (\d+);", source_text("CommandTexts.h"))
    if not match:
        sys.exit("release: cannot read kMaxCommandLineLength from CommandTexts.h")
    return int(match.group(1))


def host_chain(texts, host_list):
    """The command line BuildHostChain (HostChain.cpp) builds: the header, then
    one fragment per host up to each blank; a lone blank left ends the list."""
    header, before, between, after = texts
    chain = header
    remaining = host_list
    while True:
        blank = remaining.find(" ")
        host = remaining if blank < 0 else remaining[:blank]
        chain += before + host + between + host + after
        if blank < 0 or remaining == " ":
            return chain
        remaining = remaining[blank + 1:]


def chain_lengths(host_list):
    """(test, length) of each command line, counted as the program counts it:
    the ANSI text in UTF-16 units, one per byte for the hosts' ASCII (never
    more than one per byte in any code page)."""
    return [(test, len(host_chain(texts, host_list).encode("utf-8")))
            for test, texts in chain_texts().items()]


def host_list_problems(settings):
    limit = command_line_limit()
    return [f"RIGSIGHT_HOST_LIST gives a {test} command line of {length} characters; the command interpreter"
            f" takes at most {limit} (the test would fail without running)"
            for test, length in chain_lengths(settings.get("RIGSIGHT_HOST_LIST", "")) if length > limit]


def check_settings(args):
    cache = read_cache(args.build)
    settings = deployment_settings(cache)
    unknown = [name for name in args.names if name not in settings]
    if unknown:
        sys.exit("release: not a deployment setting: " + ", ".join(unknown) +
                 " (known: " + ", ".join(settings) + ")")
    too_long = host_list_problems(settings)
    if too_long:
        sys.exit("release: refusing a host list too long for the command interpreter:\n  " + "\n  ".join(too_long))
    problems = test_setting_problems(settings)
    if problems and not args.allow_test_settings:
        sys.exit("release: refusing a deployment build with test settings:\n  " + "\n  ".join(problems) +
                 "\n(--allow-test-settings builds it all the same, for trying a release on this machine)")
    for name, host in hosts_of(settings):
        if host.lower().endswith(".invalid"):
            print(f"==> warning: {name} still holds the placeholder host {host}", file=sys.stderr)
            break


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as stream:
        for block in iter(lambda: stream.read(1 << 16), b""):
            digest.update(block)
    return digest.hexdigest()


def version_of(windres, path):
    """File and product version of a binary's VERSIONINFO, read back by windres."""
    text = subprocess.run([windres, "-i", path, "-J", "coff", "-O", "rc"], check=True,
                          capture_output=True, text=True, errors="replace").stdout
    info = {}
    for key in ("FileVersion", "ProductVersion", "FileDescription", "ProductName", "OriginalFilename"):
        match = re.search(r'VALUE "' + key + r'", "((?:[^"]|"")*)"', text)
        if match:
            info[key] = match.group(1).replace('""', '"')
    if "FileVersion" not in info:
        sys.exit(f"release: {path} has no version information")
    return info


def first_line(command):
    try:
        out = subprocess.run(command, check=True, capture_output=True, text=True, errors="replace").stdout
    except (OSError, subprocess.CalledProcessError):
        return ""
    return out.splitlines()[0].strip() if out else ""


def toolchain(windres, signed):
    """The tools whose versions decide the bytes: the same ones give the same archive."""
    prefix = windres[: -len("windres")] if windres.endswith("windres") else ""
    tools = {
        "compiler": first_line([prefix + "g++-posix", "--version"]),
        "binutils": first_line([prefix + "ld", "--version"]),
    }
    if signed:
        tools["osslsigncode"] = first_line(["osslsigncode", "--version"])
    return tools


def pack(args):
    cache = read_cache(args.build)
    settings = deployment_settings(cache)
    version = cache.get("GATEWRIGHT_VERSION", "")
    signing = json.loads(args.signing)
    files = []
    for name in args.binary:
        path = os.path.join(args.stage, name)
        info = version_of(args.windres, path)
        files.append({"name": name, "kind": "binary", "sha256": sha256(path),
                      "size": os.path.getsize(path), "fileVersion": info["FileVersion"],
                      "productVersion": info.get("ProductVersion", ""),
                      "description": info.get("FileDescription", ""),
                      "signed": bool(signing.get("signed"))})
    for name in args.doc:
        path = os.path.join(args.stage, name)
        files.append({"name": name, "kind": "document", "sha256": sha256(path), "size": os.path.getsize(path)})
    manifest = {
        "name": "gatewright-tools",
        "version": version,
        "commit": args.commit,
        "treeModified": args.modified,
        "commitTime": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(args.epoch)),
        "testSettings": bool(test_setting_problems(settings)),
        "settings": settings,
        "signing": signing,
        "toolchain": toolchain(args.windres, bool(signing.get("signed"))),
        "files": files,
    }
    manifest_path = os.path.join(args.stage, "release.json")
    with open(manifest_path, "w", encoding="utf-8", newline="\n") as out:
        json.dump(manifest, out, indent=2, ensure_ascii=False)
        out.write("\n")
    sums_path = os.path.join(args.stage, "SHA256SUMS")
    entries = [(f["name"], os.path.join(args.stage, f["name"])) for f in files]
    entries.append(("release.json", manifest_path))
    with open(sums_path, "w", encoding="utf-8", newline="\n") as out:
        for name, path in entries:
            out.write(f"{sha256(path)}  {name}\n")
    entries.append(("SHA256SUMS", sums_path))

    top = f"gatewright-tools-{version}/"
    stamp = time.gmtime(max(args.epoch, 315532800))[:6]  # zip times start in 1980
    tmp = args.out + ".part"
    with zipfile.ZipFile(tmp, "w") as archive:
        for name, path in entries:
            entry = zipfile.ZipInfo(top + name, date_time=stamp)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 3
            entry.external_attr = 0o100644 << 16
            with open(path, "rb") as stream:
                archive.writestr(entry, stream.read(), compresslevel=9)
    os.replace(tmp, args.out)


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    check = sub.add_parser("check-settings")
    check.add_argument("build")
    check.add_argument("--allow-test-settings", action="store_true")
    check.add_argument("names", nargs="*")
    chains = sub.add_parser("host-chains")
    chains.add_argument("lists", nargs="+")
    packer = sub.add_parser("pack")
    packer.add_argument("build")
    packer.add_argument("stage")
    packer.add_argument("out")
    packer.add_argument("--commit", required=True)
    packer.add_argument("--epoch", type=int, required=True)
    packer.add_argument("--windres", required=True)
    packer.add_argument("--signing", required=True)
    packer.add_argument("--modified", action="store_true")
    packer.add_argument("--binary", action="append", default=[])
    packer.add_argument("--doc", action="append", default=[])
    args, rest = parser.parse_known_args()
    if args.command == "check-settings":
        # ./dev release passes --allow-test-settings between the build folder
        # and the setting names, which argparse leaves over.
        args.names += [name for name in rest if name != "--allow-test-settings"]
        args.allow_test_settings = args.allow_test_settings or "--allow-test-settings" in rest
    elif rest:
        parser.error("unrecognized arguments: " + " ".join(rest))
    if args.command == "check-settings":
        check_settings(args)
    elif args.command == "host-chains":
        for host_list in args.lists:
            print(" ".join(str(length) for _, length in chain_lengths(host_list)))
    else:
        pack(args)


if __name__ == "__main__":
    main()
