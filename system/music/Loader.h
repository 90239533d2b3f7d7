#pragma once
// The loader (CLSID_DirectMusicLoader): makes segments from Standard MIDI
// Files, found by name in its search directory (the current directory until
// one is set), by full path, or given in memory. Objects loaded from files
// are cached: asking again for the same file gives the same object until
// the cache lets it go.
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
  static constexpr std::uintmax_t MaxFileBytes = 16u << 20;

  Loader();

  HRESULT GetObject(DMUS_OBJECTDESC* pDesc, REFIID riid, void** ppv) override;
  HRESULT SetSearchDirectory(REFGUID rguidClass, WCHAR* pwzPath, BOOL fClear) override;
  HRESULT ClearCache(REFGUID rguidClass) override;
  HRESULT ReleaseObject(IDirectMusicObject* pObject) override;

 private:
  struct Cached {
    GUID objectClass;
    std::filesystem::path path;
    ComPtr<IDirectMusicObject> object;
  };

  std::filesystem::path Resolve(const DMUS_OBJECTDESC& desc) const;
  void ReleaseResources() noexcept override;

  std::filesystem::path searchDirectory_;
  std::vector<Cached> cache_;
};

}  // namespace Orvane::System::Music
