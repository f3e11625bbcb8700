"""Prints the folder a Python-installed VapourSynth host (release 74 or later)
autoloads plug-ins from. Exits with 1 when vapoursynth cannot be imported and
with 2 when its release is older than 74, printing nothing."""
import os
import sys

try:
    import vapoursynth
except Exception:
    sys.exit(1)


def release_of(module):
    """The host's release number, read from the module's version attribute
    (core.version_number() is deprecated in recent releases)."""
    version = getattr(module, "__version__", None)
    major = getattr(version, "release_major", None)
    if major is not None:
        return int(major)
    try:
        return int(str(version).split(".")[0].lstrip("Rr"))
    except (TypeError, ValueError):
        return 0


if release_of(vapoursynth) < 74:
    sys.exit(2)

location = os.path.dirname(os.path.abspath(vapoursynth.__file__))
# The extension module sits in site-packages beside its package folder; a
# package import already points into that folder.
if os.path.basename(vapoursynth.__file__).startswith("__init__."):
    print(os.path.join(location, "plugins"))
else:
    print(os.path.join(location, "vapoursynth", "plugins"))
