#!/usr/bin/python3
"""Validates JSON documents against a JSON Schema (draft 2020-12).

  validate_json.py [--lines] SCHEMA DOCUMENT...   exit 0 when every document is valid, 1 otherwise

With --lines each line of a file is a document of its own (JSON lines).
"""
import json
import sys

import jsonschema


def main():
    args = sys.argv[1:]
    lines = args[:1] == ["--lines"]
    if lines:
        args = args[1:]
    with open(args[0], encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failed = False
    for path in args[1:]:
        with open(path, encoding="utf-8") as f:
            documents = [json.loads(line) for line in f if line.strip()] if lines else [json.load(f)]
        for number, document in enumerate(documents, 1):
            for error in validator.iter_errors(document):
                failed = True
                where = f"{path}:{number}" if lines else path
                print(f"{where}: {'/'.join(map(str, error.absolute_path))}: {error.message}", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
