#!/usr/bin/env python3
"""The PE headers of the built libraries, and of a skin packed from the
built one, as pefile (a parser of its own, not ours) reads them: the
checksum, no symbol table, no timestamp, NO_SEH, section and image sizes,
the resource directory, and for the skins code page 1252 and the neutral
language on every resource. The packed skin carries a note.png stored
without compression, so its resource section grows and the relocations
after it have to move; pefile must find them unchanged.

usage: pe_headers.py BIN_DIR WORK_DIR SKINTOOL_COMMAND...
"""
import os
import shutil
import struct
import subprocess
import sys
import zlib

import pefile

NO_SEH = 0x0400
INITIALIZED_DATA = 0x00000040


def align(value, alignment):
    return (value + alignment - 1) // alignment * alignment


def problems_of(path, skin):
    pe = pefile.PE(path)
    found = []
    opt, coff = pe.OPTIONAL_HEADER, pe.FILE_HEADER
    if opt.CheckSum != pe.generate_checksum():
        found.append("checksum 0x%08X, pefile sums 0x%08X" % (opt.CheckSum, pe.generate_checksum()))
    if coff.PointerToSymbolTable or coff.NumberOfSymbols:
        found.append("a symbol table of %d symbols" % coff.NumberOfSymbols)
    if coff.TimeDateStamp:
        found.append("timestamp %d" % coff.TimeDateStamp)
    if not opt.DllCharacteristics & NO_SEH:
        found.append("NO_SEH not set")
    last = pe.sections[-1]
    image = align(last.VirtualAddress + max(last.Misc_VirtualSize, 1), opt.SectionAlignment)
    if opt.SizeOfImage != image:
        found.append("SizeOfImage 0x%X, the sections end at 0x%X" % (opt.SizeOfImage, image))
    data = sum(s.SizeOfRawData for s in pe.sections if s.Characteristics & INITIALIZED_DATA)
    if opt.SizeOfInitializedData != data:
        found.append("SizeOfInitializedData 0x%X, the sections hold 0x%X" % (opt.SizeOfInitializedData, data))
    rsrc = [s for s in pe.sections if s.Name.rstrip(b"\0") == b".rsrc"]
    directory = opt.DATA_DIRECTORY[2]
    if not rsrc or directory.VirtualAddress != rsrc[0].VirtualAddress or directory.Size > rsrc[0].Misc_VirtualSize:
        found.append("the resource directory entry does not match the .rsrc section")
    if skin:
        for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
            for name in kind.directory.entries:
                for language in name.directory.entries:
                    label = "%s %s" % (kind.name or kind.id, name.id)
                    if language.id != 0 or language.data.struct.CodePage != 1252:
                        found.append("%s: language %d, code page %d" % (label, language.id,
                                                                          language.data.struct.CodePage))
    return pe, found


def relocations(pe):
    return [(block.struct.VirtualAddress, [(e.rva, e.type) for e in block.entries])
            for block in getattr(pe, "DIRECTORY_ENTRY_BASERELOC", [])]


def stored_png(png):
    """The same PNG with its image data in stored deflate blocks."""
    out, at, idat = png[:8], 8, b""
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        if kind == b"IDAT":
            idat += png[at + 8:at + 8 + length]
        at += 12 + length
    at, chunks = 8, []
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        body = png[at + 8:at + 8 + length]
        if kind == b"IDAT":
            if idat is None:
                at += 12 + length
                continue
            body, idat = zlib.compress(zlib.decompress(idat), 0), None
        chunks.append(struct.pack(">I", len(body)) + kind + body +
                      struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
        at += 12 + length
    return out + b"".join(chunks)


def main():
    bin_dir, work, skintool = sys.argv[1], sys.argv[2], sys.argv[3:]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    folder, packed = os.path.join(work, "folder"), os.path.join(work, "packed.dll")
    built = os.path.join(bin_dir, "brevane.dll")
    subprocess.run(skintool + ["unpack", built, folder], check=True)
    note = os.path.join(folder, "note.png")
    with open(note, "rb") as f:
        stored = stored_png(f.read())
    with open(note, "wb") as f:
        f.write(stored)
    subprocess.run(skintool + ["pack", folder, "-o", packed, "--template", built], check=True)

    failed = False
    results = {}
    for name, path, skin in (("brevane.dll", built, True), ("smileys.dll", os.path.join(bin_dir, "smileys.dll"), False),
                             ("packed skin", packed, True)):
        pe, found = problems_of(path, skin)
        results[name] = pe
        for problem in found:
            print("%s: %s" % (name, problem))
        failed = failed or bool(found)
        print("%s: checksum 0x%08X%s" % (name, pe.OPTIONAL_HEADER.CheckSum, "" if found else ", header consistent"))
    grown = results["packed skin"].OPTIONAL_HEADER.SizeOfImage > results["brevane.dll"].OPTIONAL_HEADER.SizeOfImage
    if not grown:
        print("packed skin: the resource section did not grow; the relocations were not moved")
        failed = True
    if relocations(results["packed skin"]) != relocations(results["brevane.dll"]):
        print("packed skin: its relocations differ from the template's")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
