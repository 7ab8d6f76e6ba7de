"""The settings file, named through the configuration directory."""

from __future__ import annotations

from pathlib import Path
from typing import List

import urlencoding_dfe as dfe

from conftest import Line


def test_a_settings_file_loads_with_its_trace_lines(plugin: dfe.Plugin, lines: List[Line],
                                                    tmp_path: Path) -> None:
    settings = tmp_path / "extensions" / "Settings"
    settings.mkdir(parents=True)
    (settings / "dfe.ini").write_text("[main]\nname = value\n")
    plugin.set_configuration_dir(tmp_path)
    plugin.set_extension_settings("dfe.ini")
    assert [message for _, _, message in lines] == [
        "(common code) setExtensionSettings: start\n",
        "CustomSettingsHolder::getInstance: start\n",
        "CustomSettingsHolder::getInstance: end\n",
        "CustomSettingsHolder::initialize: start\n",
        f"CustomSettingsHolder::initialize: settingsFilePath: [{settings / 'dfe.ini'}]\n",
        "CustomSettingsHolder::initialize: created config\n",
        "CustomSettingsHolder::initialize: config_add_ini_file_source passed\n",
        "CustomSettingsHolder::initialize: config_get_source passed\n",
        "CustomSettingsHolder::initialize: end\n",
    ]
    assert plugin.decode_bytes(b"a+b").value == b"a b"


def test_a_missing_settings_file_is_an_error_line(plugin: dfe.Plugin, lines: List[Line],
                                                  tmp_path: Path) -> None:
    dfe.set_configuration_dir(str(tmp_path).encode())
    dfe.set_extension_settings(Path("absent.ini"))
    path = tmp_path / "extensions" / "Settings" / "absent.ini"
    assert (2, "URL encoding DFE", f"Specified custom settings file was not found ({path})") in lines
