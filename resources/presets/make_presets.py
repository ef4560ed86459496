#!/usr/bin/env python3
"""Builds core/FactoryPresetBank.cpp from the preset designs in presets.txt.

The parameter table params/ParameterList.def gives every ID, range, step and default.
Each preset text is a complete parameter state document in the file form: every
parameter in ID byte order, in the framework's value notation. A designed value is
written as the nearest single-precision float to it; a value left at its default is
written as the float the parameter holds once its default has been set through it
(snapped to the step grid, or mapped through the logarithmic range and back).

The designs are checked before anything is written; any broken rule stops the
script with a message naming the preset and the setting.

Usage: python3 resources/presets/make_presets.py [--check]
  --check  verify that the committed core/FactoryPresetBank.cpp is up to date.
"""

import ctypes
import ctypes.util
import math
import re
import struct
import sys
from decimal import Decimal, InvalidOperation
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
TABLE = ROOT / "params" / "ParameterList.def"
DESIGNS = Path(__file__).resolve().parent / "presets.txt"
OUTPUT = ROOT / "core" / "FactoryPresetBank.cpp"

PRESET_COUNT = 110
PAGE_COUNTS = {1: 32, 2: 27, 3: 27, 4: 9, 5: 1, 6: 5, 7: 7, 8: 2}
MIN_CHANGED, MAX_CHANGED = 2, 22
FREE_STUTTER_PRESETS = {"2-Glitchy Triplet Chops", "8-Digital Robotic Glitch", "9-Machine Speech"}
FIRST_WITH_PRESET_INDEX = 78  # presets 78..110 carry currentPresetIndex as their last element
PRESET_INDEX_VALUES = {"93-Presence Bliss": 90.0}
PRESET_INDEX_DEFAULT = -1.0

# The FX pages show three modules each, in chain order.
PAGE_MODULES = {
    1: ("gate", "sidechain", "fade"),
    2: ("lopass", "hipass", "telephone"),
    3: ("saturation", "distortion", "exciter"),
    4: ("bitcrusher", "lofi", "vinyl"),
    5: ("vibrato", "tremolo", "tapesim"),
    6: ("chorus", "flanger", "phaser"),
    7: ("deesser", "delay", "reverb"),
    8: ("spread", "compressor", "limiter"),
}

FOLLOW_NAMES = {"stutter": 0.0, "refresh": 1.0, "inactive": 2.0}
SWITCH_NAMES = {"on": 1.0, "off": 0.0}


class DesignError(Exception):
    pass


# ---------------------------------------------------------------------------------------------
# Single-precision arithmetic as the plug-in does it (every operation rounded to float).

def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def _libm_functions():
    path = ctypes.util.find_library("m")
    try:
        libm = ctypes.CDLL(path) if path else None
        logf, expf = libm.logf, libm.expf
        for fn in (logf, expf):
            fn.restype = ctypes.c_float
            fn.argtypes = [ctypes.c_float]
        return (lambda x: float(logf(x))), (lambda x: float(expf(x)))
    except (OSError, AttributeError):
        return (lambda x: f32(math.log(x))), (lambda x: f32(math.exp(x)))


logf, expf = _libm_functions()


class Parameter:
    def __init__(self, kind, pid, lo, hi, step, default):
        self.kind = kind  # "int", "bool", "float", "log", "follow"
        self.id = pid
        self.lo = f32(lo)
        self.hi = f32(hi)
        self.step = f32(step)
        self.lo_text, self.hi_text, self.step_text = lo, hi, step  # decimal texts for grid checks
        self.default = f32(default)
        if kind == "log":
            self.k = logf(f32(self.hi / self.lo))
        self.held_default = self.set_through(self.default)

    # NormalisableRange::snapToLegalValue
    def snap(self, v):
        if self.kind in ("float",) and self.step > 0:
            n = math.floor(f32(f32(f32(v - self.lo) / self.step) + f32(0.5)))
            v = f32(self.lo + f32(self.step * n))
        elif self.kind in ("int", "follow", "bool"):
            v = float(round(v))
        if v <= self.lo or self.hi <= self.lo:
            return self.lo
        return self.hi if v >= self.hi else v

    def to_proportion(self, v):
        v = self.snap(v)
        if self.kind == "log":
            p = f32(logf(f32(v / self.lo)) / self.k)
        else:
            p = f32(f32(v - self.lo) / f32(self.hi - self.lo))
        return min(1.0, max(0.0, p))

    def from_proportion(self, p):
        p = min(1.0, max(0.0, p))
        if self.kind == "log":
            v = f32(self.lo * expf(f32(self.k * p)))
        else:
            v = f32(self.lo + f32(f32(self.hi - self.lo) * p))
        return self.snap(v)

    def set_through(self, v):
        """The value the parameter holds after v is set through it."""
        return self.from_proportion(self.to_proportion(f32(v)))

    def check_legal(self, value, where):
        if not (self.lo_text <= value <= self.hi_text):
            raise DesignError(f"{where}: {self.id} = {value} lies outside {self.lo_text}..{self.hi_text}")
        if self.kind == "log":
            return
        # A value may carry single-precision noise, as values read back from a document do.
        steps = ((value - self.lo_text) / self.step_text).to_integral_value()
        grid_point = self.lo_text + steps * self.step_text
        noise = Decimal(2) ** -22 * max(abs(value), abs(self.lo_text), abs(self.hi_text))
        if abs(value - grid_point) > noise:
            raise DesignError(f"{where}: {self.id} = {value} is off the step grid "
                              f"{self.lo_text} + n x {self.step_text}")


def decimal_of(text):
    return Decimal(text.rstrip("f"))


def read_parameter_table():
    params = {}
    order = []
    row = re.compile(r"^(QV_\w+)\s*\((.*)\)\s*$")
    for line in TABLE.read_text().splitlines():
        m = row.match(line)
        if not m:
            continue
        macro, args = m.group(1), [a.strip() for a in re.sub(r'"[^"]*"', '""', m.group(2)).split(",")]
        pid = args[0]
        if macro == "QV_INT":
            lo, hi, default = map(decimal_of, args[2:5])
            p = Parameter("int", pid, float(lo), float(hi), 1.0, float(default))
            step = Decimal(1)
        elif macro == "QV_BOOL":
            lo, hi, step = Decimal(0), Decimal(1), Decimal(1)
            p = Parameter("bool", pid, 0.0, 1.0, 1.0, 1.0 if args[2] == "true" else 0.0)
        elif macro == "QV_FLOAT":
            lo, hi, step, default = map(decimal_of, args[2:6])
            p = Parameter("float", pid, float(lo), float(hi), float(step), float(default))
        elif macro == "QV_LOG":
            lo, hi, default = map(decimal_of, args[2:5])
            step = Decimal(0)
            p = Parameter("log", pid, float(lo), float(hi), 0.0, float(default))
        elif macro == "QV_FOLLOW":
            lo, hi, step = Decimal(0), Decimal(2), Decimal(1)
            p = Parameter("follow", pid, 0.0, 2.0, 1.0, 0.0)
        else:
            raise DesignError(f"{TABLE.name}: unknown row kind {macro}")
        p.lo_text, p.hi_text, p.step_text = lo, hi, step
        if pid in params:
            raise DesignError(f"{TABLE.name}: {pid} appears twice")
        params[pid] = p
        order.append(pid)
    if len(params) != 278 or "currentPresetIndex" not in params:
        raise DesignError(f"{TABLE.name}: expected 278 parameters, found {len(params)}")
    return params


# ---------------------------------------------------------------------------------------------
# Value notation of the parameter state document (the framework's text for a double).

def _strip_zeros(digits):
    digits = digits.rstrip("0")
    return digits + "0" if digits.endswith(".") else digits


def format_value(x):
    ax = abs(x)
    if ax >= 1.0e6 or ax <= 1.0e-5:
        if x == 0.0:
            return "0.0"
        mantissa, exponent = f"{x:.15e}".split("e")
        mantissa = _strip_zeros(mantissa)
        exponent = int(exponent)
        return mantissa if exponent == 0 else f"{mantissa}e{exponent}"
    if float(int(x)) == x:
        return f"{x:.1f}"
    for limit, places in ((1e-4, 20), (1e-3, 19), (1e-2, 18), (1e-1, 17), (1.0, 16), (10.0, 15),
                          (100.0, 14), (1e3, 13), (1e4, 12), (1e5, 11)):
        if ax < limit:
            break
    else:
        places = 10
    return _strip_zeros(f"{x:.{places}f}")


# ---------------------------------------------------------------------------------------------
# The designs.

class Preset:
    def __init__(self, name, line):
        self.name = name
        self.line = line
        self.values = {}  # id -> (Decimal as written, line)
        self.sweep_ends = set()  # ids written as one end of 'a -> b'; either end may be the default


def parse_value(text, param, where):
    word = text.strip().lower()
    if param.kind == "follow" and word in FOLLOW_NAMES:
        return Decimal(int(FOLLOW_NAMES[word]))
    if param.kind == "bool" and word in SWITCH_NAMES:
        return Decimal(int(SWITCH_NAMES[word]))
    try:
        value = Decimal(text.strip())
    except InvalidOperation:
        raise DesignError(f"{where}: '{text.strip()}' is not a value for {param.id}") from None
    if not value.is_finite():
        raise DesignError(f"{where}: {param.id} needs a finite value")
    return value


def read_designs(params):
    presets = []
    current = None
    for number, raw in enumerate(DESIGNS.read_text().splitlines(), start=1):
        line = raw.split("#", 1)[0].rstrip()
        where = f"{DESIGNS.name}:{number}"
        if not line.strip():
            continue
        if not line[0].isspace():
            current = Preset(line.strip(), number)
            presets.append(current)
            continue
        if current is None:
            raise DesignError(f"{where}: setting before the first preset name")
        if "=" not in line:
            raise DesignError(f"{where}: expected 'id = value', 'id, id = value' or 'id = start -> end'")
        left, right = line.split("=", 1)
        ids = [i.strip() for i in left.split(",")]
        where = f"{where} ({current.name})"
        if "->" in right:
            if len(ids) != 1:
                raise DesignError(f"{where}: a sweep names one setting; its companion is implied")
            start, end = right.split("->", 1)
            pairs = [(ids[0], start), (ids[0] + "Range", end)]
            current.sweep_ends.update(pid for pid, _ in pairs)
        else:
            pairs = [(i, right) for i in ids]
        for pid, text in pairs:
            if pid not in params:
                raise DesignError(f"{where}: unknown parameter ID '{pid}'")
            if pid in current.values:
                raise DesignError(f"{where}: {pid} is set twice")
            value = parse_value(text, params[pid], where)
            params[pid].check_legal(value, where)
            current.values[pid] = (value, where)
    return presets


def module_of(pid):
    for page, modules in PAGE_MODULES.items():
        for module in modules:
            if pid.startswith(module) and len(pid) > len(module) and pid[len(module)].isupper():
                return page
    return None


def module_name(pid):
    for modules in PAGE_MODULES.values():
        for module in modules:
            if pid.startswith(module) and len(pid) > len(module) and pid[len(module)].isupper():
                return module
    return None


# Modules whose follow choice changes their sound without a sweep: the sidechain's envelope and
# the fade's de-click ramps span the slice or the refresh cycle that the choice names.
FOLLOW_WITHOUT_SWEEP = {"sidechain", "fade"}


def held_value(preset, params, pid):
    if pid in preset.values:
        return params[pid].set_through(float(preset.values[pid][0]))
    return params[pid].held_default


def check_sound(preset, params, changed, where):
    """Every module the preset touches is heard, a follow choice has a sweep to follow, and a
    name that promises a sweep gets one."""
    def sweeps(pid):
        return (pid + "Range") in params and \
            abs(held_value(preset, params, pid) - held_value(preset, params, pid + "Range")) >= 0.001

    for module in sorted({module_name(pid) for pid in changed} - {None}):
        if held_value(preset, params, module + "Mix") <= 0 and held_value(preset, params, module + "MixRange") <= 0:
            raise DesignError(f"{where}: sets {module} but leaves {module}Mix and {module}MixRange at 0")
        own = [pid for pid in params if module_name(pid) == module and not pid.endswith("Range")]
        if module + "Follow" in changed and module not in FOLLOW_WITHOUT_SWEEP and not any(map(sweeps, own)):
            raise DesignError(f"{where}: {module}Follow is set but none of the {module} settings sweeps")

    if "Sweep" in preset.name and not any(sweeps(pid) for pid in params if module_name(pid)):
        raise DesignError(f"{where}: the name promises a sweep, but no setting differs from its Range")


def check_bank(presets, params):
    if len(presets) != PRESET_COUNT:
        raise DesignError(f"{DESIGNS.name}: {len(presets)} presets, expected {PRESET_COUNT}")

    if len({p.name for p in presets}) != len(presets):
        raise DesignError(f"{DESIGNS.name}: preset names must be unique")

    pages = {page: 0 for page in PAGE_COUNTS}
    for index, preset in enumerate(presets):
        where = f"{DESIGNS.name}:{preset.line} ({preset.name})"
        prefix = f"{index + 1}-"
        if not preset.name.startswith(prefix) or len(preset.name) == len(prefix):
            raise DesignError(f"{where}: preset {index + 1} must be named '{prefix}<title>'")
        if "pageNum" not in preset.values:
            raise DesignError(f"{where}: every preset names its pageNum")
        page = int(preset.values["pageNum"][0])
        pages[page] += 1

        changed = []
        for pid, (value, at) in preset.values.items():
            if pid == "currentPresetIndex":
                continue
            held = params[pid].set_through(float(value))
            if held == params[pid].held_default:
                if pid != "pageNum" and pid not in preset.sweep_ends:
                    raise DesignError(f"{at}: {pid} = {value} is its default; leave it out")
                continue
            changed.append(pid)
        if not MIN_CHANGED <= len(changed) <= MAX_CHANGED:
            raise DesignError(f"{where}: {len(changed)} settings away from their defaults, "
                              f"allowed {MIN_CHANGED}..{MAX_CHANGED}")

        if page != 1 and not any(module_of(pid) == page for pid in changed):
            raise DesignError(f"{where}: shows page {page} but sets none of "
                              f"{', '.join(PAGE_MODULES[page])}")

        check_sound(preset, params, changed, where)

        stutter_free = "stutterSync" in changed
        if stutter_free != (preset.name in FREE_STUTTER_PRESETS):
            raise DesignError(f"{where}: stutterSync is off exactly in "
                              f"{', '.join(sorted(FREE_STUTTER_PRESETS))}")
        if "refreshSync" in changed:
            raise DesignError(f"{where}: refreshSync stays on in every preset")

        wants_index = index + 1 >= FIRST_WITH_PRESET_INDEX
        has_index = "currentPresetIndex" in preset.values
        if wants_index != has_index:
            raise DesignError(f"{where}: currentPresetIndex belongs to presets "
                              f"{FIRST_WITH_PRESET_INDEX}..{PRESET_COUNT} only, and to all of them")
        if has_index:
            expected = PRESET_INDEX_VALUES.get(preset.name, PRESET_INDEX_DEFAULT)
            if float(preset.values["currentPresetIndex"][0]) != expected:
                raise DesignError(f"{where}: currentPresetIndex must be {expected}")

    if pages != PAGE_COUNTS:
        raise DesignError(f"{DESIGNS.name}: presets per page {pages}, expected {PAGE_COUNTS}")


# ---------------------------------------------------------------------------------------------
# The texts and the C++ source.

def preset_text(preset, params):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "", "<PARAMETERS>"]

    def element(pid, value):
        return f'  <PARAM id="{pid}" value="{format_value(value)}"/>'

    for pid in sorted(p for p in params if p != "currentPresetIndex"):
        if pid in preset.values:
            value = f32(float(preset.values[pid][0]))  # as designed; a reader snaps it
            if params[pid].set_through(value) == params[pid].held_default:
                value = params[pid].held_default  # a sweep end or page left at its default
        else:
            value = params[pid].held_default
        lines.append(element(pid, value))
    if "currentPresetIndex" in preset.values:
        lines.append(element("currentPresetIndex", float(preset.values["currentPresetIndex"][0])))
    lines.append("</PARAMETERS>")
    return "".join(line + "\r\n" for line in lines)


def c_string(text):
    return text.replace("\\", "\\\\").replace('"', '\\"').replace("\r", "\\r").replace("\n", "\\n")


def cpp_source(presets, params):
    out = [
        "// Generated by resources/presets/make_presets.py from resources/presets/presets.txt.",
        "// Do not edit: change the designs and run the script again.",
        "",
        '#include "FactoryPresetBank.h"',
        "",
        "namespace qv::FactoryPresetBank",
        "{",
        "namespace",
        "{",
        "",
    ]
    for index, preset in enumerate(presets):
        text = preset_text(preset, params)
        out.append(f"// {preset.name}")
        out.append(f"constexpr char preset{index}[] =")
        body = text.split("\r\n")[:-1]
        for n, line in enumerate(body):
            end = ";" if n == len(body) - 1 else ""
            out.append(f'    "{c_string(line)}\\r\\n"{end}')
        out.append("")

    out.append("struct Record")
    out.append("{")
    out.append("    const char* name;")
    out.append("    const char* text;")
    out.append("    std::size_t size;")
    out.append("};")
    out.append("")
    out.append(f"constexpr Record records[{len(presets)}] = {{")
    for index, preset in enumerate(presets):
        out.append(f'    {{ "{c_string(preset.name)}", preset{index}, sizeof (preset{index}) - 1 }},')
    out.append("};")
    out.append("")
    out.append("constexpr int numPresets = (int) (sizeof (records) / sizeof (records[0]));")
    out.append("")
    out.append("} // namespace")
    out.append("")
    out.append("int count() noexcept")
    out.append("{")
    out.append("    return numPresets;")
    out.append("}")
    out.append("")
    out.append("const char* name (int index) noexcept")
    out.append("{")
    out.append("    return index >= 0 && index < numPresets ? records[index].name : nullptr;")
    out.append("}")
    out.append("")
    out.append("const char* text (int index) noexcept")
    out.append("{")
    out.append("    return index >= 0 && index < numPresets ? records[index].text : nullptr;")
    out.append("}")
    out.append("")
    out.append("std::size_t size (int index) noexcept")
    out.append("{")
    out.append("    return index >= 0 && index < numPresets ? records[index].size : 0;")
    out.append("}")
    out.append("")
    out.append("} // namespace qv::FactoryPresetBank")
    return "\n".join(out) + "\n"


def main(argv):
    try:
        params = read_parameter_table()
        presets = read_designs(params)
        check_bank(presets, params)
        source = cpp_source(presets, params)
    except DesignError as error:
        print(f"make_presets: {error}", file=sys.stderr)
        return 1

    if "--check" in argv:
        if not OUTPUT.exists() or OUTPUT.read_text() != source:
            print(f"make_presets: {OUTPUT.relative_to(ROOT)} is out of date; run the script",
                  file=sys.stderr)
            return 1
        print(f"make_presets: {len(presets)} presets, {OUTPUT.relative_to(ROOT)} is up to date")
        return 0

    OUTPUT.write_text(source)
    print(f"make_presets: wrote {len(presets)} presets to {OUTPUT.relative_to(ROOT)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
