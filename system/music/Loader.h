#pragma once
// The loader (CLSID_DirectMusicLoader): makes segments from Standard MIDI
// Files, found by name in its search directory (the current directory until
// one is set), by full path, or given in memory. Objects loaded from files
// are cached by the file's identity (device, inode, size, modification
// time): asking again for the same file gives the same object, and a file
// rewritten since is read again. Past the segments in use elsewhere, the
// cache keeps at most kKeptUnused others, the most recently asked for
// (counted when a file is read).
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "orvane/audio/platform/DirectMusic.h"
#include "base/ComPtr.h"
#include "system/com/ObjectBase.h"

namespace Orvane::System::Music {

class Loader final : public Com::ComObject<IDirectMusicLoader> {
 public:
  // Larger files are refused (E_OUTOFMEMORY) rather than read.
  static constexpr std::uintmax_t kMaxFileBytes = 16u << 20;
  // Segments nobody else holds that the cache keeps for a later request.
  static constexpr std::size_t kKeptUnused = 8;
  static_assert(kKeptUnused > 0, "room for the file just read once it is let go");

  // What tells one file from another, and a file from itself rewritten.
  struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    bool operator==(const FileIdentity&) const = default;
  };

  Loader();

  HRESULT GetObject(DMUS_OBJECTDESC* pDesc, REFIID riid, void** ppv) override;
  HRESULT SetSearchDirectory(REFGUID rguidClass, WCHAR* pwzPath, BOOL fClear) override;
  HRESULT ClearCache(REFGUID rguidClass) override;
  HRESULT ReleaseObject(IDirectMusicObject* pObject) override;

 private:
  struct Cached {
    GUID objectClass;
    FileIdentity identity;
    ComPtr<IDirectMusicObject> object;
    const Com::ObjectBase* counted;  // the same object, for its count
  };

  std::filesystem::path Resolve(const DMUS_OBJECTDESC& desc) const;
  // Forgets the least recently asked-for segments nobody else holds, past
  // `keep` of them.
  void Trim(std::size_t keep);
  void ReleaseResources() noexcept override;

  std::filesystem::path searchDirectory_;
  std::vector<Cached> cache_;
};

}  // namespace Orvane::System::Music
