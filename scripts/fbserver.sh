# Sourced by the test script: starts and stops a Firebird 3 server on 127.0.0.1.
# Sets FB_PID, FB_PORT, FB_PASS and FB_DBDIR (a folder the server may write to).
#
# Several test runs may share this machine, and every server reads the same
# security database: the SYSDBA password is therefore one random value kept
# in a root-only file (not one per run, which would lock out a run already
# going), and each run takes the first free port from 3050 up.

FB_PASS_FILE=${FB_PASS_FILE:-/var/lib/karvo-test/fb-sysdba.pass}

fbserver_start() {
  if [ ! -s "$FB_PASS_FILE" ]; then
    mkdir -p "$(dirname "$FB_PASS_FILE")"
    (umask 077 && openssl rand -hex 12 > "$FB_PASS_FILE")
  fi
  FB_PASS=$(cat "$FB_PASS_FILE")
  FB_PORT=
  for p in $(seq 3050 3099); do
    if ! (exec 3<>/dev/tcp/127.0.0.1/$p) 2>/dev/null; then FB_PORT=$p; break; fi
  done
  [ -n "$FB_PORT" ] || { echo "fbserver: no free port between 3050 and 3099" >&2; return 1; }
  # Fails while another run's server holds the security database; that run
  # set the same password already.
  echo "create or alter user SYSDBA password '${FB_PASS}';" |
    runuser -u firebird -- isql-fb -q -user SYSDBA /var/lib/firebird/3.0/system/security3.fdb 2>/dev/null ||
    echo "fbserver: security database busy (another run's server); keeping the stored password" >&2
  touch /var/log/firebird/firebird3.0.log
  chown firebird:firebird /var/log/firebird/firebird3.0.log
  FB_DBDIR=$(mktemp -d /tmp/karvo-fb.XXXXXX)
  chown firebird:firebird "$FB_DBDIR"
  # Debian leaves no server running; ours runs in the foreground as user firebird.
  setpriv --reuid=firebird --regid=firebird --init-groups /usr/sbin/firebird -p "$FB_PORT" &
  FB_PID=$!
  for _ in $(seq 1 100); do
    (exec 3<>/dev/tcp/127.0.0.1/${FB_PORT}) 2>/dev/null && return 0
    kill -0 "$FB_PID" 2>/dev/null || { echo "fbserver: the server did not start" >&2; return 1; }
    sleep 0.1
  done
  echo "fbserver: the server did not open its port" >&2
  return 1
}

fbserver_stop() {
  if [ -n "${FB_PID:-}" ]; then
    kill -TERM "$FB_PID" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$FB_PID" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$FB_PID" 2>/dev/null || true
    wait "$FB_PID" 2>/dev/null || true
  fi
  [ -n "${FB_DBDIR:-}" ] && rm -rf "$FB_DBDIR"
  FB_PID=
}
