# The environment of every Wine run of the tests, sourced with the prefix in
# $prefix. Wine makes and opens file names through the locale's character
# set, so names such as café.mlg or 中.mlg need a UTF-8 locale: an
# environment without one (env -i, cron, a container, a chroot) gets C.UTF-8,
# which glibc always has; a UTF-8 locale that is set (ja_JP.UTF-8 for code
# page 932) is kept.
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
*[Uu][Tt][Ff]-8* | *[Uu][Tt][Ff]8*) ;;
*) export LC_ALL=C.UTF-8 ;;
esac
