#!/bin/sh
# Orvessa demo update package, version {{VERSION}}.
# It installs nothing: it only leaves a mark that it ran.
marker="${HOME:?}/orvessa-update-ran"
date "+%Y-%m-%d %H:%M:%S Orvessa demo update {{VERSION}} ran" > "$marker"
echo "Orvessa demo update {{VERSION}} ran; marker written to $marker"
