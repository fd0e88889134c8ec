#!/usr/bin/env python3
"""Writes the installed form of the SDK's public headers.

Inside the source tree the interfaces and handles declare their operations from the tables in
kesto_sdk/api/ops/*.def (one row per operation, in binding order). A host should read plain
declarations instead, and its compiler should report errors against them. For every header given,
this script replaces each table block

    #define ZR_OP <declaring macro>
    #include "kesto_sdk/api/ops/<Interface>.def"
    #undef ZR_OP

by what the compiler's preprocessor makes of it: the same tokens, one declaration per line, each
under the `///` comment that stands above its row in the table. Plain `//` comments of a table
are notes for its maintainers and are left out. A `///` comment documents the rows up to the next
one; when it covers several declarations (a family expanded from one line, or overloads) they
become one documented member group. The tables' own macros are not installed.

usage: public_headers.py <c++ compiler> <source dir> <output dir> <header relative to source>...
"""

import os
import re
import subprocess
import sys
import tempfile

ROW_END = "@ZR_ROW_END@"
TABLE_BLOCK_START = re.compile(r"^#define ZR_OP (\w+)\s*$")
INDENT = "    "
# A family declared inside a class body by a list macro: `#define NAME(...)`, then an indented
# `LIST(NAME)`, then `#undef NAME`.
FAMILY_DEFINE = re.compile(r"^#define (ZR_\w+)\(")
FAMILY_APPLICATION = re.compile(r"^\s+ZR_\w+\(ZR_\w+\)\s*$")
# The defaulted copy and move members that every handle class declares share one sentence. Only
# handles (classes derived from RefersTo) share what they refer to; the plain records and observers
# document their own copies.
HANDLE_COPY = re.compile(r"^\s+(?:\w+& operator=|\w+)\((?:const (\w+)&|(\w+)&&)\) = default;")
HANDLE_COPY_DOC = "/// Shares the object, as copies and moves of every handle do (a move leaves the source holding it too)."
# The head of a class body, and the line that closes it at the same indent.
CLASS_HEAD = re.compile(r"^(\s*)(?:class|struct) [^;]*\{\s*$")
CLASS_END = re.compile(r"^(\s*)\};")


def preprocess(cxx, source_dir, header, block_lines, declaring_macro):
    """The block through the preprocessor, each table row followed by ROW_END. The header's own
    macros (a list that a family of rows expands, say) are known to the block."""
    driver = ["#undef ZR_API", f"#define ZR_OP(...) {declaring_macro}(__VA_ARGS__) {ROW_END}"]
    driver += [line for line in block_lines if line.startswith("#include")]
    with tempfile.NamedTemporaryFile("w", suffix=".h", delete=False) as handle:
        handle.write("\n".join(driver) + "\n")
        driver_path = handle.name
    try:
        api = os.path.join(source_dir, "kesto_sdk", "api")
        command = [cxx, "-std=c++20", "-E", "-P", "-C", "-x", "c++", "-I", source_dir,
                   "-imacros", os.path.join(api, "Types.h"),
                   "-imacros", os.path.join(api, "OpList.h"),
                   "-imacros", os.path.join(source_dir, header), driver_path]
        return subprocess.run(command, check=True, capture_output=True, text=True).stdout
    finally:
        os.unlink(driver_path)


def split_top_level(code):
    """Declarations of one expanded row, split at the semicolons outside parentheses."""
    declarations, depth, current = [], 0, ""
    for char in code:
        current += char
        if char in "([{":
            depth += 1
        elif char in ")]}":
            depth -= 1
        elif char == ";" and depth == 0:
            declarations.append(current.strip())
            current = ""
    if current.strip():
        raise ValueError(f"unterminated declaration: {current.strip()}")
    return declarations


def tidy(declaration):
    """Spacing as a person writes it; tokens are left as they are."""
    declaration = re.sub(r"\s+", " ", declaration)
    declaration = re.sub(r"(\w) \(", r"\1(", declaration)
    declaration = re.sub(r"< ::", "<::", declaration)
    declaration = re.sub(r"\( ", "(", declaration)
    declaration = re.sub(r" \)", ")", declaration)
    return declaration


def expand_block(cxx, source_dir, header, block_lines, declaring_macro):
    """The readable lines that replace one table block."""
    text = preprocess(cxx, source_dir, header, block_lines, declaring_macro)
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)  # the tables use none; the C library's
    # Sections: a doc comment and the declarations of the rows it documents.
    sections = [([], [])]
    code = ""
    rows_in_section = 0  # rows that declare nothing here count too: their comment is theirs
    for line in text.splitlines():
        stripped = line.strip()
        if stripped.startswith("///"):
            if code.strip():
                raise ValueError(f"comment inside a row: {stripped}")
            if rows_in_section:
                sections.append(([], []))
                rows_in_section = 0
            sections[-1][0].append(stripped)
        elif stripped.startswith("//") or stripped.startswith("#"):
            continue  # maintainers' notes; pragmas of the headers read for their macros
        else:
            code += " " + stripped
            while ROW_END in code:
                row, code = code.split(ROW_END, 1)
                sections[-1][1].extend(split_top_level(row))
                rows_in_section += 1
    if code.strip():
        raise ValueError(f"text after the last row: {code.strip()}")
    lines = []
    for comments, declarations in sections:
        if not declarations:
            continue  # the rows of this comment declare nothing here (operations hosts never call)
        leftover = [d for d in declarations if re.search(r"ZR_(?!API\b)", d)]
        if leftover:
            raise ValueError(f"a table macro was left unexpanded: {leftover[0]}")
        if lines:
            lines.append("")
        if len(declarations) > 1 and comments:
            lines.append(INDENT + "///@{")
        lines += [INDENT + comment for comment in comments]
        lines += [INDENT + tidy(declaration) for declaration in declarations]
        if len(declarations) > 1 and comments:
            lines.append(INDENT + "///@}")
    return lines


def expand_family(cxx, source_dir, header, define_lines, application):
    """The declarations of a family that a list macro expands inside a class body."""
    driver = ["#undef ZR_API"] + define_lines + [application.strip()]
    with tempfile.NamedTemporaryFile("w", suffix=".h", delete=False) as handle:
        handle.write("\n".join(driver) + "\n")
        driver_path = handle.name
    try:
        api = os.path.join(source_dir, "kesto_sdk", "api")
        command = [cxx, "-std=c++20", "-E", "-P", "-x", "c++", "-I", source_dir,
                   "-imacros", os.path.join(api, "Types.h"),
                   "-imacros", os.path.join(source_dir, header), driver_path]
        text = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    finally:
        os.unlink(driver_path)
    code = " ".join(line.strip() for line in text.splitlines() if not line.strip().startswith("#"))
    return [tidy(declaration) for declaration in split_top_level(code)]


def open_group_before_comment(out, indent):
    """Opens a member group before the `///` comment that ends `out`, so that the comment
    documents every member of the group."""
    start = len(out)
    while start > 0 and out[start - 1].strip().startswith("///"):
        start -= 1
    if start == len(out):
        return False
    out.insert(start, indent + "///@{")
    return True


def public_form(cxx, source_dir, header, text):
    lines, out, index = text.splitlines(), [], 0
    classes = []  # the class bodies the line is in, innermost last: (indent, whether a handle)
    while index < len(lines):
        line = lines[index]
        head, end = CLASS_HEAD.match(line), CLASS_END.match(line)
        if head:
            classes.append((head.group(1), "RefersTo<" in line))
        elif end and classes and classes[-1][0] == end.group(1):
            classes.pop()
        match = TABLE_BLOCK_START.match(line)
        family = FAMILY_DEFINE.match(line)
        if family:
            # #define NAME(...) [continued with backslashes], then an indented LIST(NAME), then
            # #undef NAME: the declarations the list makes, one a line.
            define_lines = [line]
            while define_lines[-1].endswith("\\"):
                index += 1
                define_lines.append(lines[index])
            application = lines[index + 1] if index + 1 < len(lines) else ""
            undef = lines[index + 2] if index + 2 < len(lines) else ""
            if (FAMILY_APPLICATION.match(application) and f"({family.group(1)})" in application
                    and undef.strip() == f"#undef {family.group(1)}"):
                indent = application[: len(application) - len(application.lstrip())]
                declarations = expand_family(cxx, source_dir, header, define_lines, application)
                grouped = len(declarations) > 1 and open_group_before_comment(out, indent)
                out += [indent + declaration for declaration in declarations]
                if grouped:
                    out.append(indent + "///@}")
                index += 3
                continue
            out += define_lines
            index += 1
            continue
        if match:
            block = []
            index += 1
            while not lines[index].startswith("#undef ZR_OP"):
                block.append(lines[index])
                index += 1
            out += expand_block(cxx, source_dir, header, block, match.group(1))
        elif line.strip() != '#include "kesto_sdk/api/OpList.h"':
            in_handle = bool(classes) and classes[-1][1]
            if in_handle and HANDLE_COPY.match(line) and not out[-1].strip().startswith(("///", "X(")):
                out.append(line[: len(line) - len(line.lstrip())] + HANDLE_COPY_DOC)
            out.append(line)
        index += 1
    return "\n".join(out) + "\n"


def main():
    cxx, source_dir, output_dir, headers = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    for header in headers:
        with open(os.path.join(source_dir, header), encoding="utf-8") as handle:
            text = handle.read()
        try:
            result = public_form(cxx, source_dir, header, text)
        except (ValueError, subprocess.CalledProcessError) as error:
            detail = getattr(error, "stderr", "") or ""
            sys.exit(f"{header}: {error}\n{detail}")
        target = os.path.join(output_dir, header)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        old = None
        if os.path.exists(target):
            with open(target, encoding="utf-8") as handle:
                old = handle.read()
        if old != result:  # an unchanged header keeps its time, so nothing rebuilds for it
            with open(target, "w", encoding="utf-8") as handle:
                handle.write(result)


if __name__ == "__main__":
    main()
