"""OneNote packages of growing size converted by the import command (tovrin-invoke convert_onenote),
as the app converts a package the user picked: the time and the peak resident memory of the whole
command, each per MB the package unpacks to. Each package holds a notebook's table of contents and
copies of the 360 KB sample section, compressed with MSZIP by gcab; the best time of RUNS (3 by
default) is kept, and the peak of the same run. Figures only: no goal is held against them."""
import os
import shutil
import subprocess
import sys
import tempfile

FIXTURES = os.path.join(os.environ["TOVRIN_SOURCE_DIR"], "..", "shared", "fixtures", "onenote")
SECTION = os.path.join(FIXTURES, "tika-testOneNote1.one")
TOC = os.path.join(FIXTURES, "libmson-sample-picture", "Notizbuch öffnen.onetoc2")
COPIES = (8, 32, 96)


def package(folder, copies):
    """A package of the table of contents and `copies` sections; its path and its unpacked size."""
    book = os.path.join(folder, f"book-{copies}")
    os.makedirs(book)
    shutil.copyfile(TOC, os.path.join(book, "Open Notebook.onetoc2"))
    for n in range(copies):
        shutil.copyfile(SECTION, os.path.join(book, f"Section {n + 1}.one"))
    names = sorted(os.listdir(book))
    path = os.path.join(folder, f"Book {copies}.onepkg")
    subprocess.run(["gcab", "-c", "-z", path, *names], cwd=book, check=True)
    unpacked = sum(os.path.getsize(os.path.join(book, name)) for name in names)
    shutil.rmtree(book)
    return path, unpacked


def convert(build, folder, path):
    """The command's wall time in seconds and its peak resident memory in MB, measured from a child
    of its own so that each run's peak is its own."""
    env = {**os.environ, "HOME": folder, "TMPDIR": folder, "TOVRIN_INVOKE_CHOSEN": folder}
    argument = '{"inputPath": "%s"}' % path
    script = ("import resource, subprocess, sys, time; s = time.perf_counter(); "
              "r = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL); t = time.perf_counter() - s; "
              "print(r.returncode, t, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)")
    line = subprocess.run([sys.executable, "-c", script, os.path.join(build, "tovrin-invoke"), "convert_onenote", argument],
                          env=env, check=True, capture_output=True, text=True).stdout.split()
    if line[0] != "0":
        raise RuntimeError(f"the package {path} was not converted")
    return float(line[1]), int(line[2]) / 1024


def main():
    build = os.environ["TOVRIN_BUILD_DIR"]
    runs = int(os.environ.get("RUNS", "3"))
    if not shutil.which("gcab") or not os.path.exists(SECTION):
        print("OneNote packages: skipped (gcab or the sample section is absent)")
        return 0
    with tempfile.TemporaryDirectory(prefix="tovrin-bench-package-") as folder:
        for copies in COPIES:
            path, unpacked = package(folder, copies)
            best = min((convert(build, folder, path) for _ in range(runs)), key=lambda r: r[0])
            mb = unpacked / 1e6
            print(f"OneNote package of {os.path.getsize(path) / 1e6:.1f} MB unpacking to {mb:.1f} MB "
                  f"({copies} sections): {best[0] * 1000:.0f} ms, peak {best[1]:.0f} MB; "
                  f"{best[0] * 1000 / mb:.0f} ms and {best[1] / mb:.2f} MB of peak memory per unpacked MB")
            os.remove(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
