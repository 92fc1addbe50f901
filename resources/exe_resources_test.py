#!/usr/bin/env python3
"""Reads the resource directory of the built Corvane.exe and checks every
resource Windows reads from it: the icon images and their group, the version
block and the application manifest.

usage: exe_resources_test.py <Corvane.exe> <folder with icon-<size>.png>
"""

import re
import struct
import sys
import xml.etree.ElementTree as ElementTree

from support.pe_file import (ENGLISH_US, ICON_SIZES, NEUTRAL, RT_GROUP_ICON, RT_ICON, RT_MANIFEST,
                             RT_VERSION, pngChunks, readPe, run_pe_suite, unpack, versionNode)
from support.suite import Case

# --- The checks --------------------------------------------------------------


ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPATIBILITY = "urn:schemas-microsoft-com:compatibility.v1"
SETTINGS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
SETTINGS_2013 = "http://schemas.microsoft.com/SMI/2013/WindowsSettings"
SETTINGS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"

# (depth, namespace, element, attributes, text) in document order; text None
# for elements that only hold other elements.
MANIFEST = [
    (0, ASM_V1, "assembly", {"manifestVersion": "1.0"}, None),
    (1, ASM_V1, "assemblyIdentity",
     {"type": "win32", "name": "CorvaneApp", "version": "1.1.1.0", "processorArchitecture": "*"},
     None),
    (1, ASM_V1, "description", {}, "Corvane"),
    (1, COMPATIBILITY, "compatibility", {}, None),
    (2, COMPATIBILITY, "application", {}, None),
    (3, COMPATIBILITY, "supportedOS", {"Id": "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}, None),
    (1, ASM_V3, "application", {}, None),
    (2, ASM_V3, "windowsSettings", {}, None),
    (3, SETTINGS_2005, "dpiAware", {}, "true"),
    (3, SETTINGS_2016, "dpiAwareness", {}, "permonitorv2,system"),
    (3, SETTINGS_2013, "highResolutionScrollingAware", {}, "true"),
    (3, SETTINGS_2016, "longPathAware", {}, "true"),
    (1, ASM_V3, "trustInfo", {}, None),
    (2, ASM_V3, "security", {}, None),
    (3, ASM_V3, "requestedPrivileges", {}, None),
    (4, ASM_V3, "requestedExecutionLevel", {"level": "asInvoker", "uiAccess": "false"}, None),
    (1, ASM_V1, "dependency", {}, None),
    (2, ASM_V1, "dependentAssembly", {}, None),
    (3, ASM_V1, "assemblyIdentity",
     {"type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
      "processorArchitecture": "*", "publicKeyToken": "6595b64144ccf1df", "language": "*"},
     None),
]

VERSION_STRINGS = [
    ("CompanyName", ""),
    ("FileDescription", "Corvane"),
    ("FileVersion", "1.1.1"),
    ("LegalCopyright", ""),
    ("ProductName", "Corvane"),
    ("ProductVersion", "1.1.1"),
]


def manifestElements(element, depth=0):
    namespace, name = element.tag[1:].split("}", 1) if element.tag.startswith("{") else ("", element.tag)
    text = element.text if len(element) == 0 and (element.text or "").strip() else None
    yield depth, namespace, name, dict(element.attrib), text
    for child in element:
        yield from manifestElements(child, depth + 1)


class ExeResourcesTest(Case):
    @classmethod
    def setUpClass(cls):
        cls.machine, cls.subsystem, cls.resources = readPe(cls.options.file.read_bytes())
        cls.images = {size: (cls.options.images / f"icon-{size}.png").read_bytes()
                      for size in ICON_SIZES}

    def resource(self, typeId, number):
        found = [data for t, n, _, data in self.resources if (t, n) == (typeId, number)]
        self.assertEqual(len(found), 1, f"resource type {typeId} number {number}")
        return found[0]

    def test_x86_64_gui_program(self):
        self.assertEqual(self.machine, 0x8664, "machine x86-64")
        self.assertEqual(self.subsystem, 2, "Windows GUI subsystem")

    def test_resource_directory_has_exactly_the_seven_resources(self):
        expected = [(RT_ICON, number, NEUTRAL) for number in (1, 2, 3, 4)] + [
            (RT_GROUP_ICON, 1, NEUTRAL),
            (RT_VERSION, 1, ENGLISH_US),
            (RT_MANIFEST, 1, ENGLISH_US),
        ]
        found = sorted((t, n, language) for t, n, language, _ in self.resources)
        self.assertEqual(found, expected)

    def test_icon_images_are_the_committed_pngs(self):
        for number, size in enumerate(ICON_SIZES, start=1):
            with self.subTest(icon=number, size=size):
                png = self.resource(RT_ICON, number)
                self.assertEqual(png, self.images[size])
                types, header = pngChunks(png)
                self.assertEqual(types, ["IHDR", "IDAT", "IEND"])
                # width, height, bit depth, colour type RGBA, deflate, filter 0, not interlaced
                self.assertEqual(header, (size, size, 8, 6, 0, 0, 0))

    def test_icon_group_lists_the_four_images(self):
        group = self.resource(RT_GROUP_ICON, 1)
        self.assertEqual(unpack("<HHH", group, 0), (0, 1, 4), "reserved, type icon, count")
        self.assertEqual(len(group), 6 + 4 * 14)
        for index, size in enumerate(ICON_SIZES):
            with self.subTest(entry=index + 1, size=size):
                dimension = 0 if size == 256 else size
                entry = unpack("<BBBBHHIH", group, 6 + 14 * index)
                expected = (dimension, dimension, 0, 0, 1, 32, len(self.images[size]), index + 1)
                self.assertEqual(entry, expected, "width height colours reserved planes bits bytes id")
                self.assertEqual(len(self.resource(RT_ICON, index + 1)), entry[6])

    def test_version_fixed_part(self):
        key, valueType, fixed, _ = versionNode(self.resource(RT_VERSION, 1))
        self.assertEqual((key, valueType, len(fixed)), ("VS_VERSION_INFO", 0, 52))
        fields = [
            ("signature", 0xFEEF04BD),
            ("structure version", 0x00010000),
            ("file version, most significant", 0x00010001),
            ("file version, least significant", 0x00010000),
            ("product version, most significant", 0x00010001),
            ("product version, least significant", 0x00010000),
            ("flags mask", 0x3F),
            ("flags", 0),
            ("file OS", 0x00040004),
            ("file type", 1),
            ("file subtype", 0),
            ("file date, most significant", 0),
            ("file date, least significant", 0),
        ]
        values = struct.unpack("<13I", fixed)
        for (name, expected), value in zip(fields, values):
            with self.subTest(field=name):
                self.assertEqual(hex(value), hex(expected))

    def test_version_strings_and_translation(self):
        _, _, _, children = versionNode(self.resource(RT_VERSION, 1))
        self.assertEqual([child[0] for child in children], ["StringFileInfo", "VarFileInfo"])
        stringInfo, varInfo = children
        self.assertEqual([table[0] for table in stringInfo[3]], ["040904b0"])
        strings = stringInfo[3][0][3]
        self.assertEqual([s[0] for s in strings], [key for key, _ in VERSION_STRINGS])
        for (key, valueType, value, _), (_, expected) in zip(strings, VERSION_STRINGS):
            with self.subTest(key=key):
                self.assertEqual(valueType, 1, "text value")
                # The value holds the text and its terminating zero, nothing else.
                self.assertEqual(value, (expected + "\0").encode("utf-16-le"))
        self.assertEqual([var[0] for var in varInfo[3]], ["Translation"])
        _, valueType, translation, _ = varInfo[3][0]
        self.assertEqual((valueType, translation), (0, struct.pack("<HH", 0x0409, 0x04B0)))

    def test_manifest_declaration_and_encoding(self):
        manifest = self.resource(RT_MANIFEST, 1)
        self.assertFalse(manifest.startswith(b"\xef\xbb\xbf"), "no byte-order mark")
        manifest.decode("utf-8")  # raises on anything that is not UTF-8
        declaration = re.match(rb"<\?xml([^?]*)\?>", manifest)
        self.assertIsNotNone(declaration, "starts with an XML declaration")
        attributes = re.findall(rb'(\w+)="([^"]*)"', declaration.group(1))
        self.assertEqual(attributes, [(b"version", b"1.0"), (b"encoding", b"UTF-8"), (b"standalone", b"yes")])

    def test_manifest_elements_in_document_order(self):
        root = ElementTree.fromstring(self.resource(RT_MANIFEST, 1))
        found = list(manifestElements(root))
        for index, expected in enumerate(MANIFEST):
            with self.subTest(element=expected[2], position=index):
                self.assertLess(index, len(found), "element missing")
                self.assertEqual(found[index], expected)
        self.assertEqual(len(found), len(MANIFEST), "no other elements")


if __name__ == "__main__":
    sys.exit(run_pe_suite(__doc__))
