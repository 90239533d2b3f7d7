/*
 * Holds a parsed MIDI sequence with the start point, loop points and repeats for its next playing.
 * The setters check their values against the length taken from the sequence, and a performance
 * copies the settings when it starts the segment. Download requests go to the performance passed
 * as the parameter, which prepares the instruments on its ports. The descriptor given at
 * construction is reported back with the fields about its source adjusted.
 */
#include "system/music/Segment.h"

#include "base/ComPtr.h"
#include "system/music/Performance.h"

namespace Orvane::System::Music {

namespace {

bool ValidDescriptorSize(DWORD size) {
  return size == DMUS_OBJECTDESC_PUBLISHED_SIZE || size == sizeof(DMUS_OBJECTDESC);
}

// The performance behind a GUID_Download or GUID_Unload parameter.
Performance* PerformanceOf(void* param) {
  if (!param) Com::Fail(E_POINTER);
  ComPtr<IDirectMusicPerformance> performance;
  // Any interface of the object will do as the parameter, since COM finds the performance
  // interface from it.
  if (FAILED(static_cast<IUnknown*>(param)->QueryInterface(IID_IDirectMusicPerformance, performance.putVoid())))
    Com::Fail(E_INVALIDARG);
  auto* ours = dynamic_cast<Performance*>(performance.Get());
  if (!ours) Com::Fail(E_INVALIDARG);
  // The reference from QueryInterface ends here, so the result is borrowed: it stays valid through
  // the caller's own reference to param.
  return ours;
}

}  // namespace

Segment::Segment(std::shared_ptr<const MidiSequence> sequence, const DMUS_OBJECTDESC& descriptor)
    : ComObject("Segment"), sequence_(std::move(sequence)), descriptor_(descriptor) {
  // Reads the member because the parameter has been moved from. The sequence must not be null.
  settings_.length = sequence_->length;
}

HRESULT Segment::GetLength(MUSIC_TIME* length) {
  return Entry("IDirectMusicSegment::GetLength", [&] {
    if (!length) Com::Fail(E_POINTER);
    *length = settings_.length;
    return S_OK;
  });
}

HRESULT Segment::SetRepeats(DWORD repeats) {
  return Entry(
      "IDirectMusicSegment::SetRepeats", [&] { return std::to_string(repeats); },
      [&] {
        // Every value is accepted, 0xFFFFFFFF meaning without end. A playing already started keeps
        // its own copy.
        settings_.repeats = repeats;
        return S_OK;
      });
}

HRESULT Segment::GetRepeats(DWORD* repeats) {
  return Entry("IDirectMusicSegment::GetRepeats", [&] {
    if (!repeats) Com::Fail(E_POINTER);
    *repeats = settings_.repeats;
    return S_OK;
  });
}

HRESULT Segment::SetParam(REFGUID type, DWORD, DWORD, MUSIC_TIME, void* param) {
  return Entry("IDirectMusicSegment::SetParam", [&] {
    // Every sequence here is read as General MIDI already.
    if (type == GUID_StandardMIDIFile) return S_OK;
    if (type == GUID_Download) {
      // The instruments are the synthesizers' SoundFont, loaded at the
      // first download; without one the music plays silently, and the
      // download says it was partial.
      return PerformanceOf(param)->DownloadInstruments();
    }
    // PerformanceOf is called only for its checks, so a null or foreign pointer fails here as it
    // does for a download.
    if (type == GUID_Unload) {
      // A playing keeps its sequence, so unloading never cuts it short.
      PerformanceOf(param);
      return S_OK;
    }
    Com::Fail(DMUS_E_SET_UNSUPPORTED);
  });
}

HRESULT Segment::SetStartPoint(MUSIC_TIME start) {
  return Entry(
      "IDirectMusicSegment::SetStartPoint", [&] { return std::to_string(start); },
      [&] {
        // With length 1536, 0 to 1535 pass and 1536 is refused. Zero is tested apart so that an
        // empty segment, length 0, still accepts its default start.
        if (start < 0 || (start > 0 && start >= settings_.length)) Com::Fail(DMUS_E_OUT_OF_RANGE);
        settings_.startPoint = start;
        return S_OK;
      });
}

HRESULT Segment::GetStartPoint(MUSIC_TIME* start) {
  return Entry("IDirectMusicSegment::GetStartPoint", [&] {
    if (!start) Com::Fail(E_POINTER);
    *start = settings_.startPoint;
    return S_OK;
  });
}

HRESULT Segment::SetLoopPoints(MUSIC_TIME start, MUSIC_TIME end) {
  return Entry(
      "IDirectMusicSegment::SetLoopPoints", [&] { return std::to_string(start) + ", " + std::to_string(end); },
      [&] {
        // The end may equal the length. Equal points pass too: 0, 0 means the whole segment, while
        // 768, 768 is an empty loop, which LoopsAhead rejects, so the music runs on without
        // jumping back.
        if (start < 0 || start > end || end > settings_.length) Com::Fail(DMUS_E_OUT_OF_RANGE);
        settings_.loopStart = start;
        settings_.loopEnd = end;
        return S_OK;
      });
}

HRESULT Segment::GetLoopPoints(MUSIC_TIME* start, MUSIC_TIME* end) {
  return Entry("IDirectMusicSegment::GetLoopPoints", [&] {
    if (!start || !end) Com::Fail(E_POINTER);
    *start = settings_.loopStart;
    *end = settings_.loopEnd;
    return S_OK;
  });
}

HRESULT Segment::GetDescriptor(DMUS_OBJECTDESC* desc) {
  return Entry("IDirectMusicObject::GetDescriptor", [&] {
    if (!desc) Com::Fail(E_POINTER);
    if (!ValidDescriptorSize(desc->dwSize)) Com::Fail(E_INVALIDARG);
    // Kept aside because the assignment below overwrites the caller's size with the stored one.
    DWORD size = desc->dwSize;
    *desc = descriptor_;
    desc->dwSize = size;
    // Of the stored flags only file name and full path survive; class and loaded are added. The
    // memory and stream fields are cleared below, so the caller gets no pointer to the data the
    // segment was loaded from.
    desc->dwValidData = (descriptor_.dwValidData & (DMUS_OBJ_FILENAME | DMUS_OBJ_FULLPATH)) | DMUS_OBJ_CLASS |
                        DMUS_OBJ_LOADED;
    desc->guidClass = CLSID_DirectMusicSegment;
    desc->llMemLength = 0;
    desc->pbMemData = nullptr;
    desc->pStream = nullptr;
    return S_OK;
  });
}

HRESULT Segment::QueryOther(REFIID riid, void** ppv) {
  // Only the older interface is answered here. The cast goes through IDirectMusicSegment2, which
  // derives from it.
  if (riid != IID_IDirectMusicSegment) return E_NOINTERFACE;
  *ppv = static_cast<IDirectMusicSegment*>(static_cast<IDirectMusicSegment2*>(this));
  AddRef();
  return S_OK;
}

}  // namespace Orvane::System::Music
