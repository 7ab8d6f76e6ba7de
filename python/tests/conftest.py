"""What the tests share: the plug-in they run against and a log capture.

The plug-in is ``$URLENCODING_DFE_PLUGIN`` (CTest sets the build tree's
``liburlencoding_dfe.so.1``), else the installed one by its soname.
"""

from __future__ import annotations

import os
from typing import Iterator, List, Tuple

import pytest
from hypothesis import HealthCheck, settings

import urlencoding_dfe as dfe

settings.register_profile("suite", max_examples=300, deadline=None,
                          suppress_health_check=[HealthCheck.too_slow])
settings.load_profile(os.environ.get("HYPOTHESIS_PROFILE", "suite"))

Line = Tuple[int, str, str]


@pytest.fixture(scope="session")
def plugin() -> dfe.Plugin:
    return dfe.load()


@pytest.fixture
def lines(plugin: dfe.Plugin) -> Iterator[List[Line]]:
    """The plug-in's log lines while the test runs."""
    seen: List[Line] = []
    plugin.set_logger(lambda level, module, message: seen.append((level, module, message)))
    yield seen
    plugin.set_logger(None)
