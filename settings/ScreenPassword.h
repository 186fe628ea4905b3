#pragma once
// The screen password's stored form and check.

#include "vcl/core/System.h"

// Both take the typed text as their own and wipe it (and every copy they make) before they
// return, so that a password checked or stored stays nowhere in memory.

// "" for an empty text, otherwise a fresh Argon2id verifier of the text's CP932 bytes
// ("$argon2id$..."), printable ASCII without blanks or quotes.
String PasswordStoredForm(String typed);

// Against "": passes exactly for "". Against an Argon2id or Argon2i verifier (version 19, one
// to eight lanes): passes when typed hashes to it (a malformed verifier or one with absurd
// parameters fails at once). Against any other value (clear text from a hand-edited file):
// byte-for-byte, in constant time.
bool PasswordCheck(String typed, const String& stored);
