// Feeds arbitrary bytes, as a file, to the media sync reader: open, the
// output format, every sample of the whole file, then a range in the middle
// and one past the end. Any crash, hang or leak is a failure; statuses are not.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "orvane/audio/platform/WMSyncReader.h"
#include "base/ComPtr.h"

using namespace Orvane;

namespace {

// Reads to the end of the range, at most `limit` samples.
void Drain(IWMSyncReader* reader, int limit) {
  for (int i = 0; i < limit; ++i) {
    ComPtr<INSSBuffer> sample;
    QWORD time = 0, duration = 0;
    if (reader->GetNextSample(1, sample.put(), &time, &duration, nullptr, nullptr, nullptr) != S_OK) return;
    BYTE* data = nullptr;
    DWORD length = 0;
    sample->GetBufferAndLength(&data, &length);
    volatile BYTE sink = 0;
    for (DWORD k = 0; k < length; k += 97) sink = sink + data[k];
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  av_log_set_level(AV_LOG_QUIET);
  const int fd = memfd_create("media", MFD_CLOEXEC);
  if (fd < 0) return 0;
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const std::u16string wide(path.begin(), path.end());
  ComPtr<IWMSyncReader> reader;
  if (WMCreateSyncReader(nullptr, 0, reader.put()) == S_OK && reader->Open(wide.c_str()) == S_OK) {
    ComPtr<IWMOutputMediaProps> props;
    DWORD typeBytes = 0;
    if (reader->GetOutputProps(0, props.put()) == S_OK) props->GetMediaType(nullptr, &typeBytes);
    Drain(reader.Get(), 2000);
    reader->SetRange(1'000'000, 2'000'000);
    Drain(reader.Get(), 500);
    reader->SetRange(36'000'000'000, 0);
    Drain(reader.Get(), 10);
    reader->Close();
  }
  ::close(fd);
  return 0;
}
