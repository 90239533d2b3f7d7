/*
 * Keeps open files in a map from handle numbers to counted references, with each operation under
 * one mutex.
 */
#include "system/riff/MmioHandles.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace Orvane::System::Riff {

namespace {

struct Table {
  std::mutex mutex;
  // Incremented before use, so the first handle is 1 and a null HMMIO never names a file.
  std::uintptr_t lastHandle = 0;
  std::map<std::uintptr_t, ComPtr<MmioFile>> files;
};

// Never destroyed, so files closed during static destruction still find it.
Table& table() {
  static Table* t = new Table;
  return *t;
}

}  // namespace

HMMIO MmioHandles::Add(ComPtr<MmioFile> file) {
  std::lock_guard lock(table().mutex);
  std::uintptr_t handle = ++table().lastHandle;
  table().files.emplace(handle, std::move(file));
  return reinterpret_cast<HMMIO>(handle);
}

ComPtr<MmioFile> MmioHandles::Find(HMMIO handle) {
  std::lock_guard lock(table().mutex);
  auto it = table().files.find(reinterpret_cast<std::uintptr_t>(handle));
  // The reference is copied under the lock, so a Remove on another thread cannot free the file in
  // between.
  return it == table().files.end() ? nullptr : it->second;
}

ComPtr<MmioFile> MmioHandles::Remove(HMMIO handle) {
  std::lock_guard lock(table().mutex);
  auto it = table().files.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == table().files.end()) return nullptr;
  // Moved out before the erase, so that the last release, and with it closing the file, happens
  // after the lock is gone.
  ComPtr<MmioFile> file = std::move(it->second);
  table().files.erase(it);
  return file;
}

}  // namespace Orvane::System::Riff
