#!/usr/bin/env python3
"""Writes the package's machine-readable copyright file: the hand-kept paragraphs of copyright.in
(Tovrin itself and what is compiled into the program from Debian's packages), then one paragraph
for each npm package bundled into the page, with its copyright lines and licence, then the text of
every licence named.

The bundled packages are those the page's dependencies in package-lock.json reach through their
own dependencies, as the page's bundler resolves them: a dependency that a package's "browser"
field replaces with nothing, or that it names only as a browserify transform, is not in the page.
Copyright lines come from each package's licence file, else from the head of its main file."""
import argparse
import json
import os
import re
import sys

# npm's SPDX names and the short names of the copyright format.
SHORT_NAMES = {
    "MIT": "Expat",
    "ISC": "ISC",
    "BSD-2-Clause": "BSD-2-clause",
    "BSD-3-Clause": "BSD-3-clause",
    "Apache-2.0": "Apache-2.0",
    "OFL-1.1": "OFL-1.1",
}
# Licences whose text Debian ships in /usr/share/common-licenses.
COMMON_LICENSES = {"Apache-2.0"}
LICENSE_FILE = re.compile(r"^(licen[cs]e|copying)(\.(md|txt))?$", re.IGNORECASE)
# A notice, not the word in a licence's text ("the Copyright Holder"): a year or a (c) follows.
COPYRIGHT_LINE = re.compile(r"^\s*(?:/?\*+\s*|//\s*)?(Copyright\s*(?:\(c\)|©|\d).*?)\s*$", re.IGNORECASE)


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def runtime_dependencies(manifest):
    """The dependencies a bundler takes into the page, from a package's own package.json."""
    deps = set(manifest.get("dependencies", {}))
    browser = manifest.get("browser")
    if isinstance(browser, dict):
        deps -= {name for name, target in browser.items() if target is False}
    transforms = manifest.get("browserify", {}).get("transform", [])
    deps -= {t if isinstance(t, str) else t[0] for t in transforms}
    return deps


def page_packages(lock, modules):
    """The npm packages of the page, by name, with their package.json."""
    packages = lock["packages"]
    seen = {}
    todo = sorted(packages[""].get("dependencies", {}))
    while todo:
        name = todo.pop()
        if name in seen:
            continue
        if f"node_modules/{name}" not in packages:
            sys.exit(f"copyright: {name} is not in the lock file")
        manifest = json.loads(read(os.path.join(modules, name, "package.json")))
        seen[name] = manifest
        todo.extend(sorted(runtime_dependencies(manifest)))
    return seen


def license_file(folder):
    names = sorted(n for n in os.listdir(folder) if LICENSE_FILE.match(n))
    return os.path.join(folder, names[0]) if names else None


def copyright_lines(folder, manifest):
    found = []
    path = license_file(folder)
    if path:
        found = [m.group(1) for m in map(COPYRIGHT_LINE.match, read(path).splitlines()) if m]
        lead = read(path).strip().split("\n\n")[0].strip()
        if not found and "licen" not in lead.lower():
            # A font's licence may open with the holder's name alone.
            found = [lead]
    if not found:
        # Some packages put the notice only at the head of their code.
        main = os.path.join(folder, manifest.get("main") or "index.js")
        if os.path.isfile(main):
            head = read(main).splitlines()[:40]
            found = [m.group(1) for m in map(COPYRIGHT_LINE.match, head) if m]
    # The copyright format drops the word itself; the holders stay as written. A font's line
    # repeats the notice for each of its files ("Font-Bold.ttf: Copyright ...").
    holders = []
    for line in found:
        for notice in re.split(r"(?:\s\S+\.[ot]tf:)?\s*\bCopyright\b", " " + line, flags=re.IGNORECASE):
            holder = re.sub(r"^\s*(\(c\)|©)?\s*", "", notice, flags=re.IGNORECASE).strip()
            holder = re.sub(r"\s*All rights reserved\.?$", "", holder, flags=re.IGNORECASE)
            if holder and holder not in holders:
                holders.append(holder)
    return holders


def short_name(name, spdx):
    parts = re.split(r"\s+(AND|OR)\s+", (spdx or "").strip("()"))
    names = []
    for part in parts:
        if part in ("AND", "OR"):
            names.append(part.lower())
        elif part in SHORT_NAMES:
            names.append(SHORT_NAMES[part])
        else:
            sys.exit(f"copyright: {name} has the licence {spdx!r}, which copyright.py does not know")
    return " ".join(names)


def license_body(path):
    """The licence's text below its title and copyright lines."""
    lines = read(path).replace("\r\n", "\n").splitlines()
    last = max((i for i, line in enumerate(lines) if COPYRIGHT_LINE.match(line)), default=-1)
    body = lines[last + 1:]
    while body and (not body[0].strip() or body[0].strip().lower() == "all rights reserved."):
        body.pop(0)
    while body and not body[-1].strip():
        body.pop()
    return body


def field_text(lines):
    out = []
    for line in lines:
        if line.strip():
            out.append(f" {line.rstrip()}")
        elif out and out[-1] != " .":
            out.append(" .")
    return "\n".join(out)


def paragraphs(packages, modules):
    out = []
    texts = {}
    for name in sorted(packages):
        manifest = packages[name]
        folder = os.path.join(modules, name)
        license_name = short_name(name, manifest.get("license"))
        holders = copyright_lines(folder, manifest)
        if not holders and manifest.get("author"):
            author = manifest["author"]
            holders = [author["name"] if isinstance(author, dict) else author]
        if not holders:
            sys.exit(f"copyright: no copyright holder found for {name}")
        out.append(f"Files: frontend/node_modules/{name}/*\n"
                   f"Copyright: {holders[0]}\n" + "".join(f" {h}\n" for h in holders[1:]) +
                   f"License: {license_name}\n"
                   f"Comment: {name} {manifest.get('version', '')}, bundled into the page".rstrip())
        path = license_file(folder)
        if license_name in SHORT_NAMES.values() and license_name not in texts and path:
            texts[license_name] = license_body(path)
    return out, texts


def license_paragraphs(used, texts):
    out = []
    for name in sorted(used):
        if name in COMMON_LICENSES:
            body = [f"On Debian systems, the complete text of this licence can be found in "
                    f"/usr/share/common-licenses/{name}."]
        elif name in texts:
            body = texts[name]
        else:
            sys.exit(f"copyright: no text for the licence {name}")
        out.append(f"License: {name}\n{field_text(body)}")
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--head", required=True, help="the hand-kept paragraphs (packaging/copyright.in)")
    parser.add_argument("--lock", required=True, help="frontend/package-lock.json")
    parser.add_argument("--modules", required=True, help="frontend/node_modules")
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    head = read(args.head).strip()
    packages = page_packages(json.loads(read(args.lock)), args.modules)
    files, texts = paragraphs(packages, args.modules)
    # Every licence a paragraph names, here or in the head, gets a stand-alone paragraph unless the
    # head already has one.
    named = set()
    for block in [head] + files:
        for value in re.findall(r"(?m)^License: (.+)$", block):
            named |= {n for n in value.split() if n not in ("and", "or")}
    written = set(re.findall(r"(?m)^License: (\S+)\n ", head))
    text = "\n\n".join([head] + files + license_paragraphs(named - written, texts)) + "\n"
    with open(args.output + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(args.output + ".tmp", args.output)


if __name__ == "__main__":
    main()
