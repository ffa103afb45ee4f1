#!/usr/bin/env bash
# Signs an installer for the program's update download. Writes INSTALLER.sig, the 64-byte
# detached Ed25519 signature that the download screen checks before it starts an installer, and
# prints the matching public key as the 64 hexadecimal digits of the build option
# VELMAR_INSTALLER_PUBLIC_KEY. Publish INSTALLER.sig beside INSTALLER on the web site.
#
#   tools/sign-installer.sh PRIVATE_KEY.pem INSTALLER
#
# A key pair is made once with: openssl genpkey -algorithm ed25519 -out maker-key.pem
# The private key stays with the maker, never in this repository.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 PRIVATE_KEY.pem INSTALLER" >&2
  exit 2
fi
key=$1
installer=$2
signature="$installer.sig"
openssl pkeyutl -sign -rawin -inkey "$key" -in "$installer" -out "$signature.tmp"
if [ "$(wc -c < "$signature.tmp")" -ne 64 ]; then
  rm -f "$signature.tmp"
  echo "$0: $key is not an Ed25519 private key" >&2
  exit 1
fi
mv -f "$signature.tmp" "$signature"
# The last 32 bytes of the public key's DER form are the raw key.
openssl pkey -in "$key" -pubout -outform DER | tail -c 32 | od -An -tx1 -v | tr -d ' \n'
echo
