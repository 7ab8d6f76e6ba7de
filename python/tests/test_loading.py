"""Loading the plug-in: by soname, a path given, or the environment; a
file that is missing or not the plug-in is an OSError naming it."""

from __future__ import annotations

import os
import subprocess
import sys
import sysconfig
from pathlib import Path

import pytest

import urlencoding_dfe as dfe


def test_a_missing_file_raises_oserror_naming_it(tmp_path: Path) -> None:
    missing = tmp_path / "liburlencoding_dfe.so.1"
    with pytest.raises(OSError, match=f"cannot load the plug-in {missing}"):
        dfe.load(missing)


def test_a_file_that_is_no_library_raises_oserror_naming_it(tmp_path: Path) -> None:
    text = tmp_path / "not-a-library.so"
    text.write_text("hello\n")
    with pytest.raises(OSError, match=f"cannot load the plug-in {text}"):
        dfe.load(str(text))


def test_a_library_without_the_entry_points_raises_oserror_naming_it() -> None:
    with pytest.raises(OSError, match=r"libz.so.1 is not the URL encoding plug-in: it lacks "
                                      r"convertTo, convertFrom, release"):
        dfe.load("libz.so.1")


def test_one_name_loads_once(plugin: dfe.Plugin) -> None:
    assert dfe.load(plugin.path) is plugin
    assert dfe.load(os.fsencode(plugin.path)) is plugin


def _file_of(plugin: dfe.Plugin) -> Path:
    if os.path.isfile(plugin.path):
        return Path(plugin.path)
    if os.path.exists("/proc/self/maps"):
        with open("/proc/self/maps") as maps:
            for line in maps:
                mapped = line.split()[-1]
                if os.path.basename(mapped).startswith("liburlencoding_dfe.so"):
                    return Path(mapped)
        raise AssertionError(f"{plugin.path} is not mapped")
    # A testbed without /proc (a plain chroot): the soname where the
    # dynamic loader looks for it on Debian.
    multiarch = sysconfig.get_config_var("MULTIARCH") or ""
    for directory in (f"/usr/lib/{multiarch}", f"/lib/{multiarch}", "/usr/lib", "/lib"):
        candidate = Path(directory) / plugin.path
        if candidate.is_file():
            return candidate.resolve()
    raise AssertionError(f"{plugin.path} is in none of the loader's directories")


def test_a_path_given_loads_that_file(plugin: dfe.Plugin, tmp_path: Path) -> None:
    copy = tmp_path / "copy.so"
    copy.write_bytes(_file_of(plugin).read_bytes())
    loaded = dfe.load(copy)
    assert loaded is not plugin and loaded.path == str(copy)
    assert loaded.decode_bytes(b"a%2Fb").value == b"a/b"


def test_the_default_is_the_environment_else_the_soname() -> None:
    assert dfe.SONAME == "liburlencoding_dfe.so.1"
    program = ("import urlencoding_dfe as d\n"
               "try:\n    d.decode_bytes(b'x')\nexcept OSError as e:\n    print(e)\n")
    environment = dict(os.environ, URLENCODING_DFE_PLUGIN="/nonexistent/libdfe.so.1")
    shown = subprocess.run([sys.executable, "-c", program], env=environment,
                           capture_output=True, text=True, check=True).stdout
    assert shown.startswith("cannot load the plug-in /nonexistent/libdfe.so.1")
    environment.pop("URLENCODING_DFE_PLUGIN")
    environment["LD_LIBRARY_PATH"] = "/nonexistent"
    shown = subprocess.run([sys.executable, "-c", program + "else:\n    print('loaded')\n"],
                           env=environment, capture_output=True, text=True, check=True).stdout
    # Either the installed plug-in answered, or the soname was what was asked for.
    assert shown == "loaded\n" or shown.startswith("cannot load the plug-in liburlencoding_dfe.so.1")


def test_importing_loads_nothing() -> None:
    environment = dict(os.environ, URLENCODING_DFE_PLUGIN="/nonexistent/libdfe.so.1")
    subprocess.run([sys.executable, "-c", "import urlencoding_dfe"], env=environment, check=True)
