"""Packs the interpreter's pure-Python standard library into python.zip.

The embedded interpreter's module search path holds only the game's scripts
folder and this archive, so everything a script may import from the standard
library has to be in here, compiled ahead of time so start-up stays fast.
Usage: make_python_zip.py OUTPUT
"""
import os
import py_compile
import sys
import sysconfig
import tempfile
import zipfile

SKIP_DIRS = {
    "test", "tests", "idlelib", "tkinter", "turtledemo", "ensurepip",
    "lib2to3", "site-packages", "dist-packages", "__pycache__", "venv",
    "pydoc_data", "distutils", "config-3.11-x86_64-linux-gnu",
}


def main():
    output = sys.argv[1]
    stdlib = sysconfig.get_paths()["stdlib"]
    tmp = output + ".tmp"
    with tempfile.TemporaryDirectory() as scratch, \
            zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as archive:
        for root, dirs, files in os.walk(stdlib):
            dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS)
            for name in sorted(files):
                if not name.endswith(".py"):
                    continue
                source = os.path.join(root, name)
                relative = os.path.relpath(source, stdlib)
                compiled = os.path.join(scratch, relative + "c")
                os.makedirs(os.path.dirname(compiled), exist_ok=True)
                try:
                    py_compile.compile(source, cfile=compiled, dfile=relative,
                                       doraise=True, optimize=0)
                except py_compile.PyCompileError:
                    continue
                info = zipfile.ZipInfo(relative + "c", (2020, 1, 1, 0, 0, 0))
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(compiled, "rb") as f:
                    archive.writestr(info, f.read())
    os.replace(tmp, output)


if __name__ == "__main__":
    main()
