/*
 * Turns a description of a MIDI file or memory block into a Segment. For files, GetObject has
 * Resolve build an absolute path, compares the file's identity with the cache, and on a miss reads
 * and parses the file, trims the cache and adds the new segment. The cache is ordered from least
 * to most recently asked for, which both GetObject and Trim rely on. Segments made from memory
 * bypass it.
 */
#include "system/music/Loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "system/music/Segment.h"
#include "system/music/StandardMidiFile.h"
#include "base/text/FileName.h"

namespace Orvane::System::Music {

namespace fs = std::filesystem;

namespace {

// A name in a fixed array of UTF-16 units, which must end within it.
std::string Utf8Name(const WCHAR* units, std::size_t capacity) {
  // The conversion below is given no length, so the terminator has to be found within the array
  // first.
  if (std::find(units, units + capacity, u'\0') == units + capacity) Com::Fail(DMUS_E_LOADER_BADPATH);
  auto name = Text::Utf8FileName(units);
  if (!name) Com::Fail(DMUS_E_LOADER_BADPATH);
  return *name;
}

Loader::FileIdentity IdentityOf(const struct stat& info) {
  // Seconds and nanoseconds join in one number: 2 s and 5 ns become 2000000005.
  return {info.st_dev, info.st_ino, info.st_size,
          std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec};
}

// The whole file and who it is. Opened without blocking and checked to be
// a regular file before anything is read, so that a FIFO, a socket or a
// device is refused rather than waited on.
std::vector<std::uint8_t> ReadFile(const fs::path& path, Loader::FileIdentity& identity) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) Com::Fail(DMUS_E_LOADER_FAILEDOPEN);
  // Closes the descriptor on every way out, including the failures below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  // Asks the open descriptor, not the path, so the type, size and identity belong to the very file
  // being read even if the path is replaced meanwhile.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) Com::Fail(DMUS_E_LOADER_FAILEDOPEN);
  if (static_cast<std::uintmax_t>(info.st_size) > Loader::kMaxFileBytes) Com::Fail(E_OUTOFMEMORY);
  identity = IdentityOf(info);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  // A read may return less than asked, so it goes on until the size is reached. An empty file
  // skips the loop and gives an empty vector.
  while (done < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Com::Fail(DMUS_E_LOADER_FAILEDOPEN);  // an error, or the file shrank
    done += static_cast<std::size_t>(n);
  }
  return bytes;
}

// One COM object may show different pointers for different interfaces; only its IUnknown pointers
// can be compared for identity.
bool SameObject(IUnknown* a, IUnknown* b) {
  ComPtr<IUnknown> x, y;
  return SUCCEEDED(a->QueryInterface(IID_IUnknown, x.putVoid())) &&
         SUCCEEDED(b->QueryInterface(IID_IUnknown, y.putVoid())) && x == y;
}

bool OfClass(const GUID& objectClass, REFGUID asked) {
  return asked == GUID_DirectMusicAllTypes || asked == objectClass;
}

}  // namespace

Loader::Loader() : ComObject("Loader") {}

HRESULT Loader::GetObject(DMUS_OBJECTDESC* desc, REFIID riid, void** ppv) {
  return Entry("IDirectMusicLoader::GetObject", [&] {
    if (!desc || !ppv) Com::Fail(E_POINTER);
    *ppv = nullptr;
    if (desc->dwSize != DMUS_OBJECTDESC_PUBLISHED_SIZE && desc->dwSize != sizeof(DMUS_OBJECTDESC))
      Com::Fail(E_INVALIDARG);
    if (!(desc->dwValidData & DMUS_OBJ_CLASS)) Com::Fail(DMUS_E_LOADER_NOCLASSID);
    if (desc->guidClass != CLSID_DirectMusicSegment) Com::Fail(REGDB_E_CLASSNOTREG);

    // Memory wins over a file name when both are flagged. With no file identity to look up, each
    // such call makes a new segment.
    if (desc->dwValidData & DMUS_OBJ_MEMORY) {
      if (!desc->pbMemData || desc->llMemLength <= 0) Com::Fail(E_INVALIDARG);
      if (static_cast<std::uintmax_t>(desc->llMemLength) > kMaxFileBytes) Com::Fail(E_OUTOFMEMORY);
      auto sequence = StandardMidiFile::Parse({desc->pbMemData, static_cast<std::size_t>(desc->llMemLength)});
      ComPtr<IDirectMusicObject> segment = ComPtr<IDirectMusicObject>::Attach(new Segment(sequence, *desc));
      return segment->QueryInterface(riid, ppv);
    }

    fs::path path = Resolve(*desc);
    struct stat info {};
    // A failed stat is not reported here; ReadFile then tries to open the path and gives the
    // error.
    if (::stat(path.c_str(), &info) == 0) {
      const FileIdentity identity = IdentityOf(info);
      auto hit = std::find_if(cache_.begin(), cache_.end(), [&](const Cached& c) {
        return c.objectClass == desc->guidClass && c.identity == identity;
      });
      if (hit != cache_.end()) {
        Com::Check(hit->object->QueryInterface(riid, ppv));
        // With A, B, C cached, a hit on A leaves B, C, A, so Trim reaches A last.
        std::rotate(hit, hit + 1, cache_.end());  // the most recent last
        return S_OK;
      }
    }

    FileIdentity identity;
    // The identity is taken again from the opened file, as the path may lead elsewhere since the
    // stat above.
    auto bytes = ReadFile(path, identity);
    auto sequence = StandardMidiFile::Parse(bytes);
    auto* made = new Segment(sequence, *desc);
    ComPtr<IDirectMusicObject> segment = ComPtr<IDirectMusicObject>::Attach(made);
    // Done before caching, so a refused interface leaves the cache as it was and the new segment
    // is freed.
    Com::Check(segment->QueryInterface(riid, ppv));
    Trim(kKeptUnused - 1);  // the new one, once let go, makes kKeptUnused
    cache_.push_back({desc->guidClass, identity, std::move(segment), made});
    return S_OK;
  });
}

// The class is ignored: one directory serves all. It is stored as an absolute path, so a later
// change of the current directory does not move it.
HRESULT Loader::SetSearchDirectory(REFGUID, WCHAR* path, BOOL clear) {
  return Entry("IDirectMusicLoader::SetSearchDirectory", [&] {
    if (!path) Com::Fail(E_POINTER);
    fs::path directory = Utf8Name(path, DMUS_MAX_FILENAME);
    std::error_code error;
    if (!fs::is_directory(directory, error)) Com::Fail(DMUS_E_LOADER_BADPATH);
    directory = fs::absolute(directory, error).lexically_normal();
    // Happens even when the directory turns out unchanged and S_FALSE is returned.
    if (clear) cache_.clear();
    if (directory == searchDirectory_) return S_FALSE;
    searchDirectory_ = std::move(directory);
    return S_OK;
  });
}

HRESULT Loader::ClearCache(REFGUID objectClass) {
  return Entry("IDirectMusicLoader::ClearCache", [&] {
    // Only the cache's references go; segments held elsewhere live on, but the next request reads
    // the file anew.
    std::erase_if(cache_, [&](const Cached& c) { return OfClass(c.objectClass, objectClass); });
    return S_OK;
  });
}

HRESULT Loader::ReleaseObject(IDirectMusicObject* object) {
  return Entry("IDirectMusicLoader::ReleaseObject", [&] {
    if (!object) Com::Fail(E_POINTER);
    auto it = std::find_if(cache_.begin(), cache_.end(),
                           [&](const Cached& c) { return SameObject(c.object.Get(), object); });
    // S_FALSE also for a segment made from memory, which was never cached.
    if (it == cache_.end()) return S_FALSE;
    cache_.erase(it);
    return S_OK;
  });
}

fs::path Loader::Resolve(const DMUS_OBJECTDESC& desc) const {
  if (!(desc.dwValidData & (DMUS_OBJ_FILENAME | DMUS_OBJ_FULLPATH))) Com::Fail(DMUS_E_LOADER_NOFILENAME);
  std::string name = Utf8Name(desc.wszFileName, DMUS_MAX_FILENAME);
  if (name.empty()) Com::Fail(DMUS_E_LOADER_NOFILENAME);
  fs::path path = name;
  // With /music as search directory, a.mid becomes /music/a.mid. A name that is itself absolute
  // replaces the directory when joined.
  if (!(desc.dwValidData & DMUS_OBJ_FULLPATH) && !searchDirectory_.empty()) path = searchDirectory_ / path;
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  if (error) Com::Fail(DMUS_E_LOADER_BADPATH);
  return absolute.lexically_normal();
}

void Loader::Trim(std::size_t keep) {
  std::size_t unused = 0;
  // A count of 1 means the cache holds the sole reference. With 9 such segments and keep at 7, the
  // loop below erases the first two and steps over those in use.
  for (const Cached& c : cache_)
    if (c.counted->RefCount() == 1) ++unused;
  for (auto it = cache_.begin(); it != cache_.end() && unused > keep;) {
    if (it->counted->RefCount() == 1) {
      it = cache_.erase(it);
      --unused;
    } else {
      ++it;
    }
  }
}

void Loader::ReleaseResources() noexcept { cache_.clear(); }

}  // namespace Orvane::System::Music
