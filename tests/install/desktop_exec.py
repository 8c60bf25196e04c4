#!/usr/bin/python3
"""Reads a desktop entry's Exec key as a menu does, by freedesktop.org's
Desktop Entry rules (the string value's escapes, then the quoting rules for the
command line, then %% for a percent sign), and writes the command's
arguments to standard output, each ended by a NUL byte.

usage: desktop_exec.py FILE.desktop
"""
import sys

STRING_ESCAPES = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}


def exec_value(path):
    in_entry = False
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("["):
                in_entry = line == "[Desktop Entry]"
            elif in_entry and line.startswith("Exec="):
                return line[len("Exec="):]
    sys.exit(f"desktop_exec: {path} has no Exec key in its [Desktop Entry] group")


def unescape_string(value):
    out, i = [], 0
    while i < len(value):
        if value[i] == "\\" and i + 1 < len(value) and value[i + 1] in STRING_ESCAPES:
            out.append(STRING_ESCAPES[value[i + 1]])
            i += 2
        else:
            out.append(value[i])
            i += 1
    return "".join(out)


def split_command(command):
    """The arguments, unquoted."""
    args, current, quoted, started, i = [], [], False, False, 0
    while i < len(command):
        c = command[i]
        if quoted:
            if c == "\\" and i + 1 < len(command) and command[i + 1] in '"`$\\':
                current.append(command[i + 1])
                i += 1
            elif c == '"':
                quoted = False
            else:
                current.append(c)
        elif c == '"':
            quoted, started = True, True
        elif c == " ":
            if started or current:
                args.append("".join(current))
            current, started = [], False
        else:
            current.append(c)
        i += 1
    if quoted:
        sys.exit(f"desktop_exec: an unclosed quote in {command!r}")
    if started or current:
        args.append("".join(current))
    return args


def expand_percent(arg):
    """%% is a percent sign; any other field code is not expected here."""
    parts = arg.split("%%")
    if any("%" in part for part in parts):
        sys.exit(f"desktop_exec: a field code in {arg!r}, which this reader does not expand")
    return "%".join(parts)


def main():
    for arg in split_command(unescape_string(exec_value(sys.argv[1]))):
        sys.stdout.write(expand_percent(arg) + "\0")


if __name__ == "__main__":
    main()
