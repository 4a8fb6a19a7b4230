"""The release package that `make package` makes, checked as a Debian user meets it: lintian finds
nothing to warn about (hardening included), a second build gives the same bytes, the program and
its page hold nothing of the tests and no path of the build machine, the command line answers
only what it accepts, the copyright file names every package the page bundles, and dpkg installs
the package into a scratch root and removes it again.
`make install` and `make uninstall` are checked the same way into a scratch folder.

Run by `make test-release` after `make package`, with TOVRIN_RELEASE_DIR and TOVRIN_DEB set."""
import glob
import hashlib
import io
import json
import os
import re
import shutil
import subprocess
import tarfile
import tempfile
import unittest

RELEASE_DIR = os.environ.get("TOVRIN_RELEASE_DIR", "")
DEB = os.environ.get("TOVRIN_DEB", "")
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
PROGRAM = os.path.join(RELEASE_DIR, "tovrin")


def run(*command, **kwargs):
    return subprocess.run(command, capture_output=True, timeout=900, **kwargs)


def text(*command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=900, **kwargs)


def packaged_file(name):
    listing = run("dpkg-deb", "--fsys-tarfile", DEB).stdout
    with tarfile.open(fileobj=io.BytesIO(listing)) as tar:
        return tar.extractfile(f"./{name}").read().decode()


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def sections(path):
    listing = text("readelf", "-S", "-W", path).stdout
    return set(re.findall(r"\]\s+(\.\S+)", listing))


@unittest.skipUnless(RELEASE_DIR and DEB, "TOVRIN_RELEASE_DIR and TOVRIN_DEB are set by make test-release")
class ReleasePackage(unittest.TestCase):
    def test_lintian_finds_no_error_warning_or_hardening_tag(self):
        checked = text("lintian", "--display-info", "--no-tag-display-limit", DEB)
        tags = [line for line in checked.stdout.splitlines() if re.match(r"^[EW]: |^I: .*hardening", line)]
        self.assertEqual(tags, [], checked.stdout)

    def test_hardening_check_finds_every_protection(self):
        # Stack clash protection and control-flow protection too, beyond lintian's checks. The
        # program's note of control-flow protection needs every object linked to carry it, and
        # Debian 12's C start files (Scrt1.o, crti.o) do not, as its own /usr/bin/ls shows; so
        # that line is read from the code: the program's functions begin with endbr64.
        checked = text("hardening-check", "--nocfprotection", PROGRAM)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        entry = text("objdump", "-d", "--disassemble=main", PROGRAM).stdout
        self.assertRegex(entry, r"<main>:\n\s+\S+:\s+f3 0f 1e fa\s+endbr64", entry[:500])

    def test_a_second_build_gives_the_same_bytes(self):
        with tempfile.TemporaryDirectory(prefix="tovrin-repro-") as out:
            epoch = text("git", "-C", SOURCE_DIR, "log", "-1", "--format=%ct").stdout.strip()
            env = dict(os.environ, SOURCE_DATE_EPOCH=epoch)
            built = text("cpack", "-G", "DEB", "-B", out, cwd=RELEASE_DIR, env=env)
            self.assertEqual(built.returncode, 0, built.stdout + built.stderr)
            again = os.path.join(out, os.path.basename(DEB))
            with open(DEB, "rb") as a, open(again, "rb") as b:
                self.assertTrue(a.read() == b.read(), "two builds of the package differ")

    def test_the_page_holds_no_test_hooks(self):
        dist = os.path.join(RELEASE_DIR, "dist")
        names = [os.path.relpath(os.path.join(d, f), dist) for d, _, files in os.walk(dist) for f in files]
        self.assertTrue(any(n.endswith(".js") for n in names), names)
        self.assertEqual([n for n in names if re.search(r"automationApi-|editor-sandbox", n)], [])
        for name in names:
            with open(os.path.join(dist, name), "rb") as f:
                self.assertNotIn(b"__tovrinData", f.read(), name)

    def test_the_program_holds_no_build_path_and_few_exported_symbols(self):
        with open(PROGRAM, "rb") as f:
            binary = f.read()
        for path in {SOURCE_DIR, os.path.realpath(SOURCE_DIR), os.path.realpath(RELEASE_DIR)}:
            self.assertNotIn(path.encode(), binary, path)
        exported = text("nm", "-D", "--defined-only", PROGRAM).stdout.splitlines()
        # What is left are the C++ library's own template instances and runtime data.
        self.assertLess(len(exported), 200, "\n".join(exported[:50]))

    def test_the_command_line_offers_and_takes_only_what_the_release_accepts(self):
        cases = [
            (["--help"], 0, "usage: tovrin [--help | --version]\n", ""),
            (["--version"], 0, f"tovrin {os.environ.get('TOVRIN_VERSION', '')}", ""),
            (["--automation"], 2, "", "tovrin: unknown argument --automation\nusage: tovrin"),
            (["--frobnicate"], 2, "", "tovrin: unknown argument --frobnicate\n"),
        ]
        for args, status, out, err in cases:
            answered = text(PROGRAM, *args)
            self.assertEqual(answered.returncode, status, args)
            self.assertTrue(answered.stdout.startswith(out), (args, answered.stdout))
            self.assertTrue(answered.stderr.startswith(err), (args, answered.stderr))
            self.assertNotIn("automation", answered.stdout, args)
        # An answer that cannot be written is a failure, said on the error stream.
        for args in (["--help"], ["--version"]):
            with open("/dev/full", "w") as full:
                answered = subprocess.run([PROGRAM, *args], stdout=full, stderr=subprocess.PIPE, text=True, timeout=60)
            self.assertEqual(answered.returncode, 1, args)
            self.assertIn("No space left on device", answered.stderr, args)

    def test_the_copyright_file_has_a_paragraph_for_every_bundled_package(self):
        paragraphs = [dict(re.findall(r"(?m)^([A-Za-z-]+): ?(.*(?:\n .*)*)", p))
                      for p in packaged_file("usr/share/doc/tovrin/copyright").split("\n\n")]
        self.assertEqual(paragraphs[0].get("Format"), "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        texts = {p["License"] for p in paragraphs if "License" in p and "Files" not in p and "\n" in p["License"]}
        covered = {}
        for paragraph in paragraphs[1:]:
            if "Files" not in paragraph:
                continue
            self.assertTrue(paragraph.get("Copyright", "").strip(), paragraph)
            for name in re.split(r"\s+(?:and|or)\s+", paragraph["License"].split("\n")[0]):
                self.assertTrue(name == "LicenseRef-proprietary" or any(t.startswith(name + "\n") for t in texts),
                                f"no text for the licence {name}")
            for package in re.findall(r"frontend/node_modules/((?:@[^/\s]+/)?[^/\s]+)/\*", paragraph["Files"]):
                covered[package] = paragraph

        # The page's own code names the packages it was bundled from, in a build with source maps.
        frontend = os.path.join(SOURCE_DIR, "frontend")
        with tempfile.TemporaryDirectory(prefix="tovrin-page-") as out:
            built = text("npx", "--no-install", "vite", "build", "--sourcemap", "--outDir", out, "--emptyOutDir",
                         "--logLevel", "error", cwd=frontend, env=dict(os.environ, TOVRIN_PAGE_TEST_HOOKS="0"))
            self.assertEqual(built.returncode, 0, built.stdout + built.stderr)
            bundled = set()
            for source_map in glob.glob(os.path.join(out, "**", "*.map"), recursive=True):
                with open(source_map, encoding="utf-8") as f:
                    for source in json.load(f)["sources"]:
                        bundled |= set(re.findall(r"node_modules/((?:@[^/]+/)?[^/]+)/", source))
        # The files copied as they are (fonts) are found by their bytes.
        modules = os.path.join(frontend, "node_modules")
        by_hash = {}
        for folder in glob.glob(os.path.join(modules, "@fontsource", "*")):
            for path in glob.glob(os.path.join(folder, "files", "*")):
                by_hash[sha256(path)] = os.path.relpath(folder, modules)
        shipped = [os.path.join(d, f) for d, _, files in os.walk(os.path.join(RELEASE_DIR, "dist")) for f in files]
        fonts = {by_hash[h] for h in map(sha256, shipped) if h in by_hash}
        self.assertGreaterEqual(len(fonts), 9, fonts)
        self.assertIn("react", bundled)
        missing = sorted((bundled | fonts) - set(covered))
        self.assertEqual(missing, [], "bundled into the page with no paragraph in the copyright file")
        for font in fonts:
            self.assertEqual(covered[font]["License"], "OFL-1.1", font)

    def test_dpkg_installs_the_package_and_removes_it_again(self):
        root = tempfile.mkdtemp(prefix="tovrin-dpkg-root-")
        try:
            admin = os.path.join(root, "var/lib/dpkg")
            for sub in ("info", "updates", "triggers"):
                os.makedirs(os.path.join(admin, sub))
            open(os.path.join(admin, "status"), "w").close()
            dpkg = ["dpkg", f"--root={root}", "--force-not-root", "--force-depends", "--force-script-chrootless",
                    "--log=/dev/null"]
            installed = text(*dpkg, "--install", DEB)
            self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
            program = os.path.join(root, "usr/bin/tovrin")
            self.assertTrue(os.access(program, os.X_OK))
            self.assertFalse({".symtab", ".comment"} & sections(program), "the installed program is not stripped")
            listed = text(*dpkg, "--listfiles", "tovrin").stdout.split()
            self.assertIn("/usr/share/man/man1/tovrin.1.gz", listed)
            page = text("zcat", os.path.join(root, "usr/share/man/man1/tovrin.1.gz")).stdout
            self.assertIn("/usr/share/tovrin/dictionaries", page)
            self.assertNotIn("@", page)
            removed = text(*dpkg, "--purge", "tovrin")
            self.assertEqual(removed.returncode, 0, removed.stdout + removed.stderr)
            left = [os.path.join(d, f) for d, _, files in os.walk(os.path.join(root, "usr")) for f in files]
            left += [os.path.join(d, f) for d, dirs, files in os.walk(os.path.join(root, "usr"))
                     for f in dirs if os.path.islink(os.path.join(d, f))]
            self.assertEqual(left, [])
        finally:
            shutil.rmtree(root, ignore_errors=True)

    def test_make_install_strips_and_lists_everything_make_uninstall_removes(self):
        dest = tempfile.mkdtemp(prefix="tovrin-install-")
        try:
            env = dict(os.environ, DESTDIR=dest)
            installed = text("cmake", "--install", RELEASE_DIR, "--prefix", "/usr/local", env=env)
            self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
            program = os.path.join(dest, "usr/local/bin/tovrin")
            self.assertFalse({".symtab", ".comment"} & sections(program), "make install leaves symbols")
            with open(os.path.join(RELEASE_DIR, "install_manifest.txt"), encoding="utf-8") as f:
                manifest = set(f.read().split())
            on_disk = {os.path.join(d, f)[len(dest):] for d, _, files in os.walk(dest) for f in files}
            self.assertEqual(on_disk - manifest, set(), "installed but not in the manifest")
            self.assertEqual(len([p for p in manifest if re.search(r"/dictionaries/[^/]+\.(aff|dic)$", p)]), 48)
            page = text("zcat", os.path.join(dest, "usr/local/share/man/man1/tovrin.1.gz")).stdout
            self.assertIn("/usr/local/share/tovrin/dictionaries", page)
            removed = text("make", "-C", SOURCE_DIR, "--no-print-directory", "uninstall", f"RELEASE={RELEASE_DIR}",
                           f"DESTDIR={dest}", "PREFIX=/usr/local")
            self.assertEqual(removed.returncode, 0, removed.stdout + removed.stderr)
            left = {os.path.join(d, f) for d, _, files in os.walk(dest) for f in files}
            self.assertEqual(left, set())
            self.assertFalse(os.path.exists(os.path.join(dest, "usr/local/share/tovrin")))
        finally:
            shutil.rmtree(dest, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
