"""The extension hgm._hgm for setuptools, built by the project's CMake build (the toolkit and its
codecs are configured there, and Debian's pybind11 is found there as a CMake package).

HGM_BUILD_DIR=build/release reuses a configured release tree instead of configuring one under
setuptools' build folder. The wheel carries libvcl30 beside the extension, which finds it
through its run path ($ORIGIN); the codec libraries are the system's.
"""

import glob
import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(hgm VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        given = os.environ.get("HGM_BUILD_DIR")
        build = pathlib.Path(given).resolve() if given else (
            pathlib.Path(self.build_temp).resolve() / "cmake")
        if not given:
            generator = ["-G", "Ninja"] if shutil.which("ninja") else []
            subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), *generator,
                            "-DCMAKE_BUILD_TYPE=Release",
                            "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG",
                            "-DHGM_BUILD_TESTS=OFF", "-DHGM_BUILD_BENCHMARKS=OFF",
                            "-DPython_EXECUTABLE=" + sys.executable], check=True)
        elif "HGM_SANITIZE:BOOL=ON" in (build / "CMakeCache.txt").read_text():
            raise RuntimeError("%s is a sanitizer build: a wheel needs a release tree" % build)
        subprocess.run(["cmake", "--build", str(build), "--target", "hgm_python"], check=True)
        staging = pathlib.Path(self.build_temp).resolve() / "staging"
        shutil.rmtree(staging, ignore_errors=True)
        subprocess.run(["cmake", "--install", str(build), "--component", "python-wheel",
                        "--prefix", str(staging)], check=True)
        built = glob.glob(str(staging / "hgm" / "_hgm*.so"))
        if len(built) != 1:
            raise RuntimeError("the CMake build made %d extensions, not one: %s" % (
                len(built), built))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)
        # The soname's file itself: a wheel keeps no symbolic links.
        soname = "libvcl30.so." + version().split(".")[0]
        shutil.copyfile(os.path.realpath(build / "lib" / soname), target.parent / soname)


setup(version=version(), ext_modules=[Extension("hgm._hgm", sources=[])],
      cmdclass={"build_ext": CMakeBuild})
