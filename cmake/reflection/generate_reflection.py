#!/usr/bin/env python3
"""Generates the reflection database from the engine's own headers.

Doxygen reads the headers (XML output only); this script turns the XML into
C++: the record arrays, the member, base and all-base lists, the link tables
(class factories and invokers), the staticType of every reflected class, the
database order used for registration, and the enumeration name tables.

Two databases come out of one run:
  - the engine's, from the headers below src/ (several translation units plus
    one that holds the binding data), compiled into kivra_engine;
  - the test binary's, from the headers of tests/reflected/ (one translation
    unit), compiled into kivra_tests only. Its classes may derive from engine
    classes; its lists then point at the engine's records.

A class is reflected when it declares its own static `staticType` (the
ENABLE_REFLECTOR markers do; Object declares it by hand). A reflected class is
constructible when its body carries ENABLE_REFLECTOR_AND_DC (or it is named in
ALWAYS_CONSTRUCTIBLE). Every member function of a reflected class gets an
invoker when its types convert (decided by the compiler); free functions do
when their name is in reflected_free_functions.txt.

The output is a pure function of the headers: same headers, same bytes.

Usage:
  generate_reflection.py --list-outputs --source-root DIR --headers-file F --tests-headers-file F
  generate_reflection.py --source-root DIR --headers-file F --tests-headers-file F
                         --out-dir DIR --work-dir DIR --doxygen EXE --doxyfile-template F
                         --free-functions F
"""

import argparse
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

# ---------------------------------------------------------------------------
# Settings
# ---------------------------------------------------------------------------

# Headers per generated translation unit (the units of one folder share its
# headers evenly). The records of one folder instantiate the same invoker and
# conversion templates: fewer, larger units compile each instance once (three
# units of ten headers cost about half again as much as one of thirty).
HEADERS_PER_UNIT = 25

# Reflected classes constructible without the _AND_DC marker.
ALWAYS_CONSTRUCTIBLE = {"Object"}

# Namespaces whose record names stand for our generated data.
DB_NAMESPACE = "kv_reflection_db"

KIND = {
    "CLASS": 0, "DEFINE": 1, "DIR": 2, "ENUM": 3, "ENUMVALUE": 4,
    "FILE": 5, "FRIEND": 6, "FUNCTION": 7, "NAMESPACE": 8,
}
KIND_NAME = {v: k for k, v in KIND.items()}
PROT_NAME = {0: "IReflectedThing::PUBLIC", 1: "IReflectedThing::PROTECTED", 2: "IReflectedThing::PRIVATE"}
VIRT_NAME = {0: "IReflectedThing::NON_VIRTUAL", 1: "IReflectedThing::VIRTUAL", 2: "IReflectedThing::PURE_VIRTUAL"}
PROT = {"public": 0, "protected": 1, "private": 2, "package": 0}
VIRT = {"non-virtual": 0, "virtual": 1, "pure-virtual": 2}

IDENTIFIER = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
CPP_KEYWORDS = {
    "static_assert", "alignas", "alignof", "decltype", "sizeof", "typeid", "noexcept", "requires",
    "template", "typename", "using", "namespace", "operator", "return", "if", "for", "while",
}


class GeneratorError(Exception):
    pass


# ---------------------------------------------------------------------------
# Header sets and grouping (shared by --list-outputs and generation, so CMake
# and the generator agree on the output files)
# ---------------------------------------------------------------------------

def read_list(path):
    if not path or not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip() and not line.lstrip().startswith("#")]


def relpath(path, root):
    return os.path.relpath(os.path.abspath(path), os.path.abspath(root)).replace(os.sep, "/")


# The library each source folder is compiled into (first matching prefix).
# Each library compiles the generated units of its own headers, so a unit only
# names symbols of its library and those below it; keep in step with the
# layers in CMakeLists.txt. The base layer sits below the reflection runtime,
# so the records of its headers are compiled one layer up, by the object layer.
LIBRARY_OF_FOLDER = [
    ("src/core/base/", "object"), ("src/core/memory/", "object"), ("src/core/math/", "object"),
    ("src/core/object/", "object"), ("src/reflection/runtime/", "object"),
    ("src/reflection/database/", "object"), ("src/reflection/python/", "script"),
    ("src/core/", "core"), ("src/audio/", "audio"), ("src/physics/", "physics"),
    ("src/render/", "render"), ("src/ai/", "ai"), ("src/game/", "game"), ("src/tools/", "tools"),
]


# Which libraries each library may use (itself included). An invoker whose
# signature names a class of a library its record's library may not use is
# linked by the binding unit instead, which every program compiles with all
# headers in view.
LIBRARY_USES = {
    "object": {"object"},
    "script": {"object", "script"},
    "core": {"object", "script", "core"},
    "audio": {"object", "core", "audio"},
    "physics": {"object", "core", "audio", "physics"},
    "render": {"object", "core", "audio", "physics", "render"},
    "ai": {"object", "core", "audio", "physics", "ai"},
    "game": {"object", "core", "audio", "physics", "render", "ai", "game"},
    "tools": {"object", "core", "audio", "physics", "render", "ai", "game", "tools"},
}


def library_of_unit(unit):
    return unit.rsplit("_", 1)[0] if unit[-1:].isdigit() else unit


def folder_of(rel):
    """The library that compiles a header's records (relative path)."""
    for prefix, library in LIBRARY_OF_FOLDER:
        if rel.startswith(prefix):
            return library
    if rel.startswith("src/"):
        raise GeneratorError("no library for the header %s" % rel)
    return "tests"


def engine_units(engine_headers):
    """[(unit name, [headers])] for the engine's headers, by folder."""
    by_folder = {}
    for h in sorted(engine_headers):
        by_folder.setdefault(folder_of(h), []).append(h)
    units = []
    for folder in sorted(by_folder):
        headers = by_folder[folder]
        n = max(1, (len(headers) + HEADERS_PER_UNIT - 1) // HEADERS_PER_UNIT)
        for i in range(n):
            chunk = headers[i * len(headers) // n:(i + 1) * len(headers) // n]
            units.append(("%s_%d" % (folder, i), chunk))
    return units


def output_files(engine_headers, test_headers):
    engine = ["ReflectionDB_%s.cpp" % name for name, _ in engine_units(engine_headers)]
    engine.append("ReflectionDB_bind.cpp")
    tests = ["ReflectionDB_tests.cpp"]
    return engine, tests


# ---------------------------------------------------------------------------
# Which headers Doxygen reads: not those that pull in the Python interpreter
# or Boost.Python (the bridge's internals), directly or through another header.
# ---------------------------------------------------------------------------

INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def python_internal_headers(headers, root):
    includes = {}
    for h in headers:
        try:
            with open(os.path.join(root, h), encoding="utf-8", errors="replace") as f:
                includes[h] = INCLUDE_RE.findall(f.read())
        except OSError:
            includes[h] = []
    tainted = set()
    changed = True
    while changed:
        changed = False
        for h, incs in includes.items():
            if h in tainted:
                continue
            for kind, inc in incs:
                if inc == "Python.h" or inc.startswith("boost/python") or \
                        ("src/" + inc) in tainted or inc in tainted:
                    tainted.add(h)
                    changed = True
                    break
    return tainted


# ---------------------------------------------------------------------------
# The model read from Doxygen's XML
# ---------------------------------------------------------------------------

def flat_text(elem):
    if elem is None:
        return ""
    return " ".join("".join(elem.itertext()).split())


class Param:
    __slots__ = ("type", "declname", "defval", "array", "argsstring")

    def __init__(self, e):
        self.type = e.find("type")
        self.declname = e.findtext("declname") or ""
        self.defval = e.find("defval")
        self.array = e.findtext("array") or ""
        self.argsstring = e.findtext("argsstring") or ""


class Member:
    def __init__(self, e, owner):
        self.id = e.get("id")
        self.kind = e.get("kind")
        self.owner = owner
        self.name = e.findtext("name") or ""
        self.qname_xml = e.findtext("qualifiedname")
        self.prot = PROT.get(e.get("prot"), 0)
        self.static = e.get("static") == "yes"
        self.const = e.get("const") == "yes"
        self.explicit = e.get("explicit") == "yes"
        self.inline = e.get("inline") == "yes"
        self.mutable = e.get("mutable") == "yes"
        self.virt = VIRT.get(e.get("virt"), 0)
        self.strong = e.get("strong") == "yes"
        self.type = e.find("type")
        self.argsstring = e.findtext("argsstring")
        self.is_template = e.find("templateparamlist") is not None
        self.params = [Param(p) for p in e.findall("param")] if self.kind in ("function", "friend") else []
        if len(self.params) == 1 and flat_text(self.params[0].type) == "void" and not self.params[0].declname:
            self.params = []
        self.brief = flat_text(e.find("briefdescription"))
        self.inbody = flat_text(e.find("inbodydescription"))
        loc = e.find("location")
        self.file = loc.get("file") if loc is not None else ""
        self.line = int(loc.get("line") or 0) if loc is not None else 0
        self.column = int(loc.get("column") or 0) if loc is not None else 0
        self.enumvalues = []
        if self.kind == "enum":
            for v in e.findall("enumvalue"):
                self.enumvalues.append(EnumValue(v, self))

    @property
    def anonymous(self):
        return self.name.startswith("@") or not self.name


class EnumValue:
    def __init__(self, e, enum):
        self.id = e.get("id")
        self.kind = "enumvalue"
        self.enum = enum
        self.name = e.findtext("name") or ""
        self.initializer = flat_text(e.find("initializer"))
        self.brief = flat_text(e.find("briefdescription"))
        self.value = None       # evaluated integer, when the text could be evaluated
        self.expr = None        # C++ expression of the value, when it is accessible


class Compound:
    def __init__(self, e):
        self.id = e.get("id")
        self.kind = e.get("kind")
        self.name = e.findtext("compoundname") or ""
        self.prot = PROT.get(e.get("prot"), 0)
        self.is_template = e.find("templateparamlist") is not None
        loc = e.find("location")
        self.file = loc.get("file") if loc is not None else ""
        self.line = int(loc.get("line") or 0) if loc is not None else 0
        self.bodystart = int(loc.get("bodystart") or 0) if loc is not None else 0
        self.bodyend = int(loc.get("bodyend") or 0) if loc is not None else 0
        self.brief = flat_text(e.find("briefdescription"))
        self.bases = []
        for b in e.findall("basecompoundref"):
            self.bases.append((b.get("refid"), b.text or "", PROT.get(b.get("prot"), 0),
                               1 if b.get("virt") == "virtual" else 0))
        self.inner = [(i.get("refid"), PROT.get(i.get("prot"), 0)) for i in e.findall("innerclass")]
        self.members = []
        for s in e.findall("sectiondef"):
            for m in s.findall("memberdef"):
                self.members.append(Member(m, self))
        self.members.sort(key=lambda m: (m.line, m.column))
        self.parent = None      # enclosing class or namespace compound

    @property
    def is_class(self):
        return self.kind in ("class", "struct", "union")

    @property
    def short_name(self):
        return split_scope(self.name)[-1]

    @property
    def anonymous(self):
        return "@" in self.name


def split_scope(name):
    """Splits "A::B< C::D >::E" at the "::" outside angle brackets."""
    parts, depth, cur, i = [], 0, "", 0
    while i < len(name):
        c = name[i]
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        if depth == 0 and name.startswith("::", i):
            parts.append(cur)
            cur = ""
            i += 2
            continue
        cur += c
        i += 1
    parts.append(cur)
    return parts


class Model:
    def __init__(self, xml_dir, files):
        self.files = set(files)
        self.compounds = {}
        self.members = {}
        index = ET.parse(os.path.join(xml_dir, "index.xml")).getroot()
        for c in index.findall("compound"):
            kind = c.get("kind")
            if kind not in ("class", "struct", "union", "namespace", "file"):
                continue
            path = os.path.join(xml_dir, c.get("refid") + ".xml")
            if not os.path.exists(path):
                continue
            for cd in ET.parse(path).getroot().findall("compounddef"):
                comp = Compound(cd)
                if comp.kind == "file" and comp.file not in self.files:
                    continue
                self.compounds[comp.id] = comp
        for comp in self.compounds.values():
            for m in comp.members:
                if m.id not in self.members:
                    self.members[m.id] = m
                    for v in m.enumvalues:
                        self.members[v.id] = v
        # Enclosing scopes of classes (nested classes and classes of namespaces).
        for comp in sorted(self.compounds.values(), key=lambda c: c.id):
            if comp.kind in ("class", "struct", "union", "namespace"):
                for refid, _ in comp.inner:
                    inner = self.compounds.get(refid)
                    if inner is not None and inner.parent is None:
                        inner.parent = comp

    def in_files(self, comp):
        return comp.file in self.files

    def chain(self, comp):
        out = []
        while comp is not None:
            out.append(comp)
            comp = comp.parent
        return out

    def in_template(self, comp):
        return any(c.is_template for c in self.chain(comp))

    def in_anonymous_namespace(self, comp):
        return any(c.kind == "namespace" and ("anonymous_namespace" in c.name or "@" in c.name)
                   for c in self.chain(comp))


# ---------------------------------------------------------------------------
# C++ type texts (for picking an overload with static_cast)
# ---------------------------------------------------------------------------

LEADING_SPECIFIERS = re.compile(
    r"^\s*(?:(?:virtual|static|inline|constexpr|consteval|constinit|explicit|friend|extern)\b\s*|\[\[[^\]]*\]\]\s*)+")


def cxx_type(model, elem):
    """A type text from the XML with the names Doxygen resolved written in full,
    so it names the same type at namespace scope."""
    if elem is None:
        return ""
    parts = [elem.text or ""]
    for child in elem:
        text = "".join(child.itertext())
        if child.tag == "ref" and not "".join(parts).rstrip().endswith("::"):
            q = qualified_ref(model, child.get("refid"), child.get("kindref"))
            if q:
                text = q
        parts.append(text)
        parts.append(child.tail or "")
    return " ".join("".join(parts).split())


def qualified_ref(model, refid, kindref):
    if kindref == "compound":
        c = model.compounds.get(refid)
        if c is not None and c.is_class and not c.anonymous:
            return c.name
        return None
    m = model.members.get(refid)
    if m is None or m.kind not in ("typedef", "enum"):
        return None  # a friend declaration (Doxygen's friend pitfall) or anything else: keep the text
    owner = m.owner
    if owner.kind in ("class", "struct", "union", "namespace") and not owner.anonymous:
        return owner.name + "::" + m.name
    return m.name


def param_type_text(model, p):
    return (cxx_type(model, p.type) + p.argsstring + p.array).strip()


def args_tail(argsstring):
    """What follows the parameter list: qualifiers, '=0', 'override' ..."""
    s = argsstring or ""
    depth = 0
    for i, c in enumerate(s):
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth == 0:
                return s[i + 1:]
    return ""


def signature_key(model, m):
    """What makes two declarations of one name the same function (an
    override): parameter types and qualifiers, not parameter names."""
    if m.kind == "function":
        tail = args_tail(m.argsstring)
        tail = tail.split("->")[0]
        quals = " ".join(t for t in re.findall(r"const|volatile|&&|&", tail))
        return (m.name, tuple(param_type_text(model, p) for p in m.params), quals)
    return (m.name, " ".join((m.argsstring or "").split()))


def function_signature(model, m, owner_q):
    """The pointer type of function m for a static_cast, or None."""
    ret = LEADING_SPECIFIERS.sub("", cxx_type(model, m.type)).strip()
    tail = args_tail(m.argsstring)
    if ret in ("auto", "decltype(auto)"):
        arrow = tail.find("->")
        if arrow < 0:
            return None
        ret = re.split(r"\b(?:override|final)\b|=\s*0", tail[arrow + 2:])[0].strip()
        tail = tail[:arrow]
    if not ret:
        return None
    params = ", ".join(param_type_text(model, p) for p in m.params)
    if any(flat_text(p.type) == "..." for p in m.params):
        return None
    if owner_q is None or m.static:
        return "%s (*)(%s)" % (ret, params)
    quals = ""
    if re.search(r"\bconst\b", tail):
        quals += " const"
    if re.search(r"\bvolatile\b", tail):
        quals += " volatile"
    ref = re.search(r"(&&|&)", re.sub(r"noexcept\s*\([^)]*\)", "", tail))
    if ref:
        quals += " " + ref.group(1)
    return "%s (%s::*)(%s)%s" % (ret, owner_q, params, quals)


# ---------------------------------------------------------------------------
# Enumerator values
# ---------------------------------------------------------------------------

INT_LITERAL = re.compile(r"^(0[xX][0-9a-fA-F']+|0[bB][01']+|0[0-7']*|[1-9][0-9']*)([uUlL]*)$")
CHAR_LITERAL = re.compile(r"'(\\.|[^'\\])'")
CHAR_ESCAPES = {"n": 10, "t": 9, "r": 13, "0": 0, "\\": 92, "'": 39, '"': 34, "a": 7, "b": 8, "f": 12, "v": 11}


def int64_literal(value):
    """A C++ literal of the signed 64-bit value with value's low 64 bits."""
    value = ((value + 2 ** 63) % 2 ** 64) - 2 ** 63
    if value == -2 ** 63:
        return "(-9223372036854775807LL - 1)"
    return "%dLL" % value


def evaluate_initializer(text, known):
    """Evaluates a simple integer constant expression (literals, character
    literals, earlier enumerators, + - * / % << >> | & ^ ~ and parentheses);
    None when it cannot."""
    text = text.strip()
    if text.startswith("="):
        text = text[1:]

    def char_value(mo):
        s = mo.group(1)
        if s.startswith("\\"):
            return str(CHAR_ESCAPES.get(s[1], ord(s[1])))
        return str(ord(s))

    text = CHAR_LITERAL.sub(char_value, text)
    tokens = re.findall(r"[A-Za-z_][A-Za-z0-9_:]*|0[xXbB][0-9a-fA-F']+[uUlL]*|[0-9][0-9']*[uUlL]*|<<|>>|[-+*/%|&^~()]|\S",
                        text)
    out = []
    for t in tokens:
        if re.match(r"[A-Za-z_]", t):
            if t in ("static_cast", "int", "unsigned", "int32_t", "uint32_t", "int64_t", "uint64_t"):
                return None
            name = t.split("::")[-1]
            if t in known:
                out.append(str(known[t]))
            elif name in known:
                out.append(str(known[name]))
            else:
                return None
        elif re.match(r"[0-9]", t):
            mo = INT_LITERAL.match(t)
            if not mo:
                return None
            digits = mo.group(1).replace("'", "")
            if digits.lower().startswith("0x"):
                out.append(str(int(digits, 16)))
            elif digits.lower().startswith("0b"):
                out.append(str(int(digits[2:], 2)))
            elif len(digits) > 1 and digits.startswith("0"):
                out.append(str(int(digits, 8)))
            else:
                out.append(digits)
        elif t == "/":
            out.append("//")
        elif t in ("<<", ">>", "+", "-", "*", "%", "|", "&", "^", "~", "(", ")"):
            out.append(t)
        else:
            return None
    if not out:
        return None
    try:
        value = eval(" ".join(out), {"__builtins__": {}}, {})  # only numbers and operators remain
    except Exception:
        return None
    return value if isinstance(value, int) else None


# ---------------------------------------------------------------------------
# Records
# ---------------------------------------------------------------------------

class Record:
    def __init__(self, key, kind, name, qname):
        self.key = key
        self.kind = kind
        self.name = name
        self.qname = qname
        self.id = key
        self.brief = ""
        self.inbody = ""
        self.argsstring = "(null)"
        self.location = ""
        self.enum_value = "0"
        self.param_count = 0
        self.members = []       # [Entry]
        self.bases = []         # [Entry]
        self.all_bases = []     # [Entry]
        self.invoker = None     # C++ expression of a member or function pointer
        self.constructible = None   # class name, for a factory
        self.reflected_class = None  # class name, for staticType
        self.unit = None
        self.index = None
        self.is_directory = False


class Entry:
    __slots__ = ("record", "ref_text", "prot", "static", "const", "explicit", "inline", "mutable", "virt")

    def __init__(self, record, ref_text, prot=0, static=False, const=False, explicit=False, inline=False,
                 mutable=False, virt=0):
        self.record = record
        self.ref_text = ref_text
        self.prot = prot
        self.static = static
        self.const = const
        self.explicit = explicit
        self.inline = inline
        self.mutable = mutable
        self.virt = virt


SECTION_CATEGORY = {"typedef": 0, "enum": 0, "class": 0, "variable": 1, "function": 2, "friend": 3}


class Database:
    """The records of one scope (the engine's headers or the tests')."""

    def __init__(self, name, model, files, root, free_functions, parent=None):
        self.name = name
        self.model = model
        self.files = set(files)
        self.root = root
        self.free_functions = free_functions
        self.parent = parent          # the engine's database, for the tests'
        self.records = {}             # key -> Record
        self.order = []               # database order
        self.class_lists = {}         # compound id -> [(section key, Entry, Member-or-Compound)]
        self.enums = []               # (enum Member, qualified name, [EnumValue]) for the name tables

    # ---- lookup across the engine and this scope ----------------------------

    def record(self, key):
        r = self.records.get(key)
        if r is None and self.parent is not None:
            r = self.parent.record(key)
        return r

    def full_list(self, comp):
        if comp.id in self.class_lists:
            return self.class_lists[comp.id]
        if self.parent is not None and comp.id in self.parent.class_lists:
            return self.parent.class_lists[comp.id]
        return None

    def owns_file(self, f):
        return f in self.files

    # ---- building -----------------------------------------------------------

    def build(self):
        model = self.model
        classes = [c for c in model.compounds.values()
                   if c.is_class and self.owns_file(c.file) and not c.anonymous]
        self.classes = classes
        namespaces = [c for c in model.compounds.values() if c.kind == "namespace"]
        files = [c for c in model.compounds.values() if c.kind == "file" and self.owns_file(c.file)]

        # Records of every entity first (lists refer to them).
        for c in classes:
            r = Record(c.id, KIND["CLASS"], c.short_name, c.name)
            r.brief = c.brief
            r.inbody = "(null)"
            r.location = "%s(%d)" % (c.file, c.line)
            self.records[c.id] = r
            for m in c.members:
                self.member_record(m, c)
        for ns in namespaces:
            own = [m for m in ns.members if self.owns_file(m.file)]
            inner = [self.model.compounds[i] for i, _ in ns.inner
                     if i in self.model.compounds and self.owns_file(self.model.compounds[i].file)]
            if not own and not inner:
                continue
            r = Record(ns.id, KIND["NAMESPACE"], ns.short_name, ns.name)
            r.brief = ns.brief
            r.inbody = "(null)"
            r.location = "%s(%d)" % (ns.file, ns.line) if ns.file else "(-1)"
            self.records[ns.id] = r
            for m in own:
                self.member_record(m, ns)
        for f in files:
            r = Record(f.id, KIND["FILE"], f.name, f.name)
            r.brief = f.brief
            r.inbody = "(null)"
            r.location = "%s(-1)" % f.file
            self.records[f.id] = r
            for m in f.members:
                self.member_record(m, f)
        dirs = set()
        for f in self.files:
            d = os.path.dirname(f)
            while d:
                dirs.add(d)
                d = os.path.dirname(d)
        for d in dirs:
            key = "dir_" + d.replace("/", "_1_")
            r = Record(key, KIND["DIR"], d, d)
            r.is_directory = True
            r.inbody = "(null)"
            r.location = "%s(-1)" % d
            self.records[key] = r
        self.dirs = sorted(dirs, key=lambda d: (d.lower(), d))

        # Lists.
        for c in sorted(classes, key=lambda c: c.id):
            self.class_list(c)
        for c in classes:
            r = self.records[c.id]
            r.members = [e for _, e, _ in self.class_lists[c.id]]
            r.bases = self.base_entries(c)
            r.all_bases = self.all_base_entries(c)
        for ns in namespaces:
            r = self.records.get(ns.id)
            if r is None:
                continue
            entries = []
            for refid, prot in ns.inner:
                inner = self.records.get(refid)
                if inner is not None:
                    entries.append(Entry(inner, inner.name, prot))
            for m in ns.members:
                if m.id in self.records:
                    entries.append(self.member_entry(m))
            r.members = entries
        for f in files:
            r = self.records[f.id]
            entries = []
            for refid, prot in f.inner:
                inner = self.records.get(refid)
                if inner is not None and inner.kind == KIND["CLASS"]:
                    entries.append(Entry(inner, inner.name, prot))
            for m in f.members:
                if m.id in self.records:
                    entries.append(self.member_entry(m))
            r.members = entries

        self.reflection(classes, files)
        self.database_order(classes, namespaces, files)

    def member_record(self, m, owner):
        if m.kind not in ("function", "variable", "typedef", "enum", "friend", "define"):
            return
        if m.anonymous or m.id in self.records:
            return
        is_scope = owner.kind in ("class", "struct", "union", "namespace")
        if m.kind == "define":
            kind = KIND["DEFINE"]
        elif m.kind == "typedef":
            kind = KIND["DEFINE"]  # a typedef shares its kind with a macro
        elif m.kind == "variable":
            kind = KIND["DIR"]
        elif m.kind == "enum":
            kind = KIND["ENUM"]
        elif m.kind == "friend":
            kind = KIND["FRIEND"]
        else:
            kind = KIND["FUNCTION"]
        qname = (owner.name + "::" + m.name) if is_scope else m.name
        r = Record(m.id, kind, m.name, qname)
        r.brief = m.brief
        r.inbody = m.inbody
        r.location = "%s(%d)" % (m.file, m.line)
        if kind == KIND["FUNCTION"]:
            r.argsstring = m.argsstring or ""
            member = owner.kind in ("class", "struct", "union")
            r.param_count = len(m.params) + (1 if member and not m.static else 0)
        elif kind in (KIND["FRIEND"], KIND["DIR"]):
            r.argsstring = m.argsstring or ""
        elif m.kind == "typedef":
            r.argsstring = m.argsstring or ""
        else:
            r.argsstring = "(null)"
        self.records[m.id] = r
        if m.kind == "enum":
            self.enum_records(m, qname)

    def enum_records(self, m, qname):
        accessible = self.enum_accessible(m)
        known = {}
        previous = -1
        for v in m.enumvalues:
            if v.initializer:
                value = evaluate_initializer(v.initializer, known)
            else:
                value = previous + 1 if previous is not None else None
            v.value = value
            if value is not None:
                known[v.name] = value
                previous = value
            else:
                previous = None
            if accessible:
                v.expr = "static_cast<int64_t>(%s::%s)" % (qname, v.name)
            elif value is None:
                raise GeneratorError("%s(%d): cannot evaluate the value of %s::%s (%r); declare the enumeration "
                                     "where the generated tables can name it" % (m.file, m.line, qname, v.name,
                                                                                 v.initializer))
            r = Record(v.id, KIND["ENUMVALUE"], v.name, qname + "::" + v.name)
            r.brief = v.brief
            r.inbody = "(null)"
            r.location = "(-1)"
            r.enum_value = "static_cast<uint64_t>(%s)" % (v.expr or int64_literal(value))
            self.records[v.id] = r
        r = self.records[m.id]
        r.members = [Entry(self.records[v.id], v.name) for v in m.enumvalues]
        # Name tables for the enumerations that code outside their class can
        # name (a specialisation naming a private one does not compile).
        if accessible:
            fixed = bool(flat_text(m.type))
            if not fixed:
                sys.stderr.write("%s(%d): warning: enumeration %s has no fixed underlying type; give it one "
                                 "(\": int32_t\") so that stringToEnum's -1 is a value of it\n"
                                 % (m.file, m.line, qname))
            self.enums.append((m, qname, m.enumvalues))

    def enum_accessible(self, m):
        owner = m.owner
        if owner.kind == "file":
            return True
        if self.model.in_template(owner) or self.model.in_anonymous_namespace(owner):
            return False
        if owner.kind == "namespace":
            return True
        if m.prot != 0:
            return False
        c = owner
        while c is not None and c.kind != "namespace":
            if c.prot != 0:
                return False
            c = c.parent
        return True

    def member_entry(self, m):
        return Entry(self.records[m.id], m.name, m.prot, m.static, m.const, m.explicit, m.inline, m.mutable,
                     m.virt if m.kind == "function" else 0)

    def section_key(self, what, prot, static):
        return (SECTION_CATEGORY[what], prot, 1 if static else 0)

    def is_special(self, m, comp):
        """Constructors and destructors: not inherited."""
        short = re.sub(r"<.*$", "", comp.short_name).strip()
        return m.kind == "function" and (m.name == short or m.name.startswith("~"))

    def class_list(self, comp):
        """[(section key, Entry, source)] of a class: own members, then the
        inherited ones, section by section."""
        if comp.id in self.class_lists:
            return self.class_lists[comp.id]
        self.class_lists[comp.id] = []  # guards against inheritance cycles in broken input
        own = []
        items = []
        for m in comp.members:
            if m.id in self.records and m.kind in SECTION_CATEGORY:
                items.append((m.line, m.column, 0, m))
        for refid, prot in comp.inner:
            inner = self.model.compounds.get(refid)
            if inner is not None and refid in self.records:
                items.append((inner.line, 0, 1, (inner, prot)))
        items.sort(key=lambda t: (t[0], t[1], t[2]))
        own_keys = set()
        for _, _, is_class, it in items:
            if is_class:
                inner, prot = it
                own.append((self.section_key("class", prot, False), Entry(self.records[inner.id], inner.short_name,
                                                                            prot), inner))
                own_keys.add((inner.short_name, ""))
            else:
                m = it
                own.append((self.section_key(m.kind, m.prot, m.static), self.member_entry(m), m))
                own_keys.add(signature_key(self.model, m))
        inherited = []
        seen = set()
        for refid, _, _, _ in comp.bases:
            base = self.model.compounds.get(refid)
            if base is None or self.record(refid) is None:
                continue
            base_list = self.full_list(base)
            if base_list is None:
                base_list = self.class_list(base)
            for key, entry, source in base_list:
                if entry.record.key in seen:
                    continue
                if isinstance(source, Member):
                    if self.is_special(source, source.owner):
                        continue
                    if signature_key(self.model, source) in own_keys:
                        continue
                else:
                    if (source.short_name, "") in own_keys:
                        continue
                seen.add(entry.record.key)
                inherited.append((key, entry, source))
        full = []
        for key in sorted(set(k for k, _, _ in own) | set(k for k, _, _ in inherited)):
            full.extend(t for t in own if t[0] == key)
            full.extend(t for t in inherited if t[0] == key)
        self.class_lists[comp.id] = full
        return full

    def base_entries(self, comp):
        out = []
        for refid, text, prot, virt in comp.bases:
            r = self.record(refid)
            if r is not None:
                out.append(Entry(r, text, prot, virt=virt))
        return out

    def all_base_entries(self, comp):
        out = []
        walked = set()

        def walk(c):
            if c.id in walked:
                return
            walked.add(c.id)
            direct = []
            for refid, text, prot, virt in c.bases:
                r = self.record(refid)
                b = self.model.compounds.get(refid)
                if r is not None and b is not None:
                    out.append(Entry(r, text, prot, virt=virt))
                    direct.append(b)
            for b in direct:
                walk(b)

        walk(comp)
        return out

    # ---- reflection: staticType, factories, invokers -------------------------

    def reflection(self, classes, files):
        model = self.model
        self.reflected = set()
        for c in classes:
            if model.in_template(c) or model.in_anonymous_namespace(c) or c.kind == "union":
                continue
            if any(m.kind == "variable" and m.name == "staticType" and m.static for m in c.members):
                self.reflected.add(c.id)
        for c in classes:
            if c.id not in self.reflected:
                continue
            r = self.records[c.id]
            r.reflected_class = c.name
            if c.short_name in ALWAYS_CONSTRUCTIBLE or self.has_dc_marker(c):
                r.constructible = c.name
            names = {}
            for m in c.members:
                if m.kind == "function":
                    names[m.name] = names.get(m.name, 0) + 1
            for m in c.members:
                if m.kind != "function" or m.id not in self.records:
                    continue
                if not self.invocable_declaration(m, c):
                    continue
                self.records[m.id].invoker = self.pointer_expr(m, c.name, names[m.name] > 1)
        overloads = {}
        for f in files:
            for m in f.members:
                if m.kind == "function":
                    overloads[m.name] = overloads.get(m.name, 0) + 1
        if self.parent is not None:
            for name, n in self.parent.free_overloads.items():
                overloads[name] = overloads.get(name, 0) + n
        self.free_overloads = overloads
        for f in files:
            for m in f.members:
                if m.kind != "function" or m.id not in self.records or m.name not in self.free_functions:
                    continue
                if m.is_template or "=delete" in (m.argsstring or "").replace(" ", ""):
                    continue
                self.records[m.id].invoker = self.pointer_expr(m, None, overloads[m.name] > 1)

    def invocable_declaration(self, m, comp):
        if m.is_template or m.anonymous or not IDENTIFIER.match(m.name) or m.name in CPP_KEYWORDS:
            return False
        if self.is_special(m, comp):
            return False
        if not flat_text(m.type):
            return False  # no result type: a macro call Doxygen took for a declaration
        if "=delete" in (m.argsstring or "").replace(" ", ""):
            return False
        return True

    def pointer_expr(self, m, owner_q, overloaded):
        base = ("&%s::%s" % (owner_q, m.name)) if owner_q else ("&::%s" % m.name)
        if not overloaded:
            return base
        sig = function_signature(self.model, m, owner_q)
        if sig is None:
            return None
        return "static_cast<%s>(%s)" % (sig, base)

    def has_dc_marker(self, c):
        path = os.path.join(self.root, c.file)
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                lines = f.read().split("\n")
        except OSError:
            return False
        end = c.bodyend if c.bodyend > 0 else len(lines)
        body = "\n".join(lines[max(0, c.bodystart - 1):end])
        body = re.sub(r"//[^\n]*|/\*.*?\*/", "", body, flags=re.S)
        return any(name == c.short_name for name in
                   re.findall(r"\bENABLE_REFLECTOR_AND_DC\s*\(\s*([A-Za-z_][A-Za-z0-9_]*)\s*\)", body))

    # ---- database order ------------------------------------------------------

    def database_order(self, classes, namespaces, files):
        order = []

        def add_member_records(entries_or_members):
            for m in entries_or_members:
                if isinstance(m, Member) and m.id in self.records:
                    if m.kind == "enum":
                        for v in m.enumvalues:
                            order.append(self.records[v.id])
                    order.append(self.records[m.id])

        for c in sorted(classes, key=lambda c: (c.short_name.lower(), c.name, c.id)):
            own = [source for _, e, source in self.class_lists[c.id]
                   if isinstance(source, Member) and source.owner is c]
            add_member_records(own)
            order.append(self.records[c.id])
        for ns in sorted(namespaces, key=lambda c: (c.name.lower(), c.name, c.id)):
            if ns.id not in self.records:
                continue
            add_member_records([m for m in ns.members if self.owns_file(m.file)])
            order.append(self.records[ns.id])
        for f in sorted(files, key=lambda c: (c.name.lower(), c.file)):
            add_member_records(f.members)
            order.append(self.records[f.id])
        for d in self.dirs:
            order.append(self.records["dir_" + d.replace("/", "_1_")])
        if len(order) != len(self.records):
            missing = set(self.records) - set(r.key for r in order)
            raise GeneratorError("records outside the database order: %s" % sorted(missing)[:10])
        self.order = order


# ---------------------------------------------------------------------------
# Emission
# ---------------------------------------------------------------------------

def c_string(s):
    out = ['"']
    for ch in s.encode("utf-8"):
        c = chr(ch)
        if c == '"':
            out.append('\\"')
        elif c == "\\":
            out.append("\\\\")
        elif c == "?":
            out.append("\\?")
        elif 32 <= ch < 127:
            out.append(c)
        else:
            out.append("\\%03o" % ch)
    out.append('"')
    return "".join(out)


HEADER_COMMENT = """\
// Generated by cmake/reflection/generate_reflection.py from the headers it
// names below. Do not edit: change the headers (or the generator) instead.
"""


class Emitter:
    def __init__(self, db, units, misc_unit, engine_db=None):
        """units: [(unit name, [headers])]; misc_unit: unit that holds the
        namespace and directory records (and the binding data)."""
        self.db = db
        self.units = units
        self.misc_unit = misc_unit
        self.engine_db = engine_db
        unit_of_file = {}
        for name, headers in units:
            for h in headers:
                unit_of_file[h] = name
        self.unit_of_file = unit_of_file
        self.unit_records = {name: [] for name, _ in units}
        self.unit_records.setdefault(misc_unit, [])
        model = db.model
        for r in db.order:
            unit = self.home_unit(r)
            r.unit = unit
            r.index = len(self.unit_records[unit])
            self.unit_records[unit].append(r)

    def home_unit(self, r):
        model = self.db.model
        if r.kind == KIND["NAMESPACE"] or r.is_directory:
            return self.misc_unit
        src = model.compounds.get(r.key)
        if src is not None:
            f = src.file
        else:
            m = model.members.get(r.key)
            if isinstance(m, EnumValue):
                m = m.enum
            if m is None:
                f = ""
            elif m.owner.kind == "namespace":
                f = m.file  # a namespace spans headers; its members stay with theirs
            else:
                f = m.owner.file  # a class's or a header's own
        return self.unit_of_file.get(f, self.misc_unit)

    @staticmethod
    def array_name(unit):
        return "records_" + unit

    def ref(self, r):
        return "&%s::%s[%d]" % (DB_NAMESPACE, self.array_name(r.unit), r.index)

    def list_name(self, r, what):
        return "%s_%s_%d" % (what, r.unit, r.index)

    def record_line(self, r):
        return "    /* %4d */ DoxyElement(%s, %s, %s, IReflectedThing::%s, %s, %s, \"(null)\", %s, nullptr, %d, " \
               "nullptr, %d, nullptr, %d, %s, nullptr, nullptr, %s, %d)," % (
                   r.index, c_string(r.id), c_string(r.name), c_string(r.qname), KIND_NAME[r.kind],
                   c_string(r.brief), c_string(r.inbody), c_string(r.argsstring), len(r.members),
                   len(r.bases), len(r.all_bases), c_string(r.location), r.enum_value, r.param_count)

    def entry_line(self, e):
        return "    {%s, %s, %s, %d, %d, %d, %d, %d, %s}," % (
            self.ref(e.record), c_string(e.ref_text), PROT_NAME[e.prot], int(e.static), int(e.const),
            int(e.explicit), int(e.inline), int(e.mutable), VIRT_NAME[e.virt])

    def invoker_headers(self, r):
        """The headers that the invoker of record r needs (a Handle<X>
        parameter needs X complete)."""
        model = self.db.model
        needed = set()
        if r.invoker is None:
            return needed
        m = model.members.get(r.key)
        if m is None:
            return needed
        elems = [m.type] + [p.type for p in m.params]
        for e in elems:
            if e is None:
                continue
            for ref in e.iter("ref"):
                c = model.compounds.get(ref.get("refid"))
                if c is not None and c.is_class and c.file:
                    needed.add(c.file)
                mm = model.members.get(ref.get("refid"))
                if isinstance(mm, Member) and mm.kind in ("typedef", "enum") and mm.file:
                    needed.add(mm.file)
        return needed

    def is_deferred(self, r):
        """True when the invoker of r names a class of a layer above r's."""
        if r.invoker is None or r.unit in ("bind", "tests"):
            return False
        allowed = LIBRARY_USES.get(library_of_unit(r.unit))
        if allowed is None:
            return False
        for h in self.invoker_headers(r):
            if h.startswith("src/") and folder_of(h) not in allowed:
                return True
        return False

    def deferred_records(self):
        return [r for r in self.db.order if getattr(r, "unit", None) and self.is_deferred(r)]

    def includes_for(self, unit, own_headers):
        """The unit's own headers, and those of classes that its invokers'
        signatures name (a Handle<X> parameter needs X complete)."""
        needed = set(own_headers)
        for r in self.unit_records[unit]:
            if not self.is_deferred(r):
                needed |= self.invoker_headers(r)
        usable = set(self.db.files)
        if self.engine_db is not None:
            usable |= self.engine_db.files
        return sorted(h for h in needed if h in usable)

    def deferred_lines(self):
        """The link table "late": the invokers that is_deferred moved out of
        their layer's units, with every header they need."""
        records = self.deferred_records()
        usable = set(self.db.files)
        headers = set()
        for r in records:
            headers |= self.invoker_headers(r)
            headers.add(self.db.model.members[r.key].owner.file if r.key in self.db.model.members else "")
        out = ["// Invokers whose signatures name classes of a layer above their own."]
        for h in sorted(h for h in headers if h in usable):
            out.append('#include "%s"' % self.include_path(h))
        out.append("")
        out.append("namespace %s {" % DB_NAMESPACE)
        out.append("struct Tag_late;")
        units = sorted(set(r.unit for r in records))
        out.extend(self.external_arrays(units))
        out.append("}  // namespace %s" % DB_NAMESPACE)
        out.append("template <>")
        out.append("AutoReflector::LinkTable ARInvokers2::links<%s::Tag_late>() {" % DB_NAMESPACE)
        out.append("    static const AutoReflector::DoxyLink table[] = {")
        for r in records:
            out.append("        {%s, nullptr, nullptr, nullptr, nullptr, kv_reflection::invoker<%s, %d>()}," % (
                self.ref(r), r.invoker, r.param_count))
        if not records:
            out.append("        {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},")
        out.append("    };")
        out.append("    return {table, std::size(table)};")
        out.append("}")
        out.append("")
        return out

    @staticmethod
    def include_path(h):
        return h[4:] if h.startswith("src/") else h

    def external_arrays(self, units_used):
        lines = []
        for unit in sorted(units_used):
            lines.append("extern DoxyElement %s[];" % self.array_name(unit))
        return lines

    def emit_unit(self, unit, own_headers, extra_top=None, extra_bottom=None):
        db = self.db
        records = self.unit_records[unit]
        out = [HEADER_COMMENT]
        out.append('#include "reflection/database/ReflectionDatabase.h"')
        out.append("")
        for h in self.includes_for(unit, own_headers):
            out.append('#include "%s"' % self.include_path(h))
        out.append("")
        out.append("#include <cstdint>")
        out.append("#include <iterator>")
        out.append("")
        # Arrays of other units that this unit's lists point into.
        used = set()
        for r in records:
            for e in r.members + r.bases + r.all_bases:
                if e.record.unit != unit:
                    used.add(e.record.unit)
        if extra_top:
            used |= extra_top.get("arrays", set())
        used.discard(unit)
        out.append("// clang-format off")
        out.append("namespace %s {" % DB_NAMESPACE)
        out.append("")
        out.extend(self.external_arrays(used))
        if used:
            out.append("")
        out.append("struct Tag_%s;" % unit)
        out.append("")
        out.append("DoxyElement %s[] = {" % self.array_name(unit))
        for r in records:
            out.append(self.record_line(r))
        if not records:
            out.append('    DoxyElement("", "", "", IReflectedThing::CLASS, "", "", "(null)", "", nullptr, 0, '
                       'nullptr, 0, nullptr, 0, "", nullptr, nullptr, 0, 0),')
        out.append("};")
        out.append("")
        for r in records:
            for what, entries in (("members", r.members), ("bases", r.bases), ("allBases", r.all_bases)):
                if not entries:
                    continue
                out.append("const DoxyRef %s[] = {" % self.list_name(r, what))
                for e in entries:
                    out.append(self.entry_line(e))
                out.append("};")
        out.append("")
        if extra_top and extra_top.get("lines"):
            out.extend(extra_top["lines"])
        out.append("}  // namespace %s" % DB_NAMESPACE)
        out.append("")
        # staticType of the reflected classes.
        for r in records:
            if r.reflected_class:
                out.append("const IReflectedThing* const %s::staticType = %s;" % (r.reflected_class, self.ref(r)))
        out.append("")
        # The link table.
        out.append("template <>")
        out.append("AutoReflector::LinkTable ARInvokers2::links<%s::Tag_%s>() {" % (DB_NAMESPACE, unit))
        out.append("    static const AutoReflector::DoxyLink table[] = {")
        count = 0
        for r in records:
            members = self.list_name(r, "members") if r.members else "nullptr"
            bases = self.list_name(r, "bases") if r.bases else "nullptr"
            all_bases = self.list_name(r, "allBases") if r.all_bases else "nullptr"
            factory = "nullptr"
            invoker = "nullptr"
            if r.constructible:
                factory = "ARInvokers::constructor_invoker_factory<%s>()" % r.constructible
                invoker = "ARInvokers::class_invoker_factory<%s>()" % r.constructible
            elif r.invoker and not self.is_deferred(r):
                invoker = "kv_reflection::invoker<%s, %d>()" % (r.invoker, r.param_count)
            if members == bases == all_bases == factory == invoker == "nullptr":
                continue
            prefix = "%s::" % DB_NAMESPACE
            out.append("        {%s, %s, %s, %s, %s, %s}," % (
                self.ref(r), (prefix + members) if members != "nullptr" else members,
                (prefix + bases) if bases != "nullptr" else bases,
                (prefix + all_bases) if all_bases != "nullptr" else all_bases, factory, invoker))
            count += 1
        if count == 0:
            out.append("        {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},")
        out.append("    };")
        out.append("    return {table, std::size(table)};")
        out.append("}")
        out.append("")
        # Enumeration names.
        enum_lines = self.enum_names(unit)
        out.extend(enum_lines)
        if extra_bottom:
            out.extend(extra_bottom)
        out.append("// clang-format on")
        return "\n".join(out) + "\n"

    def enum_names(self, unit):
        out = []
        for m, qname, values in sorted(self.db.enums, key=lambda t: (t[1], t[0].id)):
            r = self.db.records[m.id]
            if r.unit != unit:
                continue
            table = "enumNames_%s_%d" % (unit, r.index)
            out.append("namespace %s {" % DB_NAMESPACE)
            # External: the database's list of enumerations (in the binding
            # unit) points at it.
            out.append("extern constexpr EnumNameEntry %s[] = {" % table)
            for v in values:
                value = v.expr if v.expr else int64_literal(v.value)
                out.append("    {%s, %s, %s}," % (c_string(v.name), c_string(qname + "::" + v.name), value))
            if not values:
                out.append('    {"", "", 0},')
            out.append("};")
            out.append("}  // namespace %s" % DB_NAMESPACE)
            n = len(values)
            out.append("template <>")
            out.append("String enumToString<%s>(%s value, bool qualified) {" % (qname, qname))
            out.append("    return object_detail::nameOf(%s::%s, %d, static_cast<int64_t>(value), qualified);"
                       % (DB_NAMESPACE, table, n))
            out.append("}")
            out.append("template <>")
            out.append("%s stringToEnum<%s>(String value) {" % (qname, qname))
            out.append("    return object_detail::EnumFromValue{object_detail::valueOf(%s::%s, %d, value)};"
                       % (DB_NAMESPACE, table, n))
            out.append("}")
            out.append("")
        return out

    def database_lines(self, db_var, units, order_name, defined_here):
        """The binding data: link tables and the database order. The table
        of `defined_here` is defined earlier in the same unit (declaring it
        again after its definition makes g++ drop the definition)."""
        out = ["namespace %s {" % DB_NAMESPACE]
        for unit in units:
            if unit != defined_here:
                out.append("struct Tag_%s;" % unit)
        out.append("}  // namespace %s" % DB_NAMESPACE)
        out.append("")
        for unit in units:
            if unit == defined_here:
                continue
            out.append("template <>")
            out.append("AutoReflector::LinkTable ARInvokers2::links<%s::Tag_%s>();" % (DB_NAMESPACE, unit))
        out.append("")
        out.append("namespace %s {" % DB_NAMESPACE)
        for m, qname, values in sorted(self.db.enums, key=lambda t: (t[1], t[0].id)):
            r = self.db.records[m.id]
            if r.unit != defined_here:
                out.append("extern const EnumNameEntry enumNames_%s_%d[];" % (r.unit, r.index))
        out.append("namespace {")
        out.append("")
        out.append("AutoReflector::LinkTable (*const %s_tables[])() = {" % db_var)
        for unit in units:
            out.append("    &ARInvokers2::links<Tag_%s>," % unit)
        out.append("};")
        out.append("")
        enums = sorted(self.db.enums, key=lambda t: (t[1], t[0].id))
        if enums:
            out.append("const EnumNameTable %s_enums[] = {" % db_var)
            for m, qname, values in enums:
                r = self.db.records[m.id]
                out.append("    {%s, enumNames_%s_%d, %d}," % (c_string(qname), r.unit, r.index, len(values)))
            out.append("};")
            out.append("")
        out.append("DoxyElement* const %s[] = {" % order_name)
        for r in self.db.order:
            out.append("    %s," % self.ref(r))
        out.append("};")
        out.append("")
        out.append("}  // namespace")
        out.append("")
        enum_list = ("%s_enums, std::size(%s_enums)" % (db_var, db_var)) if enums else "nullptr, 0"
        out.append("AutoReflector::Database %s = {%s, %s_tables, std::size(%s_tables), %s, std::size(%s), %s};" % (
            db_var, c_string(self.db.name), db_var, db_var, order_name, order_name, enum_list))
        out.append("")
        out.append("}  // namespace %s" % DB_NAMESPACE)
        return out


# ---------------------------------------------------------------------------
# Driver
# ---------------------------------------------------------------------------

def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def run_doxygen(args, inputs):
    work_dir = os.path.abspath(args.work_dir)
    xml_dir = os.path.join(work_dir, "xml")
    if os.path.isdir(xml_dir):
        for name in os.listdir(xml_dir):
            os.remove(os.path.join(xml_dir, name))
    os.makedirs(work_dir, exist_ok=True)
    with open(args.doxyfile_template, encoding="utf-8") as f:
        template = f.read()
    root = os.path.abspath(args.source_root)
    input_text = " \\\n                         ".join('"%s"' % os.path.join(root, h) for h in inputs)
    doxyfile = template.replace("@OUTPUT_DIRECTORY@", '"%s"' % work_dir) \
        .replace("@STRIP_FROM_PATH@", '"%s/"' % root).replace("@INPUT@", input_text)
    path = os.path.join(work_dir, "Doxyfile")
    with open(path, "w", encoding="utf-8") as f:
        f.write(doxyfile)
    result = subprocess.run([args.doxygen, path], cwd=work_dir, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        raise GeneratorError("doxygen failed (%d):\n%s" % (result.returncode, result.stdout))
    return xml_dir


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--source-root", required=True)
    ap.add_argument("--headers-file", required=True)
    ap.add_argument("--tests-headers-file", required=True)
    ap.add_argument("--list-outputs", action="store_true")
    ap.add_argument("--out-dir")
    ap.add_argument("--work-dir")
    ap.add_argument("--doxygen", default="doxygen")
    ap.add_argument("--doxyfile-template")
    ap.add_argument("--free-functions")
    args = ap.parse_args()

    root = args.source_root
    engine_headers = sorted(relpath(h, root) for h in read_list(args.headers_file))
    test_headers = sorted(relpath(h, root) for h in read_list(args.tests_headers_file))
    engine_out, tests_out = output_files(engine_headers, test_headers)
    if args.list_outputs:
        sys.stdout.write(";".join(engine_out) + "\n" + ";".join(tests_out) + "\n")
        return 0

    excluded = python_internal_headers(engine_headers + test_headers, root)
    engine_scan = [h for h in engine_headers if h not in excluded]
    test_scan = [h for h in test_headers if h not in excluded]
    free_functions = set(read_list(args.free_functions))

    xml_dir = run_doxygen(args, engine_scan + test_scan)
    model = Model(xml_dir, engine_scan + test_scan)

    engine = Database("engine", model, engine_scan, root, free_functions)
    engine.build()
    tests = Database("tests", model, test_scan, root, free_functions, parent=engine)
    tests.build()

    units = [(name, [h for h in headers if h not in excluded]) for name, headers in engine_units(engine_headers)]
    os.makedirs(args.out_dir, exist_ok=True)
    emitter = Emitter(engine, units, "bind")
    for name, headers in units:
        write_if_changed(os.path.join(args.out_dir, "ReflectionDB_%s.cpp" % name), emitter.emit_unit(name, headers))
    unit_names = [name for name, _ in units] + ["bind", "late"]
    bind_bottom = emitter.database_lines("engineDatabase", unit_names, "engineOrder", "bind")
    bind_bottom += [""] + emitter.deferred_lines()
    bind_bottom += [
        "namespace {",
        "// The layers below cannot name this unit: it hands the database over.",
        "const bool engineDatabaseSet = AutoReflector::setEngineDatabase(%s::engineDatabase);" % DB_NAMESPACE,
        "}  // namespace",
    ]
    bind_arrays = set(name for name, _ in units)
    write_if_changed(os.path.join(args.out_dir, "ReflectionDB_bind.cpp"),
                     emitter.emit_unit("bind", [], extra_top={"arrays": bind_arrays}, extra_bottom=bind_bottom))

    test_emitter = Emitter(tests, [("tests", test_scan)], "tests", engine_db=engine)
    test_bottom = test_emitter.database_lines("testsDatabase", ["tests"], "testsOrder", "tests")
    test_bottom += [
        "",
        "namespace {",
        "// Bound by initAutoReflector after the engine's database.",
        "const bool testsDatabaseAdded = AutoReflector::addDatabase(%s::testsDatabase);" % DB_NAMESPACE,
        "}  // namespace",
    ]
    test_text = test_emitter.emit_unit("tests", test_scan, extra_bottom=test_bottom)
    write_if_changed(os.path.join(args.out_dir, "ReflectionDB_tests.cpp"), test_text)

    # Units of a header set that no longer exists.
    current = set(engine_out) | set(tests_out)
    for name in os.listdir(args.out_dir):
        if name.startswith("ReflectionDB_") and name.endswith(".cpp") and name not in current:
            os.remove(os.path.join(args.out_dir, name))

    sys.stdout.write("Reflection database: %d engine records (%d reflected classes, %d constructible, "
                     "%d invokers), %d test records.\n" % (
                         len(engine.order), len(engine.reflected),
                         sum(1 for r in engine.order if r.constructible),
                         sum(1 for r in engine.order if r.invoker or r.constructible), len(tests.order)))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except GeneratorError as e:
        sys.stderr.write("generate_reflection.py: error: %s\n" % e)
        sys.exit(1)
