/*
 * Checks which ports an IDirectMusic object lists, which one it calls the default, and how it
 * creates and drives them. Enumerate and CreatePort wrap the two COM calls that the tests build
 * on. The port list belongs to PortCatalog and is shared by all music objects, so a test that
 * swaps it must put it back before it ends. Parameters travel both ways: a caller fills in
 * DMUS_PORTPARAMS, and CreatePort writes back what the port really got.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "testing/Instrumentation.h"
#include "system/music/PortCatalog.h"
#include "tests/system/music/MusicTestSupport.h"

namespace Orvane::System::Music {
namespace {

// Asks for index 0, 1, 2 and so on until EnumPort answers S_FALSE, which marks the end of the
// list. Any other result than S_OK fails the test and ends the walk with what was gathered so far.
std::vector<DMUS_PORTCAPS> Enumerate(IDirectMusic* music) {
  std::vector<DMUS_PORTCAPS> ports;
  for (DWORD i = 0;; ++i) {
    DMUS_PORTCAPS caps{};
    caps.dwSize = sizeof caps;
    HRESULT hr = music->EnumPort(i, &caps);
    if (hr == S_FALSE) break;
    EXPECT_EQ(hr, S_OK);
    // A list that never ends would hang the test. Index 17 is the last one asked for and is
    // dropped, so at most 17 ports come back.
    if (hr != S_OK || i > 16) break;
    ports.push_back(caps);
  }
  return ports;
}

// Passes params by reference because the call may rewrite them and callers compare the result.
// When a failure is expected the returned pointer isn't checked here.
ComPtr<IDirectMusicPort> CreatePort(IDirectMusic* music, const GUID& guid, DMUS_PORTPARAMS& params,
                                    HRESULT expected = S_OK) {
  ComPtr<IDirectMusicPort> port;
  EXPECT_EQ(music->CreatePort(guid, &params, port.put(), nullptr), expected);
  return port;
}

TEST(DirectMusicPorts, TheSynthesizerComesAfterAPortWithoutDirectSound) {
  auto music = Create<IDirectMusic>(CLSID_DirectMusic);
  auto ports = Enumerate(music.Get());
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].dwFlags & DMUS_PC_DIRECTSOUND, 0u);
  EXPECT_NE(ports[0].dwFlags & DMUS_PC_EXTERNAL, 0u);
  EXPECT_NE(ports[1].dwFlags & DMUS_PC_DIRECTSOUND, 0u);
  EXPECT_NE(ports[1].dwFlags & DMUS_PC_SOFTWARESYNTH, 0u);
  EXPECT_EQ(ports[1].guidPort, CLSID_DirectMusicSynth);
  EXPECT_EQ(ports[1].dwClass, DMUS_PC_OUTPUTCLASS);
  EXPECT_EQ(std::u16string(ports[1].wszDescription), u"Software Synthesizer (FluidSynth)");
  // The default is the synthesizer at index 1, not simply the first port in the list.
  GUID defaultPort{};
  EXPECT_EQ(music->GetDefaultPort(&defaultPort), S_OK);
  EXPECT_EQ(defaultPort, CLSID_DirectMusicSynth);

  DMUS_PORTCAPS caps{};
  // A record size that doesn't match is refused even though index 0 exists.
  caps.dwSize = 300;
  EXPECT_EQ(music->EnumPort(0, &caps), E_INVALIDARG);
  EXPECT_EQ(music->EnumPort(0, nullptr), E_POINTER);
}

TEST(DirectMusicPorts, TheListCanBeSwitchedAndResets) {
  struct Case {
    const char* name;
    std::vector<PortDescription> ports;
    std::size_t count;
    // Indices of the ports that carry DMUS_PC_DIRECTSOUND, in list order.
    std::vector<std::size_t> flagged;
  };
  const std::vector<Case> cases = {
      {"none flagged", PortCatalog::NoneFlagged(), 2, {}},
      {"several flagged", PortCatalog::SeveralFlagged(), 3, {1, 2}},
      {"standard", PortCatalog::Standard(), 2, {1}},
  };
  // Created before the first switch on purpose: the same object has to show each new list, so it
  // can't keep a copy from its creation.
  auto music = Create<IDirectMusic>(CLSID_DirectMusic);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PortCatalog::SetPortsForTesting(c.ports);
    auto ports = Enumerate(music.Get());
    ASSERT_EQ(ports.size(), c.count);
    std::vector<std::size_t> flagged;
    for (std::size_t i = 0; i < ports.size(); ++i)
      if (ports[i].dwFlags & DMUS_PC_DIRECTSOUND) flagged.push_back(i);
    EXPECT_EQ(flagged, c.flagged);
  }
  // Without a port flagged for DirectSound there is no default, and GUID_NULL, which asks for the
  // default port, can't be resolved either.
  PortCatalog::SetPortsForTesting(PortCatalog::NoneFlagged());
  GUID guid{};
  EXPECT_EQ(music->GetDefaultPort(&guid), DMUS_E_NOT_FOUND);
  DMUS_PORTPARAMS params{};
  params.dwSize = sizeof params;
  CreatePort(music.Get(), GUID_NULL, params, E_INVALIDARG);
  // Reset brings the standard list back. The unflagged list also has two ports, so the count alone
  // would prove nothing; it is the default port being found again that shows the change.
  Com::Instrumentation::Reset();
  EXPECT_EQ(Enumerate(music.Get()).size(), 2u);
  EXPECT_EQ(music->GetDefaultPort(&guid), S_OK);
}

// A request the synthesizer can't meet is no failure: the port is still made, the call returns
// S_FALSE, and the field is changed to the value in use.
TEST(DirectMusicPorts, CreatePortAdjustsParametersItCannotMeet) {
  struct Case {
    const char* name;
    DMUS_PORTPARAMS asked;
    HRESULT expected;
    DMUS_PORTPARAMS written;
  };
  constexpr DWORD kSize = sizeof(DMUS_PORTPARAMS);
  // The values after the size and the flags are voices, channel groups, audio channels, sample
  // rate, effects and sharing. Limits are clamped (5000 voices become 256, 99 groups become 4), an
  // odd rate falls back to 44100, and of effects 0x13 only the known bits 0x03 remain. With no
  // flag set, the zeros stay zeros and the result is S_OK.
  const std::vector<Case> cases = {
      {"defaults", {kSize, 0, 0, 0, 0, 0, 0, 0}, S_OK, {kSize, 0, 0, 0, 0, 0, 0, 0}},
      {"all met", {kSize, DMUS_PORTPARAMS_VOICES | DMUS_PORTPARAMS_CHANNELGROUPS | DMUS_PORTPARAMS_SAMPLERATE, 64, 2, 0, 22050, 0, 0},
       S_OK, {kSize, DMUS_PORTPARAMS_VOICES | DMUS_PORTPARAMS_CHANNELGROUPS | DMUS_PORTPARAMS_SAMPLERATE, 64, 2, 0, 22050, 0, 0}},
      {"too many voices", {kSize, DMUS_PORTPARAMS_VOICES, 5000, 0, 0, 0, 0, 0}, S_FALSE,
       {kSize, DMUS_PORTPARAMS_VOICES, 256, 0, 0, 0, 0, 0}},
      {"too many groups", {kSize, DMUS_PORTPARAMS_CHANNELGROUPS, 0, 99, 0, 0, 0, 0}, S_FALSE,
       {kSize, DMUS_PORTPARAMS_CHANNELGROUPS, 0, 4, 0, 0, 0, 0}},
      {"odd rate", {kSize, DMUS_PORTPARAMS_SAMPLERATE, 0, 0, 0, 12345, 0, 0}, S_FALSE,
       {kSize, DMUS_PORTPARAMS_SAMPLERATE, 0, 0, 0, 44100, 0, 0}},
      {"mono", {kSize, DMUS_PORTPARAMS_AUDIOCHANNELS, 0, 0, 1, 0, 0, 0}, S_FALSE,
       {kSize, DMUS_PORTPARAMS_AUDIOCHANNELS, 0, 0, 2, 0, 0, 0}},
      {"unknown effect", {kSize, DMUS_PORTPARAMS_EFFECTS, 0, 0, 0, 0, 0x13, 0}, S_FALSE,
       {kSize, DMUS_PORTPARAMS_EFFECTS, 0, 0, 0, 0, 0x03, 0}},
  };
  auto music = Create<IDirectMusic>(CLSID_DirectMusic);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DMUS_PORTPARAMS params = c.asked;
    auto port = CreatePort(music.Get(), GUID_NULL, params, c.expected);
    EXPECT_TRUE(port);
    // Compares the whole record, so fields that weren't asked about must come back untouched too.
    EXPECT_EQ(std::memcmp(&params, &c.written, sizeof params), 0);
  }
  DMUS_PORTPARAMS params{};
  params.dwSize = 20;
  CreatePort(music.Get(), GUID_NULL, params, E_INVALIDARG);
  // The right size again, so that the next two calls fail for their own reasons: an outer object,
  // then a GUID that no port has.
  params.dwSize = sizeof params;
  ComPtr<IDirectMusicPort> port;
  EXPECT_EQ(music->CreatePort(GUID_NULL, &params, port.put(), music.Get()), CLASS_E_NOAGGREGATION);
  const GUID unknown{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  CreatePort(music.Get(), unknown, params, E_INVALIDARG);
}

TEST(DirectMusicPorts, TheSynthesizerReportsItsFormatAndBuffer) {
  auto music = Create<IDirectMusic>(CLSID_DirectMusic);
  DMUS_PORTPARAMS params{};
  params.dwSize = sizeof params;
  auto port = CreatePort(music.Get(), CLSID_DirectMusicSynth, params);
  // A null format asks only for the sizes, which the caller then uses to allocate the block.
  DWORD formatSize = 0, bufferSize = 0;
  ASSERT_EQ(port->GetFormat(nullptr, &formatSize, &bufferSize), S_OK);
  EXPECT_EQ(formatSize, sizeof(WAVEFORMATEX));
  EXPECT_EQ(bufferSize, 44100u * 4);  // one second of 16-bit stereo

  std::vector<BYTE> block(formatSize);
  auto* format = reinterpret_cast<WAVEFORMATEX*>(block.data());
  // Sixteen bytes are too few for a WAVEFORMATEX, so the call must refuse instead of writing a
  // part of it.
  DWORD small = 16;
  EXPECT_EQ(port->GetFormat(format, &small, &bufferSize), DMUS_E_INSUFFICIENTBUFFER);
  ASSERT_EQ(port->GetFormat(format, &formatSize, &bufferSize), S_OK);
  EXPECT_EQ(format->wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(format->nChannels, 2);
  EXPECT_EQ(format->nSamplesPerSec, 44100u);
  EXPECT_EQ(format->wBitsPerSample, 16);
  EXPECT_EQ(format->nBlockAlign, 4);
  EXPECT_EQ(format->nAvgBytesPerSec, 176400u);
  EXPECT_EQ(port->GetFormat(nullptr, nullptr, &bufferSize), E_POINTER);

  // No DirectSound anywhere: nothing to render into.
  EXPECT_EQ(port->Activate(TRUE), DMUS_E_DSOUND_NOT_SET);
  // The failed activation left the port inactive, so switching it off changes nothing and gives
  // S_FALSE.
  EXPECT_EQ(port->Activate(FALSE), S_FALSE);

  // A port made without asking for channel groups has one. Later changes must stay within 1 to 4;
  // here 5 is refused, whereas CreatePort would have lowered it to 4.
  DWORD groups = 0;
  EXPECT_EQ(port->GetNumChannelGroups(&groups), S_OK);
  EXPECT_EQ(groups, 1u);
  EXPECT_EQ(port->SetNumChannelGroups(4), S_OK);
  EXPECT_EQ(port->SetNumChannelGroups(5), E_INVALIDARG);
  EXPECT_EQ(port->SetNumChannelGroups(0), E_INVALIDARG);
}

TEST(DirectMusicPorts, TheExternalPortHasNoWaveOutput) {
  auto music = Create<IDirectMusic>(CLSID_DirectMusic);
  DMUS_PORTPARAMS params{};
  params.dwSize = sizeof params;
  auto port = CreatePort(music.Get(), PortCatalog::ExternalOutput().guid, params);
  DMUS_PORTCAPS caps{};
  caps.dwSize = sizeof caps;
  ASSERT_EQ(port->GetCaps(&caps), S_OK);
  EXPECT_EQ(caps.dwFlags & DMUS_PC_DIRECTSOUND, 0u);
  DWORD formatSize = 0;
  EXPECT_EQ(port->GetFormat(nullptr, &formatSize, nullptr), E_NOTIMPL);
  EXPECT_EQ(port->SetDirectSound(nullptr, nullptr), E_NOTIMPL);
  // This port needs no DirectSound to become active, unlike the synthesizer. Repeating the call
  // gives S_FALSE because the state doesn't change.
  EXPECT_EQ(port->Activate(TRUE), S_OK);
  EXPECT_EQ(port->Activate(TRUE), S_FALSE);
}

}  // namespace
}  // namespace Orvane::System::Music
