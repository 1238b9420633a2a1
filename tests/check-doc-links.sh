#!/usr/bin/env bash
# Checks the links between the repository's documents: every relative link in README.md and
# docs/*.md leads to a file of the repository and, with a #part, to a heading of that file (by
# the anchor that GitHub makes of it). Prints each broken link and fails if there is one.
#   usage: check-doc-links.sh <repository root>
set -euo pipefail
cd "$1"

# The text of a Markdown file outside its fenced blocks.
prose() { awk '/^```/ { fence = !fence; next } !fence' "$1"; }

# The anchors of a Markdown file's headings: lower case, without punctuation, blanks as "-".
anchors() {
  prose "$1" | sed -n 's/^#\{1,6\} \{1,\}//p' | tr 'A-Z' 'a-z' |
    sed -e 's/[^a-z0-9 _-]//g' -e 's/ /-/g'
}

broken=0
checked=0
for document in README.md docs/*.md; do
  folder=$(dirname "$document")
  # Every "](target)" of the prose; inline code spans are taken out first.
  while IFS= read -r target; do
    case "$target" in http://* | https://* | mailto:*) continue ;; esac
    checked=$((checked + 1))
    path=${target%%#*}
    part=
    [ "$path" = "$target" ] || part=${target#*#}
    file=$document
    [ -z "$path" ] || file=$(realpath -m --relative-to=. "$folder/$path")
    if [ ! -e "$file" ]; then
      echo "$document: the link ($target) leads to no file: $file"
      broken=$((broken + 1))
    elif [ -n "$part" ] && ! anchors "$file" | grep -qxF -- "$part"; then
      echo "$document: the link ($target) leads to no heading of $file"
      broken=$((broken + 1))
    fi
  done < <(prose "$document" | sed 's/`[^`]*`//g' | grep -o '\]([^)]*)' | sed 's/^](\(.*\))$/\1/')
done
echo "$checked links checked in README.md and docs/*.md, $broken broken"
[ "$broken" -eq 0 ]
