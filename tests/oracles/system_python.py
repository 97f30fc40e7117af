"""Debian's python3-* packages are installed for the system's interpreter,
which may not be the first python3 on the path (a version manager's)."""
import os
import sys

SYSTEM_PYTHON = "/usr/bin/python3"


def rerun():
    """Runs the script again under the system's interpreter; returns only
    when it runs under that one already (or there is none)."""
    if os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON) and os.path.exists(SYSTEM_PYTHON):
        os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)
