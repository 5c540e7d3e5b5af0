#!/usr/bin/env python3
"""Files generated at build time from the vardlune tool's own --help texts,
so that they say what the built tool says:

  help_pages.py man TOOL HELP2MAN VERSION OUT.1.gz   the manual page vardlune(1)
  help_pages.py completion TOOL OUT                  the bash completion script
  help_pages.py gzip IN OUT.gz                       gzip -9n, for the other pages

The help texts are CLI11's layout: a description, "Usage: ...", then blocks
under headings such as "Options:", "Positionals:" and "Subcommands:", each
item a term, two or more spaces, and its description; free text may follow.
"""

import gzip
import os
import re
import subprocess
import sys
import tempfile

HEADING = re.compile(r"^([A-Z][A-Za-z ]*):$")
ITEM = re.compile(r"^  (\S.*?)(?: {2,}(\S.*))?$")
CONTINUATION = re.compile(r"^ {4,}(\S.*)$")
SNAKE_NAME = re.compile(r"\b[a-z]+(?:_[a-z]+)+\b")


def help_text(tool, *words):
    env = dict(os.environ, LC_ALL="C.UTF-8")
    run = subprocess.run([tool, *words, "--help"], capture_output=True, text=True, env=env, check=False)
    if run.returncode != 0:
        sys.exit(f"{' '.join([tool, *words])} --help: exit status {run.returncode}: {run.stderr.strip()}")
    return run.stdout


class Help:
    """One help text read into its parts."""

    def __init__(self, text):
        self.description = []  # lines before "Usage:"
        self.usage = ""
        self.blocks = []  # (heading, [[term, description], ...])
        self.free = []  # other lines, in order; "" between paragraphs
        block = None
        for line in text.splitlines():
            if line.startswith("Usage: "):
                self.usage = line[len("Usage: "):]
                block = None
            elif not self.usage:
                if line.strip():
                    self.description.append(line.strip())
            elif HEADING.match(line):
                block = (HEADING.match(line).group(1), [])
                self.blocks.append(block)
            elif not line.strip():
                block = None
                self.free.append("")
            elif block is not None and block[1] and CONTINUATION.match(line):
                item = block[1][-1]
                item[1] = (item[1] + " " + CONTINUATION.match(line).group(1)).strip()
            elif block is not None and ITEM.match(line):
                term, description = ITEM.match(line).groups()
                block[1].append([term.strip(), description or ""])
            else:
                block = None
                self.free.append(line.strip())

    def items(self, heading):
        return [item for name, items in self.blocks if name == heading for item in items]


# --- the manual page -------------------------------------------------------


def roff_text(text):
    text = text.replace("\\", "\\e")
    return "\\&" + text if text.startswith((".", "'")) else text


def roff_term(term):
    """The name in bold, its value's type as it stands."""
    name, _, rest = term.partition(" ")
    bold = "\\fB" + roff_text(name).replace("-", "\\-") + "\\fR"
    return bold + (" " + roff_text(rest) if rest else "")


def command_section(tool, name, helped):
    """The roff for one subcommand, its help text kept in its own order."""
    out = [f'.SS "{os.path.basename(tool)} {name}"']
    out += [roff_text(line) for line in helped.description]
    out += [".PP", "Usage: \\fB" + os.path.basename(tool) + " " + name + "\\fR " +
            roff_text(helped.usage.split(" ", 2)[2] if helped.usage.count(" ") >= 2 else "")]
    for heading, items in helped.blocks:
        out += [".PP", roff_text(heading + ":")]
        for term, description in items:
            out += [".TP", roff_term(term), roff_text(description)]
    # Free text: a line that ends a sentence ends a line of the page; the
    # others were wrapped for the terminal and are filled again.
    paragraph = []
    for line in helped.free + [""]:
        if line:
            if paragraph and paragraph[-1].endswith((".", ":", "!", "?")):
                paragraph.append(".br")
            paragraph.append(roff_text(line))
        elif paragraph:
            out += [".PP"] + paragraph
            paragraph = []
    return out


def write_gzip(data, out):
    # No name and no time in the header: the same text gives the same bytes.
    with open(out, "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as z:
        z.write(data)


def man(tool, help2man, version, out):
    top = Help(help_text(tool))
    commands = [term.split()[0] for term, _ in top.items("Subcommands")]
    include = ["[COMMANDS]"]
    for name in commands:
        include += command_section(tool, name, Help(help_text(tool, name)))
    include += [
        "[ENVIRONMENT]",
        ".TP",
        "\\fBHOME\\fR",
        "The home folder that is scanned and whose Trash is used.",
        "[SEE ALSO]",
        "\\fBvardlune-lite\\fR(1)",
    ]
    # The first line of the help names the product, then says what the tool does.
    summary = top.description[0] if top.description else "storage scanner"
    summary = summary.split(": ", 1)[-1].rstrip(".")
    with tempfile.TemporaryDirectory() as work:
        include_file = os.path.join(work, "include.h2m")
        page = os.path.join(work, "page.1")
        with open(include_file, "w", encoding="utf-8") as f:
            f.write("\n".join(include) + "\n")
        subprocess.run([help2man, "--no-info", "--section=1", f"--name={summary}",
                        f"--version-string={version}", f"--source=Vardlune Lite {version}",
                        f"--include={include_file}", f"--output={page}", tool], check=True)
        with open(page, "rb") as f:
            write_gzip(f.read(), out)


# --- the bash completion ---------------------------------------------------


def option_words(items):
    """(every option name, the names that take a value)."""
    names, valued = [], []
    for term, _ in items:
        flags, *value = term.split()
        words = [w for w in flags.split(",") if w.startswith("-")]
        names += words
        if value:
            valued += words
    return names, valued


def positional_kinds(items):
    """One word per positional: file, command or any; "+" when it repeats."""
    kinds = []
    for term, _ in items:
        name, *rest = term.split()
        if "PATH" in name or name in ("FILE", "DIR"):
            kind = "file"
        elif name in ("NAME", "COMMAND"):
            kind = "command"
        else:
            kind = "any"
        kinds.append(kind + ("+" if "..." in rest else ""))
    return kinds


def completion(tool, out):
    program = os.path.basename(tool)
    top = Help(help_text(tool))
    commands = [term.split()[0] for term, _ in top.items("Subcommands")]
    top_options, _ = option_words(top.items("Options"))
    commands_read = []
    command_names = set()
    for name in commands:
        text = help_text(tool, name)
        helped = Help(text)
        options, valued = option_words(helped.items("Options"))
        kinds = positional_kinds(helped.items("Positionals"))
        commands_read.append((name, options, valued, kinds))
        if name == "call":
            # The command names that the tool's own help for `call` mentions.
            command_names.update(SNAKE_NAME.findall(text))
    cases = "\n".join(
        f'        {name}) options="{" ".join(options)}" valued="{" ".join(valued)}" kinds="{" ".join(kinds)}" ;;'
        for name, options, valued, kinds in commands_read)
    function = "_" + re.sub(r"\W", "_", program)
    script = f"""# bash completion for {program}; generated from its --help when it was built.

{function}_spec()
{{
    case $1 in
{cases}
        *) options="" valued="" kinds="" ;;
    esac
}}

{function}()
{{
    local cur=${{COMP_WORDS[COMP_CWORD]}} word sub="" skip="" options valued kinds i n=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${{COMP_WORDS[i]}}
        if [[ -n $skip ]]; then
            skip=""
        elif [[ -z $sub ]]; then
            if [[ $word != -* ]]; then
                sub=$word
                {function}_spec "$sub"
            fi
        elif [[ $word == -* ]]; then
            [[ " $valued " == *" $word "* ]] && skip=1
        else
            n=$((n + 1))
        fi
    done
    COMPREPLY=()
    # The value of an option: nothing sensible to offer.
    [[ -n $skip ]] && return 0
    if [[ -z $sub ]]; then
        mapfile -t COMPREPLY < <(compgen -W "{" ".join(commands + top_options)}" -- "$cur")
        return 0
    fi
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return 0
    fi
    local -a each=($kinds)
    local kind=${{each[n]}}
    if [[ -z $kind && ${{#each[@]}} -gt 0 && ${{each[-1]}} == *+ ]]; then
        kind=${{each[-1]}}
    fi
    case ${{kind%+}} in
        file)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            ;;
        command)
            mapfile -t COMPREPLY < <(compgen -W "{" ".join(sorted(command_names))}" -- "$cur")
            ;;
    esac
    return 0
}}
complete -F {function} {program}
"""
    with open(out, "w", encoding="utf-8") as f:
        f.write(script)


def main(argv):
    if len(argv) == 6 and argv[1] == "man":
        man(*argv[2:])
    elif len(argv) == 4 and argv[1] == "completion":
        completion(*argv[2:])
    elif len(argv) == 4 and argv[1] == "gzip":
        with open(argv[2], "rb") as f:
            write_gzip(f.read(), argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
