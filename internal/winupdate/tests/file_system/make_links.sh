#!/bin/sh
# A file, a folder and a link to each, for the file-system tests.
set -e
rm -rf "$1"
mkdir -p "$1/folder"
printf 'a file' > "$1/file"
ln -s folder "$1/link-to-folder"
ln -s file "$1/link-to-file"
