#!/usr/bin/env python3
"""Reads the resource directory of the built installer back: the manifest
that keeps it from asking for elevation, its version block and its icon
group (the program's four images).

usage: installer_resources_test.py <Corvane-<version>-setup.exe> <folder with icon-<size>.png>
"""

import struct
import sys
import xml.etree.ElementTree as ElementTree

from support.pe_file import ICON_SIZES, RT_GROUP_ICON, RT_ICON, RT_MANIFEST, RT_VERSION
from support.pe_file import readPe, run_pe_suite, unpack, versionNode
from support.suite import Case


ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"


class InstallerResourcesTest(Case):
    @classmethod
    def setUpClass(cls):
        cls.machine, cls.subsystem, cls.resources = readPe(cls.options.file.read_bytes())

    def only(self, typeId):
        found = [(number, data) for t, number, _, data in self.resources if t == typeId]
        self.assertEqual(len(found), 1, f"one resource of type {typeId}")
        return found[0]

    def icon(self, number):
        found = [data for t, n, _, data in self.resources if (t, n) == (RT_ICON, number)]
        self.assertEqual(len(found), 1, f"icon image {number}")
        return found[0]

    def test_x86_64_gui_program(self):
        self.assertEqual((self.machine, self.subsystem), (0x8664, 2), "x86-64, Windows GUI")

    def test_manifest_asks_for_no_elevation(self):
        number, manifest = self.only(RT_MANIFEST)
        self.assertEqual(number, 1, "the manifest Windows reads when it creates the process")
        root = ElementTree.fromstring(manifest)
        levels = [dict(e.attrib) for e in root.iter(ASM_V3 + "requestedExecutionLevel")]
        self.assertEqual(levels, [{"level": "asInvoker", "uiAccess": "false"}])

    def test_version_block_is_the_program_version(self):
        _, block = self.only(RT_VERSION)
        key, _, fixed, children = versionNode(block)
        self.assertEqual(key, "VS_VERSION_INFO")
        signature, _, fileHigh, fileLow, productHigh, productLow = struct.unpack_from("<6I", fixed)
        self.assertEqual(hex(signature), hex(0xFEEF04BD))
        self.assertEqual([hex(v) for v in (fileHigh, fileLow, productHigh, productLow)],
                         [hex(0x00010001), hex(0x00010000)] * 2, "1.1.1.0")
        stringInfo = [child for child in children if child[0] == "StringFileInfo"]
        self.assertEqual(len(stringInfo), 1)
        tables = stringInfo[0][3]
        self.assertEqual(len(tables), 1)
        self.assertTrue(tables[0][0].startswith("0409"), "English (United States)")
        strings = {name: value.decode("utf-16-le") for name, _, value, _ in tables[0][3]}
        for name, expected in [("ProductName", "Corvane"), ("FileVersion", "1.1.1"),
                               ("ProductVersion", "1.1.1"), ("CompanyName", "Corvane")]:
            with self.subTest(key=name):
                self.assertEqual(strings.get(name), expected + "\0")

    def test_icon_group_holds_the_program_images(self):
        _, group = self.only(RT_GROUP_ICON)
        self.assertEqual(unpack("<HHH", group, 0), (0, 1, len(ICON_SIZES)), "reserved, type icon, count")
        for index, size in enumerate(ICON_SIZES):
            with self.subTest(size=size):
                width, height, _, _, _, bits, length, number = unpack("<BBBBHHIH", group, 6 + 14 * index)
                dimension = 0 if size == 256 else size
                self.assertEqual((width, height, bits), (dimension, dimension, 32))
                image = self.icon(number)
                self.assertEqual(len(image), length)
                self.assertEqual(image, (self.options.images / f"icon-{size}.png").read_bytes())


if __name__ == "__main__":
    sys.exit(run_pe_suite(__doc__))
