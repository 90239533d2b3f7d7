#!/usr/bin/env bash
# Checks the naming rule of .clang-tidy (members and constants) over every
# translation unit of a build's compile_commands.json, prints each name that
# breaks it and fails if there is one.
#
#   scripts/check-names.sh [--fix] [-p BUILD_DIR] [-j JOBS] [FOLDER|FILE...]
#
# BUILD_DIR defaults to build/default; it is configured with compile
# commands when it has none. FOLDERs (or files) restrict the check to the
# names declared in them; every translation unit is still read, so that
# --fix also renames the uses of those names elsewhere. --fix applies the
# renames and reports the files it edited outside the FOLDERs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

fix=0
build=build/default
jobs=$(nproc)
folders=()
while [ $# -gt 0 ]; do
  case "$1" in
    --fix) fix=1 ;;
    -p) build=$2; shift ;;
    -j) jobs=$2; shift ;;
    -j*) jobs=${1#-j} ;;
    -h | --help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) folders+=("${1%/}") ;;
  esac
  shift
done
sources=()
for folder in "${folders[@]}"; do
  if [ -d "$folder" ]; then
    sources+=("$folder/*.cpp")
  elif [ -f "$folder" ]; then
    sources+=("$folder")
  else
    echo "no folder or file $folder" >&2
    exit 2
  fi
done
[ ${#sources[@]} -gt 0 ] || sources=('*.cpp')

tidy=${CLANG_TIDY:-$(command -v clang-tidy-14 || command -v clang-tidy)}
apply=${CLANG_APPLY_REPLACEMENTS:-$(command -v clang-apply-replacements-14 || command -v clang-apply-replacements)}
python=${PYTHON:-/usr/bin/python3}

if [ ! -f "$build/compile_commands.json" ]; then
  if [ "$build" = build/default ] && [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset default -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
  else
    cmake -S "$root" -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
  fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The sources the build compiles; a source it does not compile is not read.
"$python" -c '
import json, os, sys
root = sys.argv[1]
files = sorted({os.path.relpath(os.path.join(e["directory"], e["file"]), root)
                for e in json.load(open(sys.argv[2]))})
print("\n".join(f for f in files if not f.startswith("..")))
' "$root" "$build/compile_commands.json" >"$work/sources"
unread=$(git ls-files "${sources[@]}" | grep '\.cpp$' | grep -vxF -f "$work/sources" || true)
if [ -n "$unread" ]; then
  echo "not read (no compile command in $build):" $unread >&2
fi

# One clang-tidy per translation unit, each exporting its findings. The
# header filter of .clang-tidy is applied below, to paths from the root.
mkdir "$work/found"
export tidy build work
nl -ba -nln "$work/sources" | xargs -P "$jobs" -n 2 bash -c '
  if ! "$tidy" -p "$build" --quiet --header-filter=".*" \
      --export-fixes="$work/found/$0.yaml" "$1" >"$work/found/$0.log" 2>&1; then
    echo "clang-tidy could not read $1:" >&2
    grep -E "error:" "$work/found/$0.log" >&2 || cat "$work/found/$0.log" >&2
    exit 1
  fi'

mkdir "$work/fixes"
status=0
"$python" - "$root" "$work" "$fix" "${folders[@]}" <<'EOF' || status=$?
import glob, os, re, sys
import yaml

root, work, fix, folders = sys.argv[1], sys.argv[2], sys.argv[3] == "1", sys.argv[4:]
config = yaml.safe_load(open(os.path.join(root, ".clang-tidy")))
headers = re.compile(config["HeaderFilterRegex"])

def relative(path):
    return os.path.relpath(path, root)

def in_folders(rel):
    return not folders or any(rel == f or rel.startswith(f + "/") for f in folders)

def counts(rel):
    if rel.startswith("..") or not in_folders(rel):
        return False
    return not rel.endswith(".h") or headers.search("/" + rel) is not None

def position(rel, offset):
    with open(os.path.join(root, rel), "rb") as f:
        text = f.read(offset)
    return text.count(b"\n") + 1, offset - (text.rfind(b"\n") + 1) + 1

documents = []
found = {}
for name in sorted(glob.glob(os.path.join(work, "found", "*.yaml"))):
    document = yaml.safe_load(open(name)) or {}
    kept = []
    for diagnostic in document.get("Diagnostics") or []:
        message = diagnostic["DiagnosticMessage"]
        rel = relative(message["FilePath"])
        if diagnostic["DiagnosticName"] != "readability-identifier-naming" or not counts(rel):
            continue
        kept.append(diagnostic)
        key = (rel, message["FileOffset"], message["Message"])
        files = {relative(r["FilePath"]) for r in message["Replacements"] or []}
        # A name that one translation unit cannot rename (a use inside a
        # macro) is renamed nowhere, so that no use is left behind.
        if key not in found:
            found[key] = files
        elif found[key] and files:
            found[key] |= files
        else:
            found[key] = set()
    documents.append((document, kept))

unfixable = sorted(key for key, files in found.items() if not files)
for rel, offset, text in sorted(found):
    line, column = position(rel, offset)
    if not fix:
        print("%s:%d:%d: %s" % (rel, line, column, text))
    elif (rel, offset, text) in unfixable:
        print("%s:%d:%d: %s (no automatic fix)" % (rel, line, column, text))

if not fix:
    if found:
        print("%d names break the naming rule of .clang-tidy (scripts/check-names.sh --fix renames them)"
              % len(found))
    sys.exit(1 if found else 0)

def renamed(diagnostic):
    message = diagnostic["DiagnosticMessage"]
    return found[(relative(message["FilePath"]), message["FileOffset"], message["Message"])]

def prefixed(diagnostic):
    # The check takes the k of a name such as 'keypad' for the prefix and
    # would rename it 'kEypad'; it becomes 'kKeypad'.
    message = diagnostic["DiagnosticMessage"]
    old = re.search(r"'(\w+)'$", message["Message"]).group(1)
    if re.match(r"k[a-z]", old):
        for replacement in message["Replacements"]:
            if replacement["ReplacementText"] == "k" + old[1].upper() + old[2:]:
                replacement["ReplacementText"] = "k" + old[0].upper() + old[1:]
    return diagnostic

for number, (document, kept) in enumerate(documents):
    document["Diagnostics"] = [prefixed(d) for d in kept if renamed(d)]
    if document["Diagnostics"]:
        with open(os.path.join(work, "fixes", "%d.yaml" % number), "w") as f:
            yaml.safe_dump(document, f)
edited = set().union(*found.values())
outside = sorted(f for f in edited if not in_folders(f))
print("renaming %d names in %d files" % (len(found) - len(unfixable), len(edited)))
if folders and outside:
    print("uses renamed outside %s: %s" % (" ".join(folders), " ".join(outside)))
sys.exit(1 if unfixable else 0)
EOF

if [ "$fix" = 1 ] && [ -n "$(ls "$work/fixes")" ]; then
  "$apply" "$work/fixes"
fi
exit "$status"
