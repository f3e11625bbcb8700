"""Prints the folder a Python-installed VapourSynth host (release 74 or later)
autoloads plug-ins from, or nothing when there is no such host."""
import os
import sys

try:
    import vapoursynth
except Exception:
    sys.exit(0)

try:
    release = vapoursynth.core.version_number()
except Exception:
    release = 0
if release < 74:
    sys.exit(0)

location = os.path.dirname(os.path.abspath(vapoursynth.__file__))
# The extension module sits in site-packages beside its package folder; a
# package import already points into that folder.
if os.path.basename(vapoursynth.__file__).startswith("__init__."):
    print(os.path.join(location, "plugins"))
else:
    print(os.path.join(location, "vapoursynth", "plugins"))
