#!/bin/sh
# Makes the test TLS material in the folder given: a CA (ca.pem), a localhost certificate it
# signs (localhost.pem/.key), one it signs for another name (wrong-name.pem/.key) and a
# self-signed localhost certificate (self-signed.pem/.key).
set -eu
cd "$1"
o() { openssl "$@" 2>/dev/null; }
o req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "/CN=Velmora Test CA"
for name in localhost wrong-name; do
  host=localhost
  [ "$name" = wrong-name ] && host=wrong.example
  o req -newkey rsa:2048 -nodes -keyout "$name.key" -out "$name.csr" -subj "/CN=$host"
  if [ "$name" = localhost ]; then san="subjectAltName=DNS:localhost,IP:127.0.0.1"; else san="subjectAltName=DNS:wrong.example"; fi
  printf '%s\n' "$san" > "$name.ext"
  o x509 -req -in "$name.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -out "$name.pem" -days 2 -extfile "$name.ext"
done
o req -x509 -newkey rsa:2048 -nodes -keyout self-signed.key -out self-signed.pem -days 2 \
  -subj "/CN=localhost" -addext "subjectAltName=DNS:localhost,IP:127.0.0.1"
