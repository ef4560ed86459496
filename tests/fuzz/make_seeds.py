#!/usr/bin/env python3
"""Writes the fuzzers' seed corpus: a few factory presets as preset files and as host-state
blocks, small variations the readers must keep accepting, and hostile documents they must
refuse without hanging or crashing. Run from anywhere; the seeds are committed."""

import pathlib
import re
import struct

HERE = pathlib.Path(__file__).resolve().parent
BANK = HERE.parent.parent / "core" / "FactoryPresetBank.cpp"
HEADER = '<?xml version="1.0" encoding="UTF-8"?>'


def factory_texts(indices):
    source = BANK.read_text()
    texts = {}
    for match in re.finditer(r'constexpr char preset(\d+)\[\] =\n(.*?");\n', source, re.DOTALL):
        index = int(match.group(1))
        if index in indices:
            literal = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', match.group(2)))
            texts[index] = literal.encode().decode("unicode_escape").encode("latin-1")
    return texts


def single_line(file_text):
    """The host-state form of a document written in the file form."""
    lines = [line.strip() for line in file_text.decode().split("\r\n") if line.strip()]
    return (HEADER + " " + "".join(lines[1:])).encode()


def block(text, length=None):
    return b"VC2!" + struct.pack("<I", len(text) if length is None else length) + text + b"\0"


def main():
    factory = factory_texts({0, 19, 92})
    base = single_line(factory[0])
    gate_mix = re.search(rb'<PARAM id="gateMix" value="[^"]*"/>', base).group(0)

    def with_gate_mix(element):
        return base.replace(gate_mix, element)

    documents = {
        "factory-001": single_line(factory[0]),
        "factory-020": single_line(factory[19]),
        "factory-093": single_line(factory[92]),
        "lower-case-root": base.replace(b"PARAMETERS", b"parameters"),
        "foreign-element": base.replace(b"</PARAMETERS>", b'<PARAM id="futureKnob" value="3.5"/></PARAMETERS>'),
        "missing-parameter": with_gate_mix(b""),
        "no-value": with_gate_mix(b'<PARAM id="gateMix"/>'),
        "comments-and-cdata": b"<!-- a -->" + base.replace(b"</PARAMETERS>", b"<![CDATA[x]]>text</PARAMETERS>") + b"<!-- b -->",
        "references": with_gate_mix(b'<PARAM id="gateMix" value="&#53;0.&#x30;" note="&amp;&lt;&gt;&quot;&apos;&x;"/>'),
        "byte-order-mark": b"\xef\xbb\xbf" + base,
        "utf-16": b"\xff\xfe" + base.decode().encode("utf-16-le"),
        "processing-instruction-in-root": b"<PARAMETERS><?a?>b</PARAMETERS>",
        "doctype": b'<!DOCTYPE PARAMETERS [<!ENTITY v "50.0">]>' + with_gate_mix(b'<PARAM id="gateMix" value="&v;"/>'),
        "invalid-utf8-tail": b"<PARAMETERS></" + b"\xf0" * 40 + b">",
        "invalid-utf8-in-value": with_gate_mix(b'<PARAM id="gateMix" value="50.\x9d"/>'),
        "overflowing-exponents": with_gate_mix(b'<PARAM id="gateMix" value="0e9999999999"/><PARAM id="gateThreshold" value="-0e400"/>'),
        "duplicate-attribute": with_gate_mix(b'<PARAM id="gateMix" value="50.0" value="0.0"/>'),
        "duplicate-id": with_gate_mix(b'<PARAM id="gateMix" value="50.0"/><PARAM id="gateMix" value="20.0"/>'),
        # Loaded as 0, so the first save after the load gives the bytes of every later save.
        "negative-zeros": re.sub(rb'(<PARAM id="(limiterThresholdRange|limiterThreshold|mix)" value=")[^"]*"',
                                 rb'\g<1>-0.0"', base),
        "deep-nesting": b"<PARAMETERS>" + b"<a>" * 20 + b"</a>" * 20 + b"</PARAMETERS>",
    }

    hosts = HERE / "corpus" / "host-state"
    files = HERE / "corpus" / "preset-file"
    for folder in (hosts, files):
        folder.mkdir(parents=True, exist_ok=True)
        for old in folder.iterdir():
            old.unlink()

    for name, text in documents.items():
        (hosts / name).write_bytes(block(text))
    (hosts / "length-beyond-data").write_bytes(block(documents["factory-001"], 0x7FFFFFFF))
    (hosts / "length-with-top-bit").write_bytes(block(documents["factory-001"], 0x80000000 + len(documents["factory-001"])))

    for index, text in factory.items():
        (files / f"factory-{index + 1:03d}").write_bytes(text)
    for name, text in documents.items():
        if not name.startswith("factory-"):
            (files / name).write_bytes(text)


if __name__ == "__main__":
    main()
