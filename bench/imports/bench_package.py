"""OneNote packages of growing size converted by the import command (tovrin-invoke convert_onenote),
as the app converts a package the user picked, and by the converter alone (onenote-convert): the
time and the peak resident memory of each, per MB the package unpacks to. Each package holds a
notebook's table of contents and copies of the 360 KB sample section, compressed with MSZIP by
gcab; then a package made to expand within the limits (a ratio under 50), a section's first bytes
followed by 10 MB of random bytes and zeros up to 400 MB, which ends as a damaged section. The best time of RUNS (3 by default) is kept, and the peak of the same
run. Figures only: no goal is held against them."""
import os
import random
import shutil
import subprocess
import sys
import tempfile

FIXTURES = os.path.join(os.environ["TOVRIN_SOURCE_DIR"], "..", "shared", "fixtures", "onenote")
SECTION = os.path.join(FIXTURES, "tika-testOneNote1.one")
TOC = os.path.join(FIXTURES, "libmson-sample-picture", "Notizbuch öffnen.onetoc2")
COPIES = (8, 32, 96)
SECTION_HEAD = bytes.fromhex("E4525C7B8CD8A74DAEB15378D02996D3")
EXPANDING_MB = 400


def package(folder, copies):
    """A package of the table of contents and `copies` sections; its path and its unpacked size."""
    book = os.path.join(folder, f"book-{copies}")
    os.makedirs(book)
    shutil.copyfile(TOC, os.path.join(book, "Open Notebook.onetoc2"))
    for n in range(copies):
        shutil.copyfile(SECTION, os.path.join(book, f"Section {n + 1}.one"))
    return packed(folder, book, f"Book {copies}.onepkg")


def expanding(folder):
    """A package whose one section is its first bytes, 10 MB of random bytes (so the package is
    large enough to unpack that far) and zeros up to EXPANDING_MB MB."""
    book = os.path.join(folder, "book-expanding")
    os.makedirs(book)
    shutil.copyfile(TOC, os.path.join(book, "Open Notebook.onetoc2"))
    with open(os.path.join(book, "Big.one"), "wb") as f:
        f.write(SECTION_HEAD)
        f.write(random.Random(1).randbytes(10 * 1000000))
        for _ in range(EXPANDING_MB - 10):
            f.write(bytes(1000000))
    return packed(folder, book, "Expanding.onepkg")


def packed(folder, book, name):
    """The files of `book` packed with MSZIP as `name`; its path and its unpacked size."""
    names = sorted(os.listdir(book))
    path = os.path.join(folder, name)
    subprocess.run(["gcab", "-c", "-z", path, *names], cwd=book, check=True)
    unpacked = sum(os.path.getsize(os.path.join(book, name)) for name in names)
    shutil.rmtree(book)
    return path, unpacked


def measured(command, folder):
    """The command's wall time in seconds, its peak resident memory in MB and whether it
    succeeded, measured from a child of its own so that each run's peak is its own."""
    env = {**os.environ, "HOME": folder, "TMPDIR": folder, "TOVRIN_INVOKE_CHOSEN": folder}
    script = ("import resource, subprocess, sys, time; s = time.perf_counter(); "
              "r = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL); "
              "t = time.perf_counter() - s; "
              "print(r.returncode, t, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)")
    line = subprocess.run([sys.executable, "-c", script, *command],
                          env=env, check=True, capture_output=True, text=True).stdout.split()
    return float(line[1]), int(line[2]) / 1024, line[0] == "0"


def report(what, build, folder, path, unpacked, runs, refusable=False):
    """One line per way of converting the package: the import command, then the converter. A
    package that is not `refusable` and is refused stops the benchmark: its figures would time the
    refusal."""
    out = os.path.join(folder, "converted")
    ways = [("import command", [os.path.join(build, "tovrin-invoke"), "convert_onenote", '{"inputPath": "%s"}' % path]),
            ("converter", [os.path.join(build, "onenote-convert"), path, out])]
    mb = unpacked / 1e6
    for way, command in ways:
        runs_done = []
        for _ in range(runs):
            runs_done.append(measured(command, folder))
            shutil.rmtree(out, ignore_errors=True)
        if not refusable and not all(done for _, _, done in runs_done):
            raise RuntimeError(f"the package {path} was not converted by the {way}")
        seconds, peak, ok = min(runs_done, key=lambda r: r[0])
        print(f"{what} of {os.path.getsize(path) / 1e6:.1f} MB unpacking to {mb:.1f} MB, {way}"
              f"{'' if ok else ' (refused)'}: {seconds * 1000:.0f} ms, peak {peak:.0f} MB; "
              f"{seconds * 1000 / mb:.0f} ms and {peak / mb:.2f} MB of peak memory per unpacked MB")


def main():
    build = os.environ["TOVRIN_BUILD_DIR"]
    runs = int(os.environ.get("RUNS", "3"))
    if not shutil.which("gcab") or not os.path.exists(SECTION):
        print("OneNote packages: skipped (gcab or the sample section is absent)")
        return 0
    with tempfile.TemporaryDirectory(prefix="tovrin-bench-package-") as folder:
        for copies in COPIES:
            path, unpacked = package(folder, copies)
            report(f"OneNote package ({copies} sections)", build, folder, path, unpacked, runs)
            os.remove(path)
        path, unpacked = expanding(folder)
        report("OneNote package made to expand", build, folder, path, unpacked, runs, refusable=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
