"""The packer embeds a module archive named at build time as resource 52, byte for byte, and refuses
anything that is not a ZIP archive with entries."""
import io
import os
import re
import subprocess
import sys
import tempfile
import zipfile

resgen, manifest, pictures = sys.argv[1:4]


def pack(*replacements):
    with tempfile.TemporaryDirectory() as folder:
        output = os.path.join(folder, "table.cpp")
        result = subprocess.run([resgen, "pack", manifest, pictures, output, *replacements],
                                capture_output=True, text=True)
        table = open(output).read() if result.returncode == 0 else ""
        return result.returncode, result.stderr, table


def resource_bytes(table, rid):
    body = re.search(r"const unsigned char r%d\[\] = \{([^}]*)\};" % rid, table).group(1)
    return bytes(int(v) for v in body.replace("\n", " ").split(",") if v.strip())


def fail(text):
    print(text)
    sys.exit(1)


with tempfile.TemporaryDirectory() as work:
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        archive.writestr("TEST_A.ZD2", bytes(range(200)))
        archive.writestr("TEST_B.ZD2", b"\x01" * 700)
    modules = os.path.join(work, "modules.zip")
    open(modules, "wb").write(buffer.getvalue())

    code, error, default_table = pack()
    if code != 0:
        fail("packing without replacement failed: " + error)
    default_52 = resource_bytes(default_table, 52)
    if zipfile.ZipFile(io.BytesIO(default_52)).namelist():
        fail("resource 52 holds modules by default")

    code, error, table = pack("52=" + modules)
    if code != 0:
        fail("packing with the module archive failed: " + error)
    if resource_bytes(table, 52) != buffer.getvalue():
        fail("resource 52 is not the given archive byte for byte")
    if resource_bytes(table, 51) != resource_bytes(default_table, 51):
        fail("another resource changed")

    not_zip = os.path.join(work, "modules.txt")
    open(not_zip, "w").write("not an archive" * 10)
    for replacement in ("52=" + not_zip, "52=" + os.path.join(work, "missing.zip"), "53=" + modules, "52"):
        code, error, _ = pack(replacement)
        if code == 0:
            fail("accepted " + replacement)

print("ok")
