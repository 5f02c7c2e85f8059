"""The shipped effect catalogues are what tools/make_catalogues.py makes of the fact tables today: a
change of the generator (or of the tables) comes with the regenerated files. Skipped (77) where the fact
tables are not beside the checkout."""
import filecmp
import os
import subprocess
import sys
import tempfile

generator, shipped, data = sys.argv[1:4]

if not os.path.isdir(data):
    print("no fact tables at %s" % data)
    sys.exit(77)

with tempfile.TemporaryDirectory() as out:
    result = subprocess.run([sys.executable, generator, "--data", data, "--out", out], capture_output=True,
                            text=True)
    if result.returncode != 0:
        print(result.stderr)
        sys.exit(1)

    stale = [name for name in sorted(os.listdir(out))
             if not filecmp.cmp(os.path.join(out, name), os.path.join(shipped, name), shallow=False)]
    if stale:
        print("regenerate with tools/make_catalogues.py: %s differ" % ", ".join(stale))
        sys.exit(1)
