#pragma once
// The library's two in-memory key stores, one per process and all zero when the library loads:
// the stored key (loaded from the key store file by GetDESKey) and the QZ key store (SetQZKey).
// Every encode or decode reads a store once and builds its own working key from it.
#include "Cipher.h"

namespace qz::com {

cipher::Key storedKey();
void setStoredKey(const cipher::Key& key);

cipher::Key qzStore();
void setQZStore(const cipher::Key& store);

// Enciphers a payload in place with the binary encoding under the stored key (the client link
// sends its packets this way).
void EncipherPayload(unsigned char* buffer, int length);

} // namespace qz::com
