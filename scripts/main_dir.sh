#!/usr/bin/env bash
# The user's main directory and how it is filled from the distribution. Sourced by ./run and
# by the end-to-end test, so both install the same way.
#
#   vorlan_main_dir          prints the host path of the main directory: $VORLAN when it is
#                            set (a host path, or a drive path such as "c:\VORLAN"), else the
#                            program's own default "c:\VORLAN", that is ~/VORLAN.
#   vorlan_fill_main_dir DIST DIR
#                            copies every file of DIST into DIR that DIR does not have yet,
#                            keeping the folder layout. A file already in DIR is never
#                            replaced, so the user's edits survive; delete one to get the
#                            shipped file back on the next run.

# A drive path "x:\..." names the directory of VORLAN_DRIVE_X (C: defaults to the home
# directory), as the program maps it; both separators are accepted.
vorlan_host_path() {
    local path=${1//\\//}
    if [[ $path =~ ^([A-Za-z]):(.*)$ ]]; then
        local letter=${BASH_REMATCH[1]^^} rest=${BASH_REMATCH[2]}
        local var="VORLAN_DRIVE_$letter" root
        root=${!var-}
        if [[ -z $root ]]; then
            [[ $letter == C ]] || { echo "vorlan: drive $letter: is not mapped (set $var)" >&2; return 1; }
            root=$HOME
        fi
        path="${root%/}/${rest#/}"
    fi
    printf '%s\n' "${path%/}"
}

vorlan_main_dir() {
    vorlan_host_path "${VORLAN:-c:\\VORLAN}"
}

vorlan_fill_main_dir() {
    local dist=${1:?distribution directory} dir=${2:?main directory}
    [[ -d $dist ]] || { echo "vorlan: no distribution at $dist" >&2; return 1; }
    mkdir -p "$dir" || return 1
    local added=0 rel
    while IFS= read -r -d '' rel; do
        rel=${rel#./}
        if [[ ! -e "$dir/$rel" ]]; then
            mkdir -p "$dir/$(dirname "$rel")" && cp -p "$dist/$rel" "$dir/$rel" || return 1
            added=$((added + 1))
        fi
    done < <(cd "$dist" && find . -type f -print0)
    echo "vorlan: main directory $dir ($added file(s) added from the distribution)"
}
