#!/usr/bin/env python3
"""Writes tests/plural_forms.h: plural rules with the form glibc's ngettext
gives each of a list of counts, the oracle of the plural tests.

The rules are those the GNU gettext manual gives for the language families
("Plural forms"), under the Windows language ID of a language of each, and
random rules of C operators that gettext and the library both parse. Each is
compiled by msgfmt into a catalogue of its own whose form k is "k", and read
back with dngettext. Needs python3, gettext's msgfmt and a UTF-8 locale.

    scripts/plural-forms.py [OUTPUT]     (default: tests/plural_forms.h)
"""
import ctypes
import os
import random
import subprocess
import sys
import tempfile

# The gettext manual's rules, by the language ID of one of their languages.
MANUAL_RULES = [
    (0x0411, "nplurals=1; plural=0;"),  # Japanese: one form
    (0x0409, "nplurals=2; plural=n != 1;"),  # English: singular for one
    (0x040C, "nplurals=2; plural=n > 1;"),  # French: singular for zero and one
    (0x0416, "nplurals=2; plural=n > 1;"),  # Brazilian Portuguese
    (0x0426, "nplurals=3; plural=n%10==1 && n%100!=11 ? 0 : n != 0 ? 1 : 2;"),  # Latvian
    (0x083C, "nplurals=3; plural=n==1 ? 0 : n==2 ? 1 : 2;"),  # Irish
    (0x0418, "nplurals=3; plural=n==1 ? 0 : (n==0 || (n%100 > 0 && n%100 < 20)) ? 1 : 2;"),  # Romanian
    (0x0427, "nplurals=3; plural=n%10==1 && n%100!=11 ? 0 : n%10>=2 && (n%100<10 || n%100>=20) ? 1 : 2;"),  # Lithuanian
    (0x0419, "nplurals=3; plural=n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2;"),  # Russian
    (0x0405, "nplurals=3; plural=(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2;"),  # Czech
    (0x0415, "nplurals=3; plural=n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2;"),  # Polish
    (0x0424, "nplurals=4; plural=n%100==1 ? 0 : n%100==2 ? 1 : n%100==3 || n%100==4 ? 2 : 3;"),  # Slovenian
    (0x0401, "nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5;"),  # Arabic
]
RULES = 50  # in all, with the random ones
COUNTS = list(range(0, 131)) + [200, 201, 202, 205, 211, 212, 221, 1000, 1001, 1002, 1011, 1021, 10001,
                                100000, 1000000, 4294967295, 4294967296, 12345678901234]
CONSTANTS = [0, 1, 2, 3, 4, 5, 7, 10, 11, 12, 19, 20, 100, 1000, 4294967296, 12345678901]
OPERATORS = ["+", "-", "*", "==", "!=", "<", ">", "<=", ">=", "&&", "||"]


def random_expression(g, depth):
    """C operators with and without parentheses; divisors are constants other
    than 0, as gettext's evaluator traps a division by zero."""
    if depth == 0 or g.randrange(4) == 0:
        return "n" if g.randrange(2) else str(g.choice(CONSTANTS))
    kind = g.randrange(6)
    if kind == 0:
        e = "!" + random_expression(g, depth - 1)
    elif kind == 1:
        e = " ? ".join([random_expression(g, depth - 1), random_expression(g, depth - 1)])
        e += " : " + random_expression(g, depth - 1)
    elif kind == 2:
        e = random_expression(g, depth - 1) + g.choice([" / ", " % "]) + str(1 + g.randrange(120))
    else:
        e = random_expression(g, depth - 1) + " " + g.choice(OPERATORS) + " " + random_expression(g, depth - 1)
    return "(" + e + ")" if g.randrange(2) else e


def forms_of(rule):
    return int(rule.split("nplurals=")[1].split(";")[0])


class Gettext:
    """One msgfmt catalogue a rule, read with glibc's dngettext."""

    def __init__(self, directory):
        self.libc = ctypes.CDLL("libc.so.6")
        self.libc.setlocale.restype = ctypes.c_char_p
        self.libc.bindtextdomain.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        self.libc.dngettext.restype = ctypes.c_char_p
        self.libc.dngettext.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_ulong]
        lc_all = 6
        if not any(self.libc.setlocale(lc_all, l) for l in (b"en_US.UTF-8", b"ja_JP.UTF-8", b"C.UTF-8")):
            sys.exit("plural-forms.py: no UTF-8 locale")
        os.environ["LANGUAGE"] = "zz"
        self.directory = directory
        os.makedirs(os.path.join(directory, "zz", "LC_MESSAGES"), exist_ok=True)
        self.domains = 0

    def forms(self, rule):
        """The form of each count, or None when msgfmt refuses the rule."""
        domain = "plural%d" % self.domains
        self.domains += 1
        po = os.path.join(self.directory, domain + ".po")
        with open(po, "w", encoding="utf-8") as out:
            out.write('msgid ""\nmsgstr "Content-Type: text/plain; charset=UTF-8\\n"\n"Plural-Forms: %s\\n"\n\n'
                      'msgid "one"\nmsgid_plural "many"\n' % rule)
            for k in range(forms_of(rule)):
                out.write('msgstr[%d] "%d"\n' % (k, k))
        mo = os.path.join(self.directory, "zz", "LC_MESSAGES", domain + ".mo")
        if subprocess.run(["msgfmt", "-o", mo, po], capture_output=True).returncode != 0:
            return None
        self.libc.bindtextdomain(domain.encode(), self.directory.encode())
        return "".join(self.libc.dngettext(domain.encode(), b"one", b"many", n).decode() for n in COUNTS)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "tests", "plural_forms.h")
    rules = list(MANUAL_RULES)
    g = random.Random(7)
    while len(rules) < RULES:
        rule = "nplurals=%d; plural=%s;" % (1 + g.randrange(6), random_expression(g, 4))
        if len(rule) <= 200:
            rules.append((0, rule))
    with tempfile.TemporaryDirectory() as directory:
        gettext = Gettext(directory)
        rows = []
        for language, rule in rules:
            forms = gettext.forms(rule)
            if forms is None:
                if language:
                    sys.exit("plural-forms.py: msgfmt refuses the rule of 0x%04X: %s" % (language, rule))
                continue
            rows.append('    {0x%04X, "%s",\n     "%s"},\n' % (language, rule, forms))
    with open(target, "w", encoding="utf-8") as out:
        out.write("// Written by scripts/plural-forms.py: the gettext manual's rules by a language ID\n"
                  "// of theirs, and random rules, with the form glibc's ngettext gives each count,\n"
                  "// one digit a count.\n#include <cstdint>\n\nconst uint64_t kPluralCounts[] = {")
        out.write(", ".join("%du" % n for n in COUNTS))
        out.write("};\n\nstruct PluralForms {\n    uint32_t languageId;  // a language of the manual's rule; 0 for none\n"
                  "    const char* rule;\n    const char* forms;\n};\n\nconst PluralForms kPluralForms[] = {\n")
        out.writelines(rows)
        out.write("};\n")


if __name__ == "__main__":
    main()
