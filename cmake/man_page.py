#!/usr/bin/env python3
"""Writes a program's manual page from its own --help and --version, so that the page says what
the program says: its usage, options, examples and exit status, and for a program with
subcommands each command's --help as a section of its own. An include file adds what the help
does not hold, in help2man's form: "[SECTION]" lines, each followed by roff text.

Usage: man_page.py PROGRAM INCLUDE OUTPUT
"""

import re
import subprocess
import sys

ENTRY = re.compile(r"^  (\S.*?)(?:\s{2,}(\S.*))?$")
HEADER = re.compile(r"^([A-Za-z][A-Za-z ]*):$")


def run(program, *args):
    done = subprocess.run([program, *args], capture_output=True, text=True, check=True,
                          env={"LC_ALL": "C.UTF-8", "PATH": "/usr/bin:/bin"})
    return done.stdout


def roff(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text.startswith((".", "'")) else text


def parse_help(text):
    """The help's parts: description lines, usage lines, sections of entries, the exit status."""
    parsed = {"description": [], "usage": [], "sections": [], "exit": []}
    section = None
    place = "description"
    for line in text.rstrip("\n").split("\n"):
        if not line.strip():
            place = None if place == "usage" or place == "exit" else place
            continue
        if re.match(r"^[Uu]sage: ", line):
            parsed["usage"].append(line.split(":", 1)[1].strip())
            place = "usage"
        elif line.startswith("exit status:"):
            parsed["exit"].append(line.split(":", 1)[1].strip())
            place = "exit"
        elif place in ("usage", "exit") and line.startswith("   "):
            parsed[place][-1] += " " + line.strip()
        elif HEADER.match(line):
            section = {"title": HEADER.match(line).group(1), "entries": [], "text": []}
            parsed["sections"].append(section)
            place = "section"
        elif line.startswith("   ") and section and section["entries"]:
            term, description = section["entries"][-1]
            section["entries"][-1] = (term, (description + " " + line.strip()).strip())
        elif ENTRY.match(line):
            if section is None:  # entries straight after the usage are its options
                section = {"title": "Options", "entries": [], "text": []}
                parsed["sections"].append(section)
            match = ENTRY.match(line)
            section["entries"].append((match.group(1), match.group(2) or ""))
            section.setdefault("lines", []).append((line, match.start(2)))
            place = "section"
        elif place == "section" and section is not None:
            section["text"].append(line.strip())
        else:
            parsed["description"].append(line.strip())
    for section in parsed["sections"]:
        split_full_terms(section)
    return parsed


def split_full_terms(section):
    """A term that fills its column leaves one blank before its description ("--sale-opens HH:MM the
    time ..."): split it where the other entries' descriptions begin."""
    columns = [column for _, column in section.get("lines", []) if column >= 0]
    if not columns:
        return
    column = max(set(columns), key=columns.count)
    for i, (line, start) in enumerate(section.get("lines", [])):
        if start < 0 and len(line) > column and line[column - 1] == " " and line[column] != " ":
            continued = section["entries"][i][1]
            section["entries"][i] = (line[2:column].strip(), (line[column:].strip() + " " + continued).strip())


def exit_status(lines):
    """'0 success, 1 failed; 2 bad usage; cmd: 1 when ...' as one item a status."""
    out = []
    for item in re.split(r";\s+|,\s+(?=\d+ )", " ".join(lines)):
        match = re.match(r"^(\d+) (.*)$", item)
        if match:
            out += [".TP", "\\fB%s\\fR" % match.group(1), roff(match.group(2))]
        else:
            out += [".TP", roff(item.split(": ", 1)[0]), roff(item.split(": ", 1)[-1])]
    return out


def entries(section, examples_as_lines=False):
    out = []
    if examples_as_lines or section["title"].lower() == "examples":
        out += [".PP", ".nf"] + [roff(term) for term, _ in section["entries"]] + [".fi"]
    else:
        for term, description in section["entries"]:
            out += [".TP", "\\fB%s\\fR" % roff(term), roff(description)]
    if section["text"]:
        out += [".PP", roff(" ".join(section["text"]))]
    return out


def read_include(path):
    sections, current = [], None
    with open(path, encoding="utf-8") as include:
        for line in include.read().split("\n"):
            match = re.match(r"^\[(.+)\]$", line)
            if match:
                current = [match.group(1).upper(), []]
                sections.append(current)
            elif current is not None:
                current[1].append(line)
    return [(title, "\n".join(body).strip("\n")) for title, body in sections]


def main():
    program, include_path, output = sys.argv[1:4]
    name = program.rsplit("/", 1)[-1]
    version = run(program, "--version").strip().rsplit(" ", 1)[-1]
    main_help = parse_help(run(program, "--help"))
    included = dict(read_include(include_path))

    page = ['.TH %s 1 "" "Morvane %s" "User Commands"' % (roff(name.upper()), version), ".SH NAME",
            "%s \\- %s" % (roff(name), roff(included.pop("NAME", "").strip()))]
    page += [".SH SYNOPSIS"]
    for usage in main_help["usage"]:
        page += [".B %s" % roff(usage.split(" ", 1)[0]), roff(usage.split(" ", 1)[1]), ".br"]
    page += [".SH DESCRIPTION"]
    description = " ".join(main_help["description"])
    page += [roff(re.sub(r"^%s: " % re.escape(name), "", description))]
    if "DESCRIPTION" in included:
        page += [".PP", included.pop("DESCRIPTION")]

    exit_lines = main_help["exit"]
    sections = main_help["sections"]
    commands = [s for s in sections if s["title"] == "Subcommands"]
    for section in sections:
        if section["title"] in ("Subcommands",) or section["title"].lower() == "examples":
            continue
        page += [".SH %s" % section["title"].upper()] + entries(section)
    for listing in commands:
        page += [".SH COMMANDS"]
        for command, summary in listing["entries"]:
            sub = parse_help(run(program, command, "--help"))
            page += [".SS %s" % roff(command)]
            for usage in sub["usage"]:
                page += [".B %s" % roff(usage)]
            page += [".PP", roff(summary)]
            for section in sub["sections"]:
                if section["title"].lower() == "examples":
                    page += [".PP", "Examples:"] + entries(section, True)
                else:
                    page += entries(section)
            exit_lines = exit_lines or sub["exit"]
    for section in sections:
        if section["title"].lower() == "examples":
            page += [".SH EXAMPLES"] + entries(section, True)
    if exit_lines:
        page += [".SH EXIT STATUS"] + exit_status(exit_lines)
    for title, body in included.items():
        page += [".SH %s" % title, body]
    with open(output, "w", encoding="utf-8") as out:
        out.write("\n".join(page) + "\n")


if __name__ == "__main__":
    main()
