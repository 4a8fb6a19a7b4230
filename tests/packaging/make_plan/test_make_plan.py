"""What the README's two commands build, read from the Makefile's own plan (`make -n`, which runs
nothing): `make run` builds only the program, the page it embeds and the dictionaries it reads,
so a newcomer sees the window without waiting for every suite, benchmark and tool; `make test`
builds the whole tree."""
import os
import re
import shlex
import subprocess
import unittest

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


def builds(goal):
    """The target lists of the plan's `cmake --build` steps; an empty list builds everything."""
    plan = subprocess.run(["make", "-n", "--no-print-directory", "-C", SOURCE_DIR, goal, "BUILD=build"],
                          capture_output=True, text=True, timeout=120, check=True).stdout
    steps = []
    # A recipe line may time its build, so each command of a line is looked at on its own.
    for command in (c.strip() for line in plan.splitlines() for c in re.split(r";|&&", line)):
        if not re.match(r"cmake --build build\b", command):
            continue
        words = shlex.split(command)
        targets = words[words.index("--target") + 1:] if "--target" in words else []
        steps.append(targets)
    return steps, plan


class MakePlan(unittest.TestCase):
    def test_run_builds_only_what_the_application_needs(self):
        steps, plan = builds("run")
        self.assertEqual(steps, [["tovrin", "dictionaries"]], plan)
        self.assertRegex(plan, r"(?m)\./build/tovrin", plan)
        self.assertNotIn("ctest", plan)

    def test_test_builds_the_whole_tree(self):
        steps, plan = builds("test")
        self.assertIn([], steps, plan)
        self.assertIn("ctest", plan)


if __name__ == "__main__":
    unittest.main()
