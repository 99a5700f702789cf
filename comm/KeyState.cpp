#include "KeyState.h"

#include <atomic>

namespace qz::com {

namespace {
// Written from the main thread at start or by the setup tool, read by encodes on any thread.
std::atomic<cipher::Key> g_storedKey{cipher::Key{}};
std::atomic<cipher::Key> g_qzStore{cipher::Key{}};
} // namespace

cipher::Key storedKey()
{
    return g_storedKey.load();
}

void setStoredKey(const cipher::Key& key)
{
    g_storedKey.store(key);
}

cipher::Key qzStore()
{
    return g_qzStore.load();
}

void setQZStore(const cipher::Key& store)
{
    g_qzStore.store(store);
}

void EncipherPayload(unsigned char* buffer, int length)
{
    cipher::encodeBinary(cipher::binaryWorkingKey(storedKey()), buffer, length);
}

} // namespace qz::com
