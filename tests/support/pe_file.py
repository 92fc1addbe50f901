"""Reading a Windows PE file's resources: the resource directory, PNG
images and version blocks, and the command line of a check on one such
file."""

import argparse
import struct
import sys
import unittest
import zlib
from pathlib import Path

from support.suite import Case

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
NEUTRAL, ENGLISH_US = 0, 1033
ICON_SIZES = [256, 48, 32, 16]  # the order of the images and of the group entries


class FormatError(Exception):
    pass


def unpack(fmt, data, offset):
    size = struct.calcsize(fmt)
    if offset < 0 or offset + size > len(data):
        raise FormatError(f"{size} bytes at offset {offset} are past the end ({len(data)} bytes)")
    return struct.unpack_from(fmt, data, offset)


# --- PE file -----------------------------------------------------------------


def readPe(data):
    """The machine, the subsystem and the resources as a list of
    (type, number, language, bytes), in directory order."""
    if data[:2] != b"MZ":
        raise FormatError("no MZ header")
    (peOffset,) = unpack("<I", data, 0x3C)
    if data[peOffset : peOffset + 4] != b"PE\0\0":
        raise FormatError("no PE signature")
    machine, sectionCount, _, _, _, optionalSize, _ = unpack("<HHIIIHH", data, peOffset + 4)
    optional = peOffset + 24
    (magic,) = unpack("<H", data, optional)
    if magic != 0x20B:
        raise FormatError(f"optional header magic {magic:#x}, not PE32+")
    (subsystem,) = unpack("<H", data, optional + 68)
    (directoryCount,) = unpack("<I", data, optional + 108)
    if directoryCount < 3:
        raise FormatError("no resource data directory")
    resourceRva, resourceSize = unpack("<II", data, optional + 112 + 2 * 8)

    sections = []
    for i in range(sectionCount):
        entry = optional + optionalSize + 40 * i
        virtualSize, virtualAddress, rawSize, rawOffset = unpack("<IIII", data, entry + 8)
        sections.append((virtualAddress, max(virtualSize, rawSize), rawOffset))

    def fileOffset(rva, length):
        for virtualAddress, size, rawOffset in sections:
            if virtualAddress <= rva and rva + length <= virtualAddress + size:
                return rawOffset + rva - virtualAddress
        raise FormatError(f"address {rva:#x} (+{length}) is in no section")

    resources = []
    if resourceRva == 0 or resourceSize == 0:
        return machine, subsystem, resources
    base = fileOffset(resourceRva, resourceSize)

    def entries(directoryOffset):
        named, numbered = unpack("<HH", data, base + directoryOffset + 12)
        for i in range(named + numbered):
            name, target = unpack("<II", data, base + directoryOffset + 16 + 8 * i)
            if name & 0x80000000:
                raise FormatError("a resource is identified by name, not by number")
            yield name, target

    def subdirectory(target):
        if not target & 0x80000000:
            raise FormatError("a data entry where a directory was expected")
        return target & 0x7FFFFFFF

    for typeId, typeTarget in entries(0):
        for number, numberTarget in entries(subdirectory(typeTarget)):
            for language, leaf in entries(subdirectory(numberTarget)):
                if leaf & 0x80000000:
                    raise FormatError("a directory where a data entry was expected")
                dataRva, size, _, _ = unpack("<IIII", data, base + leaf)
                offset = fileOffset(dataRva, size)
                resources.append((typeId, number, language, data[offset : offset + size]))
    return machine, subsystem, resources


# --- PNG ---------------------------------------------------------------------


def pngChunks(png):
    """The chunk types in order and the IHDR fields; raises on a bad CRC."""
    if png[:8] != b"\x89PNG\r\n\x1a\n":
        raise FormatError("no PNG signature")
    offset, types, header = 8, [], None
    while offset < len(png):
        (length,) = unpack(">I", png, offset)
        chunkType = png[offset + 4 : offset + 8]
        body = png[offset + 8 : offset + 8 + length]
        (crc,) = unpack(">I", png, offset + 8 + length)
        if zlib.crc32(chunkType + body) != crc:
            raise FormatError(f"bad CRC in chunk {chunkType!r}")
        types.append(chunkType.decode("latin-1"))
        if chunkType == b"IHDR":
            header = unpack(">IIBBBBB", body, 0)
        offset += 12 + length
    return types, header


# --- Version block -----------------------------------------------------------


def versionNode(data, offset=0):
    """One VS_VERSIONINFO-style node: (key, type, value bytes, children)."""
    length, valueLength, valueType = unpack("<HHH", data, offset)
    end = offset + length
    if length < 6 or end > len(data):
        raise FormatError(f"version node at {offset} has a bad length {length}")
    keyStart = offset + 6
    keyEnd = keyStart
    while data[keyEnd : keyEnd + 2] != b"\0\0":
        keyEnd += 2
        if keyEnd >= end:
            raise FormatError(f"version node at {offset} has an unterminated key")
    key = data[keyStart:keyEnd].decode("utf-16-le")
    valueStart = (keyEnd + 2 + 3) & ~3
    valueBytes = valueLength * 2 if valueType == 1 else valueLength
    value = data[valueStart : valueStart + valueBytes]
    if valueStart + valueBytes > end:
        raise FormatError(f"value of version node {key!r} runs past the node")
    children = []
    child = (valueStart + valueBytes + 3) & ~3
    while child < end:
        node = versionNode(data, child)
        children.append(node)
        (childLength,) = unpack("<H", data, child)
        child = (child + childLength + 3) & ~3
    return key, valueType, value, children


def run_pe_suite(usage):
    """The command line of a suite on one PE file: FILE IMAGES_FOLDER. The
    calling script's tests run once the file reads as PE32+; they find the
    two paths in self.options (file, images)."""
    if len(sys.argv) != 3:
        print(usage, file=sys.stderr)
        return 2
    file, images = Path(sys.argv[1]), Path(sys.argv[2])
    if not file.is_file():
        print(f"FAIL: {file} does not exist; build it first with "
              "`cmake --preset windows && cmake --build --preset windows`", file=sys.stderr)
        return 1
    try:
        readPe(file.read_bytes())
    except FormatError as error:
        print(f"FAIL: {file} is not a readable PE32+ file: {error}", file=sys.stderr)
        return 1
    Case.options = argparse.Namespace(file=file, images=images)
    program = unittest.main(module="__main__", argv=[sys.argv[0]], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1
