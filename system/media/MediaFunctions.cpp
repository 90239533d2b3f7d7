// The media runtime's free functions: making a sync reader, and telling
// which file names it reads. Under test instrumentation each call consults
// the fault plan and goes into the trace.
#include <algorithm>
#include <array>
#include <string_view>

#include "orvane/audio/platform/WMSyncReader.h"
#include "system/com/Hook.h"
#include "system/media/SyncReader.h"

namespace Orvane {

namespace {

using namespace Orvane::System;

using Com::Hook;

HRESULT Record(const char* function, HRESULT result) noexcept {
  Hook::Record(function, {}, result);
  if (FAILED(result)) Hook::NoteFailure(function, result);
  return result;
}

// The extensions of the containers the reader opens, in lower case.
constexpr std::array<std::u16string_view, 10> kExtensions = {u"asf", u"wma", u"wmv", u"wm",   u"mp3",
                                                             u"ogg", u"oga", u"opus", u"flac", u"wav"};

bool HandledExtension(std::u16string_view name) {
  const std::size_t slash = name.find_last_of(u"/\\");
  const std::size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash)) return false;
  std::u16string extension(name.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; });
  return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

}  // namespace

HRESULT WMCreateSyncReader(IUnknown* /*pUnkCert*/, DWORD /*dwRights*/, IWMSyncReader** ppSyncReader) {
  constexpr const char* kFunction = "WMCreateSyncReader";
  if (HRESULT planned = Hook::Planned(kFunction); planned != S_OK) return Record(kFunction, planned);
  if (!ppSyncReader) return Record(kFunction, E_POINTER);
  *ppSyncReader = nullptr;
  try {
    *ppSyncReader = new Media::SyncReader();
  } catch (...) {
    return Record(kFunction, E_OUTOFMEMORY);
  }
  return Record(kFunction, S_OK);
}

HRESULT WMCheckURLExtension(LPCWSTR pwszURL) {
  constexpr const char* kFunction = "WMCheckURLExtension";
  if (HRESULT planned = Hook::Planned(kFunction); planned != S_OK) return Record(kFunction, planned);
  if (!pwszURL) return Record(kFunction, E_INVALIDARG);
  return Record(kFunction, HandledExtension(pwszURL) ? S_OK : NS_E_INVALID_NAME);
}

}  // namespace Orvane
