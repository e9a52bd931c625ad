"""The tool's NDJSON records as text: the same fields in the same order, numbers written as
`hgm` writes them (the shortest text that reads back as the same number)."""

import base64
import decimal
import json
import math
import os

import numpy


def number_text(value):
    """A number as the tool writes it: integers as they are; a double as the shorter of its
    shortest fixed and scientific forms (fixed when they tie), null when not finite."""
    if isinstance(value, (bool, numpy.bool_)):
        return "true" if value else "false"
    if isinstance(value, (int, numpy.integer)):
        return str(int(value))
    value = float(value)
    if not math.isfinite(value):
        return "null"
    if value == 0:
        return "-0" if math.copysign(1.0, value) < 0 else "0"
    sign, digits, exponent = decimal.Decimal(repr(value)).normalize().as_tuple()
    head = "-" if sign else ""
    text = "".join(map(str, digits))
    if exponent >= 0:
        fixed = str(abs(int(value)))  # a whole number is written with all its digits
    elif -exponent < len(text):
        fixed = text[:exponent] + "." + text[exponent:]
    else:
        fixed = "0." + "0" * (-exponent - len(text)) + text
    power = len(text) - 1 + exponent
    mantissa = text[0] + ("." + text[1:] if len(text) > 1 else "")
    scientific = "%se%s%02d" % (mantissa, "-" if power < 0 else "+", abs(power))
    return head + (fixed if len(fixed) <= len(scientific) else scientific)


def _value_text(value):
    if value is None:
        return "null"
    if isinstance(value, str):
        return json.dumps(value, ensure_ascii=False)
    if isinstance(value, dict):
        return "{" + ",".join(_value_text(k) + ":" + _value_text(v) for k, v in value.items()) + "}"
    if isinstance(value, (list, tuple, numpy.ndarray)):
        return "[" + ",".join(_value_text(v) for v in value) + "]"
    return number_text(value)


def line(record):
    """One record as one line of the tool's NDJSON (without the newline)."""
    return _value_text(record)


def named(record, name):
    """The record naming the file as the tool does: `file` is the name as text (bytes that are
    not UTF-8 shown as U+FFFD) and, only for such a name, `file_name_bytes` holds its bytes."""
    raw = os.fsencode(name)
    fields = {"file": raw.decode("utf-8", "replace")}
    try:
        raw.decode("utf-8")
    except UnicodeDecodeError:
        fields["file_name_bytes"] = base64.b64encode(raw).decode("ascii")
    fields.update((k, v) for k, v in record.items() if k != "file")
    return fields


def error(name, reason):
    """The record of a file that could not be analysed."""
    return named({"error": reason}, name)
