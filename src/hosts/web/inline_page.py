#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
# Puts the page's script, the program's script and the program itself (its WebAssembly, with
# the data files inside, gzip-compressed and in base64) into the page: one self-contained file.
#   inline_page.py page.html page.js program.js program.wasm out.html
import base64
import gzip
import sys

page_path, page_script_path, program_path, wasm_path, out_path = sys.argv[1:]
with open(page_path, encoding="utf-8") as f:
    page = f.read()
with open(page_script_path, encoding="utf-8") as f:
    page_script = f.read()
with open(program_path, encoding="utf-8") as f:
    program = f.read()
with open(wasm_path, "rb") as f:
    # mtime 0: the same program gives the same page.
    wasm = base64.b64encode(gzip.compress(f.read(), compresslevel=9, mtime=0)).decode("ascii")

for name, script in (("page.js", page_script), ("the program's script", program)):
    # An inline script ends at the first "</script"; neither may hold one.
    if "</script" in script.lower():
        sys.exit(f"{name} holds </script and cannot be put inline")

for mark in ("/*PAGE_SCRIPT*/", "/*PROGRAM*/", "/*PROGRAM_WASM*/"):
    if page.count(mark) != 1:
        sys.exit(f"{page_path} must hold {mark} once")
page = page.replace("/*PROGRAM_WASM*/", f'var vornProgramWasm = "{wasm}";')
page = page.replace("/*PROGRAM*/", program).replace("/*PAGE_SCRIPT*/", page_script)
with open(out_path, "w", encoding="utf-8") as f:
    f.write(page)
