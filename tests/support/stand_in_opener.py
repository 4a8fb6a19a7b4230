"""A stand-in for the desktop's handlers of what the application hands to the system: web and mail
addresses, pictures and folders. The application opens them through GIO, which chooses the handler
from the desktop's default applications, never from a shell; so the stand-in is made the default
application of those types in a scratch home, and records every address it is given."""
import os
import stat

TYPES = ["x-scheme-handler/http", "x-scheme-handler/https", "x-scheme-handler/mailto", "x-scheme-handler/tel",
         "image/png", "image/jpeg", "image/gif", "image/webp", "inode/directory", "text/plain"]


def install(home):
    """Makes the stand-in the handler of TYPES in `home` (a ScratchHome, before the application
    starts); returns the log it appends each opened address to, one a line."""
    log = os.path.join(home.path, "opened.log")
    program = os.path.join(home.path, "record-open")
    with open(program, "w") as f:
        f.write(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{log}'\n")
    os.chmod(program, stat.S_IRWXU)
    applications = os.path.join(home.path, ".local/share/applications")
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, "tovrin-test-opener.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Test opener\n"
                f"Exec={program} %u\nMimeType={';'.join(TYPES)};\nNoDisplay=true\n")
    config = os.path.join(home.path, ".config")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\n" + "".join(f"{t}=tovrin-test-opener.desktop\n" for t in TYPES))
    return log


def opened(log):
    """The addresses the stand-in was given so far, in order."""
    if not os.path.exists(log):
        return []
    with open(log) as f:
        return f.read().splitlines()
