#!/usr/bin/python3
"""Every example the tools show runs as written.

The examples are taken from where users read them, never copied here: the
lines of each tool's --help that start with the tool's name, and the command
lines of the code blocks of README.md and docs/*.md that run a tool (a line
ending in a backslash goes on on the next). They run one after another in a
scratch folder that has the build folder as build/ (and the source's docs/
and python/, whose files some examples read), with the tools on PATH,
so that an example may use a file an earlier one wrote (the docs' out/quad.json).
A code block's lines that follow a command and are no command are its
output, and must be what it prints. period-explorer opens its window on
SDL's dummy video driver and must still be running, silent, after a few
seconds. Other commands of the code blocks (./run, cmake, ...) are not run,
except that a `taskset -c CPUS` before one must name CPUs that a process
restricted to one core may use.

Usage: examples_test.py SOURCE_DIR BUILD_DIR
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

TOOLS = {
    "sweep-render": "tools/sweep-render/sweep-render",
    "real48-calc": "tools/real48-calc/real48-calc",
    "period-explorer": "explorer/period-explorer",
}
EXPLORER_SECONDS = 3


def code_block_lines(text):
    """The lines of the text's ``` blocks, each block a list, continuations joined."""
    blocks, block, inside = [], [], False
    for line in text.splitlines():
        if line.startswith("```"):
            if inside:
                blocks.append(block)
            block, inside = [], not inside
            continue
        if inside:
            if block and block[-1].endswith("\\"):
                block[-1] = block[-1][:-1].rstrip() + " " + line.strip()
            else:
                block.append(line)
    return blocks


def tool_of(command):
    """The tool a shell line runs (directly or after a pipe), or None."""
    try:
        words = shlex.split(command, comments=True)
    except ValueError:
        return None
    for i, word in enumerate(words):
        if i == 0 or words[i - 1] == "|":
            name = os.path.basename(word)
            if name in TOOLS and (word == name or word.startswith("build/")):
                return name
    return None


def help_examples(build_dir):
    examples = []
    for name, path in TOOLS.items():
        binary = os.path.join(build_dir, path)
        if not os.path.exists(binary):
            continue
        help_text = subprocess.run([binary, "--help"], capture_output=True, text=True, check=True).stdout
        for line in help_text.splitlines():
            if line.startswith("  " + name + " "):
                examples.append((f"{name} --help", line.strip(), None))
    return examples


def document_examples(source_dir):
    documents = ["README.md"]
    docs = sorted(f for f in os.listdir(os.path.join(source_dir, "docs")) if f.endswith(".md"))
    # The explorer's page opens a view file that the page of sweep-render writes.
    docs.sort(key=lambda f: f != "sweep-render.md")
    documents += [os.path.join("docs", f) for f in docs]
    examples, pinned = [], []
    for document in documents:
        with open(os.path.join(source_dir, document), encoding="utf-8") as f:
            text = f.read()
        blocks = code_block_lines(text)
        # A path to a tool in running text (`build/tools/...`) is an example too.
        for span in re.findall(r"`(build/[^`]+)`", text, flags=re.S):
            command = " ".join(span.split())
            if tool_of(command):
                examples.append([document, command, []])
        for block in blocks:
            last = None
            for line in block:
                stripped = line.strip()
                if not stripped:
                    continue
                if tool_of(stripped) or stripped.startswith("mkdir "):
                    last = [document, stripped, []]
                    examples.append(last)
                elif re.match(r"^taskset\s+-c\s", stripped):
                    pinned.append((document, stripped))
                    last = None
                elif last is not None and tool_of(last[1]) == "real48-calc":
                    last[2].append(line)
                else:
                    last = None
    return [(d, c, "\n".join(out) + "\n" if out else None) for d, c, out in examples], pinned


def run_example(where, command, expected, folder, env):
    tool = tool_of(command)
    if tool == "period-explorer":
        run_env = dict(env, SDL_VIDEODRIVER="dummy")
        run_env.pop("DISPLAY", None)
        run_env.pop("WAYLAND_DISPLAY", None)
        process = subprocess.Popen(["bash", "-c", command], cwd=folder, env=run_env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True, start_new_session=True)
        try:
            _, err = process.communicate(timeout=EXPLORER_SECONDS)
            return f"{where}: `{command}` ended with status {process.returncode} within {EXPLORER_SECONDS} s: {err.strip()}"
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, 15)
            _, err = process.communicate()
            if err.strip():
                return f"{where}: `{command}` said: {err.strip()}"
            return None
    result = subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=folder, env=env, capture_output=True,
                            text=False, timeout=600)
    if result.returncode != 0:
        return f"{where}: `{command}` failed with status {result.returncode}: {result.stderr.decode(errors='replace').strip()}"
    if expected is not None and result.stdout.decode(errors="replace") != expected:
        return f"{where}: `{command}` printed {result.stdout!r}, the text shows {expected!r}"
    return None


def main():
    source_dir, build_dir = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="pd-examples-")
    try:
        os.symlink(build_dir, os.path.join(folder, "build"))
        # The files the documents' examples read, as in the source tree
        # (docs/explorer-difference.json, the examples' scripts).
        for name in ("docs", "python"):
            os.symlink(os.path.join(source_dir, name), os.path.join(folder, name))
        env = dict(os.environ)
        env["PATH"] = os.pathsep.join(os.path.dirname(os.path.join(build_dir, p)) for p in TOOLS.values()) \
            + os.pathsep + env.get("PATH", "")
        env.pop("PD_KERNEL", None)
        examples, pinned = document_examples(source_dir)
        examples = help_examples(build_dir) + examples
        failures = []
        ran = 0
        for where, command, expected in examples:
            if tool_of(command) and not os.path.exists(os.path.join(build_dir, TOOLS[tool_of(command)])):
                print(f"skipped (not built): {where}: {command}")
                continue
            failure = run_example(where, command, expected, folder, env)
            ran += 1
            print(("FAILED " if failure else "ran ") + f"{where}: {command}")
            if failure:
                failures.append(failure)
        for where, command in pinned:
            # The CPU list as the shell expands it on a machine of one core:
            # every CPU it names must be there.
            cpus = re.match(r'^taskset\s+-c\s+("[^"]*"|\S+)', command).group(1)
            shown = subprocess.run(["taskset", "-c", "0", "bash", "-c", f"echo {cpus}; nproc"],
                                   capture_output=True, text=True, check=True).stdout.split()
            named = [int(n) for n in re.findall(r"\d+", shown[0])]
            fits = bool(named) and max(named) < int(shown[1])
            print(("ran " if fits else "FAILED ") + f"{where}: taskset -c {cpus} on one core")
            if not fits:
                failures.append(f"{where}: `taskset -c {cpus}` names CPU {shown[0]}, not there where a process "
                                f"may use one core")
        if ran == 0:
            failures.append("no examples found")
        for failure in failures:
            print(failure, file=sys.stderr)
        return 1 if failures else 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
