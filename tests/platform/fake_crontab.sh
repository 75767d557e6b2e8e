#!/bin/sh
# A stand-in for crontab(1) that keeps each user's table in a file:
# $FAKE_CRONTAB_DIR/table (own) or table-<user> (-u user). Every call is
# appended to $FAKE_CRONTAB_DIR/calls. Files in that folder switch failures on:
#   list-fails     -l fails with an I/O error
#   refuse-u       -u is refused for lack of privileges
#   refuse-install installing is refused (user barred from cron)
dir=$FAKE_CRONTAB_DIR
echo "$*" >> "$dir/calls"
table=$dir/table
if [ "$1" = -u ]; then
    if [ -e "$dir/refuse-u" ]; then
        echo "crontab: must be privileged to use -u" >&2
        exit 1
    fi
    table=$dir/table-$2
    shift 2
fi
case "$1" in
-l)
    if [ -e "$dir/list-fails" ]; then
        echo "crontab: cannot read table: Input/output error" >&2
        exit 1
    fi
    if [ ! -e "$table" ]; then
        echo "no crontab for tester" >&2
        exit 1
    fi
    cat "$table"
    ;;
-)
    if [ -e "$dir/refuse-install" ]; then
        echo "You (tester) are not allowed to use this program (crontab)" >&2
        exit 1
    fi
    cat > "$table.new.$$" && mv "$table.new.$$" "$table"
    ;;
*)
    echo "fake crontab: unknown call $*" >&2
    exit 2
    ;;
esac
