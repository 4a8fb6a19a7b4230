#!/usr/bin/env python3
"""Fills Tovrin's "dictionaries" folder with the Hunspell files of the 24 languages.

Each language code gets <code>.aff and <code>.dic, taken from the Debian hunspell-* packages
(installed by scripts/install-deps) under /usr/share/hunspell, and checked against the sizes and
SHA-256 sums of the manifest compiled into the application (src/spellcheck/dictionaries.json).
Nothing is downloaded.

    scripts/fetch-dictionaries.py [--dest DIR] [--source DIR] [--copy | --link-base PATH] [--no-stamp]
    scripts/fetch-dictionaries.py --list-packages

--dest defaults to build/dictionaries (the folder beside the built executables); --copy copies
the files instead of linking them, for an install tree that must not point into /usr/share;
--link-base links each file to PATH/<Debian file name> instead of to the checked file (a package's
relative links to the files that Debian's packages install). --no-stamp leaves out the ".fetched"
mark that the build waits for. --list-packages prints the Debian packages that bring the
dictionaries, one a line. Exits 1, naming every fault, when a file is missing or differs from the
manifest.
"""
import argparse
import hashlib
import json
import os
import shutil
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
MANIFEST = ROOT / "src" / "spellcheck" / "dictionaries.json"

# Language code -> the file name (without extension) the Debian package installs.
DEBIAN_NAMES = {
    "ar": "ar",
    "cs": "cs_CZ",
    "da": "da_DK",
    "de": "de_DE_frami",
    "el": "el_GR",
    "en-GB": "en_GB",
    "en-US": "en_US",
    "es": "es_ES",
    "fr": "fr",
    "he": "he_IL",
    "hu": "hu_HU",
    "id": "id_ID",
    "it": "it_IT",
    "ko": "ko_KR",
    "nl": "nl_NL",
    "no": "nb_NO",
    "pl": "pl_PL",
    "pt-BR": "pt_BR",
    "pt-PT": "pt_PT",
    "ro": "ro_RO",
    "ru": "ru_RU",
    "sv": "sv_SE",
    "uk": "uk_UA",
    "vi": "vi_VN",
}

# The Debian package that brings each language, for the error text.
DEBIAN_PACKAGES = {
    "de": "hunspell-de-de-frami", "en-GB": "hunspell-en-gb", "en-US": "hunspell-en-us",
    "fr": "hunspell-fr-classical", "pt-BR": "hunspell-pt-br", "pt-PT": "hunspell-pt-pt",
}


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def package_of(code):
    return DEBIAN_PACKAGES.get(code, f"hunspell-{code.lower()}")


def place(source, target, copy, link_to):
    if target.is_symlink() or target.exists():
        target.unlink()
    if copy:
        shutil.copyfile(source, target)
    else:
        os.symlink(link_to or source, target)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dest", type=Path, default=ROOT / "build" / "dictionaries")
    parser.add_argument("--source", type=Path, default=Path("/usr/share/hunspell"))
    placing = parser.add_mutually_exclusive_group()
    placing.add_argument("--copy", action="store_true")
    placing.add_argument("--link-base", type=Path)
    parser.add_argument("--no-stamp", action="store_true")
    parser.add_argument("--list-packages", action="store_true")
    options = parser.parse_args()

    languages = json.loads(MANIFEST.read_text(encoding="utf-8"))["languages"]
    if set(languages) != set(DEBIAN_NAMES):
        sys.exit("fetch-dictionaries: the manifest's languages and this script's table differ")
    if options.list_packages:
        print("\n".join(sorted({package_of(code) for code in languages})))
        return 0

    options.dest.mkdir(parents=True, exist_ok=True)
    stamp = options.dest / ".fetched"
    if stamp.exists():
        stamp.unlink()
    faults = []
    for code, entry in sorted(languages.items()):
        for ext in ("aff", "dic"):
            source = (options.source / f"{DEBIAN_NAMES[code]}.{ext}").resolve()
            expected = entry[ext]
            package = package_of(code)
            if not source.is_file():
                faults.append(f"{code}: {source} is missing (install {package})")
                continue
            size = source.stat().st_size
            digest = sha256(source)
            if size != expected["bytes"] or digest != expected["sha256"]:
                faults.append(f"{code}: {source} is {size} bytes with sha256 {digest}; the manifest expects "
                              f"{expected['bytes']} bytes with sha256 {expected['sha256']}")
                continue
            link_to = options.link_base / f"{DEBIAN_NAMES[code]}.{ext}" if options.link_base else None
            place(source, options.dest / f"{code}.{ext}", options.copy, link_to)
    if faults:
        print("fetch-dictionaries: " + "\n  ".join(["some dictionaries were not placed:"] + faults),
              file=sys.stderr)
        return 1
    if not options.no_stamp:
        stamp.write_text("ok\n")
    print(f"fetch-dictionaries: {len(languages)} languages in {options.dest}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
