#!/usr/bin/env bash
# velmar-cli's download against curl on loopback: a throwaway nginx on 127.0.0.1 serves one file
# of MIB MiB with a length, chunked, and ending with the connection; each is fetched RUNS times by
# the two in turn (paired.py): wall time, peak memory, and the ratio pair by pair.
#
#     bash bench/bench-download.sh [--mib 1024] [--runs 5] [--folder DIR] [--build DIR]
#
# The files go to DIR (by default a new folder in /dev/shm, which keeps the disk out of the
# measure). The downloader syncs a file before it takes its name; curl's run ends with
# `sync FILE` for the same, so that on a disk both wait for it.
set -euo pipefail

mib=1024
runs=5
folder=""
build=build
while (($#)); do
  case "$1" in
    --mib) mib="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --folder) folder="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    *) echo "usage: $0 [--mib MIB] [--runs R] [--folder DIR] [--build DIR]" >&2; exit 2 ;;
  esac
done
nginx=/usr/sbin/nginx
[ -x "$nginx" ] || { echo "nginx is not installed (scripts/install-deps.sh installs it)" >&2; exit 2; }
command -v curl >/dev/null || { echo "curl is not installed" >&2; exit 2; }

here="$(cd "$(dirname "$0")" && pwd)"
cli="$(cd "$build/bin" && pwd)/velmar-cli-full"
work="$(mktemp -d)"
if [ -n "$folder" ]; then out="$(mktemp -d "$folder/velmar-download-XXXXXX")"; else out="$(mktemp -d /dev/shm/velmar-download-XXXXXX)"; fi
nginx_pid=""
trap '[ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null; rm -rf "$work" "$out"' EXIT

mkdir -p "$work/www/chunked" "$work/www/close" "$work/temp"
head -c "$((mib * 1024 * 1024))" /dev/urandom > "$work/www/file.bin"
ln "$work/www/file.bin" "$work/www/chunked/file.bin"
ln "$work/www/file.bin" "$work/www/close/file.bin"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
user=""
[ "$(id -u)" = 0 ] && user="user root;"
cat > "$work/nginx.conf" <<CONF
daemon off; master_process off; worker_processes 1; pid $work/nginx.pid; $user
error_log $work/error.log;
events { worker_connections 64; }
http {
  default_type application/octet-stream;
  access_log off;
  client_body_temp_path $work/temp/body; proxy_temp_path $work/temp/proxy;
  fastcgi_temp_path $work/temp/fastcgi; uwsgi_temp_path $work/temp/uwsgi; scgi_temp_path $work/temp/scgi;
  server {
    listen 127.0.0.1:$port;
    root $work/www;
    # Filtered on the way, a file has no length known in advance: sent chunked, or without
    # chunks up to the close.
    location /chunked/ { sub_filter_types *; sub_filter 'never-in-the-file' ''; }
    location /close/ { sub_filter_types *; sub_filter 'never-in-the-file' ''; chunked_transfer_encoding off; }
  }
}
CONF
"$nginx" -p "$work" -c "$work/nginx.conf" &
nginx_pid=$!
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done

for kind in file.bin chunked/file.bin close/file.bin; do
  url="http://127.0.0.1:$port/$kind"
  echo "== $mib MiB, $kind: velmar-cli download (A) against curl (B)"
  python3 "$here/paired.py" "$runs" "sh -c 'rm -f $out/a; exec $cli download $url $out/a'" \
    "sh -c 'rm -f $out/b; curl -s -o $out/b $url && exec sync $out/b'"
done
