"""Values of a build folder's CMake cache."""

import os


def cache_value(build, name):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            if line.split(":", 1)[0] == name and "=" in line:
                return line.rstrip("\n").split("=", 1)[1]
    raise AssertionError(f"{name} is not in {build}/CMakeCache.txt")
