# Sourced by the test script: starts and stops a Firebird 3 server on 127.0.0.1.
# Sets FB_PID, FB_PORT, FB_PASS and FB_DBDIR (a folder the server may write to).

fbserver_start() {
  FB_PORT=3050
  FB_PASS=$(openssl rand -hex 12)
  # Debian leaves no server running; ours runs in the foreground as user firebird.
  if (exec 3<>/dev/tcp/127.0.0.1/${FB_PORT}) 2>/dev/null; then
    echo "fbserver: a Firebird server already listens on 127.0.0.1:${FB_PORT}; stop it first" >&2
    return 1
  fi
  echo "create or alter user SYSDBA password '${FB_PASS}';" |
    runuser -u firebird -- isql-fb -q -user SYSDBA /var/lib/firebird/3.0/system/security3.fdb
  touch /var/log/firebird/firebird3.0.log
  chown firebird:firebird /var/log/firebird/firebird3.0.log
  FB_DBDIR=$(mktemp -d /tmp/karvo-fb.XXXXXX)
  chown firebird:firebird "$FB_DBDIR"
  setpriv --reuid=firebird --regid=firebird --init-groups /usr/sbin/firebird &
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
    wait "$FB_PID" 2>/dev/null || true
  fi
  [ -n "${FB_DBDIR:-}" ] && rm -rf "$FB_DBDIR"
  FB_PID=
}
