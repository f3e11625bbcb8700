"""Tags the wheel for the platform its library was built for.

The wheel holds a native library and no Python code, so it fits any Python 3
(py3-none) on that platform alone. scripts/build-wheel.sh works the platform
tag out from the library (for Linux, from the glibc versions it needs) and
passes it in MORVANE_WHEEL_PLATFORM.
"""
import os

from hatchling.builders.hooks.plugin.interface import BuildHookInterface


class PlatformTagHook(BuildHookInterface):
    def initialize(self, version, build_data):
        platform = os.environ.get("MORVANE_WHEEL_PLATFORM", "")
        if not platform:
            raise RuntimeError("MORVANE_WHEEL_PLATFORM names no platform tag (e.g. win_amd64)")
        build_data["pure_python"] = False
        build_data["tag"] = f"py3-none-{platform}"
