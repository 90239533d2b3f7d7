/*
 * Builds the COM objects and filled-in records that the music tests start from. Failures are
 * recorded without ending the test, so a returned pointer can be empty and callers should check it
 * before use.
 */
#pragma once
// Shared pieces of the music system's tests: objects made through
// CoCreateInstance, and segment descriptions.
#include <gtest/gtest.h>

#include <string>

#include "orvane/audio/platform/DirectMusic.h"
#include "base/ComPtr.h"
#include "tests/support/MidiFileBuilder.h"

namespace Orvane::System::Music {

template <class T>
ComPtr<T> Create(const CLSID& clsid) {
  ComPtr<T> object;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC, T::Iid, object.putVoid()), S_OK);
  return object;
}

inline DMUS_OBJECTDESC SegmentFromFile(const std::u16string& name, DWORD extra = 0) {
  DMUS_OBJECTDESC desc{};
  desc.dwSize = DMUS_OBJECTDESC_PUBLISHED_SIZE;
  desc.guidClass = CLSID_DirectMusicSegment;
  desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_FILENAME | extra;
  // Copies at most DMUS_MAX_FILENAME - 1 characters into the zeroed record, so a terminator always
  // remains; a longer name is cut.
  name.copy(desc.wszFileName, DMUS_MAX_FILENAME - 1);
  return desc;
}

// The record points into bytes and copies nothing, so the buffer must neither go away nor be
// resized while the record is in use.
inline DMUS_OBJECTDESC SegmentFromMemory(Testing::Bytes& bytes) {
  DMUS_OBJECTDESC desc{};
  desc.dwSize = DMUS_OBJECTDESC_PUBLISHED_SIZE;
  desc.guidClass = CLSID_DirectMusicSegment;
  desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_MEMORY;
  desc.pbMemData = bytes.data();
  desc.llMemLength = static_cast<LONGLONG>(bytes.size());
  return desc;
}

inline ComPtr<IDirectMusicSegment> LoadFromMemory(IDirectMusicLoader* loader, Testing::Bytes& bytes) {
  ComPtr<IDirectMusicSegment> segment;
  DMUS_OBJECTDESC desc = SegmentFromMemory(bytes);
  EXPECT_EQ(loader->GetObject(&desc, IID_IDirectMusicSegment2, segment.putVoid()), S_OK);
  return segment;
}

}  // namespace Orvane::System::Music
