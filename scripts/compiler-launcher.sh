#!/bin/sh
# Compiler launcher: runs every compile through ccache (its path is the first argument) except the
# precompiled headers'. A precompiled header records the absolute paths of the headers it holds, while
# ccache, with CCACHE_BASEDIR set so that clones share the cache, files it under paths relative to the
# clone: a header precompiled in another clone of the same sources would be taken for this one's, and the
# units that include it would see every header twice.
ccache=$1
shift
for argument in "$@"; do
  if [ "$argument" = "c++-header" ]; then exec "$@"; fi
done
exec "$ccache" "$@"
