#!/usr/bin/env bash
# app/ is the top of the tree: the application object, its dialogs and main. Every subsystem
# sits below it and must build, test and be reused without it. This check fails when a source
# file outside the folders allowed to use app/ includes a header that lives in app/, or when a
# CMake file there names a library defined in app/ (a link line, a test's LIBS) or puts app/ on
# an include path. Each offence is printed as file:line.
#
# Allowed to use app/: app/ itself, its tests (tests/app/) and the benchmarks (bench/), which
# are programs of their own on top of everything, like main (the start-up benchmark measures
# the application object).
#
# Usage: check_app_direction.sh SOURCE_DIR
set -euo pipefail

src=${1:?usage: $0 SOURCE_DIR}
cd "$src"
[[ -d app ]] || { echo "$src has no app/ folder" >&2; exit 2; }

allowed=(app tests/app bench)

# Headers of app/, by file name: the include paths name them without their folder.
mapfile -t headers < <(find app -type f \( -name '*.h' -o -name '*.hpp' \) -printf '%f\n' | sort -u)
# Libraries defined in app/ (its programs are not linked, and others may depend on them by name,
# as the installation medium does).
mapfile -t libraries < <(find app \( -name CMakeLists.txt -o -name '*.cmake' \) -type f -print0 \
    | xargs -0 sed -nE 's/^[[:space:]]*add_library[[:space:]]*\([[:space:]]*([A-Za-z0-9_.+-]+).*/\1/p' \
    | sort -u)

# Everything outside the allowed folders, without build folders (their generated sources include
# app/ headers on app/'s behalf) and without the repository's own data.
prune=(-path ./.git)
for folder in "${allowed[@]}"; do
    prune+=(-o -path "./$folder")
done
files_of() {
    find . -type d \( "${prune[@]}" -o -exec test -e '{}/CMakeCache.txt' ';' \) -prune \
        -o -type f \( "$@" \) -print0
}

offences=$(mktemp)
trap 'rm -f "$offences"' EXIT

# An #include whose file name is a header of app/. A quoted bare name that is found beside the
# including file is that folder's own header and is left alone.
files_of -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.cxx' \
    | xargs -0 -r awk -v names="${headers[*]}" '
        BEGIN { n = split(names, list, " "); for (i = 1; i <= n; ++i) header[list[i]] = 1 }
        match($0, /^[ \t]*#[ \t]*include[ \t]*["<][^">]+[">]/) {
            included = substr($0, RSTART, RLENGTH)
            quoted = index(included, "\"") > 0
            sub(/^[^"<]*["<]/, "", included)
            sub(/[">]$/, "", included)
            name = included
            sub(/.*\//, "", name)
            if (!(name in header))
                next
            if (quoted && name == included) {
                dir = FILENAME
                if (!sub(/\/[^\/]*$/, "", dir))
                    dir = "."
                beside = dir "/" name
                if ((getline line < beside) >= 0) {
                    close(beside)
                    next
                }
            }
            file = FILENAME
            sub(/^\.\//, "", file)
            printf "%s:%d: includes \"%s\", a header of app/\n", file, FNR, included
        }' >>"$offences"

# CMake files: a library of app/ named anywhere outside comments, or app/ put on a path.
files_of -name CMakeLists.txt -o -name '*.cmake' \
    | xargs -0 -r awk -v names="${libraries[*]}" '
        BEGIN { n = split(names, libs, " ") }
        {
            text = $0
            sub(/#.*/, "", text)
            file = FILENAME
            sub(/^\.\//, "", file)
            for (i = 1; i <= n; ++i)
                if (text ~ ("(^|[^A-Za-z0-9_])" libs[i] "([^A-Za-z0-9_]|$)"))
                    printf "%s:%d: names %s, a library of app/\n", file, FNR, libs[i]
            if (text ~ /(\}|\.\.)\/app([\/")[:space:]]|$)/)
                printf "%s:%d: puts app/ on a path\n", file, FNR
        }' >>"$offences"

if [[ -s $offences ]]; then
    echo "Only app/, tests/app/ and bench/ may use app/; these reach into it from below:"
    sort -t: -k1,1 -k2,2n "$offences"
    exit 1
fi
echo "No folder below app/ uses it (${#headers[@]} headers, ${#libraries[@]} libraries of app/ checked)."
