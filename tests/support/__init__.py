"""What the window suites and benchmarks share: the application under Xvfb and WebDriver (harness),
the interface's helpers (ui_driver), and real X input, clipboard and drags. Imported as
`from support import harness` with the tests folder on the path, which CTest and bench/*/run set."""
