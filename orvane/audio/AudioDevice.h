#pragma once
// The sound output of the game's main window: DirectSound in priority mode
// mixing at 44 100 Hz, 16-bit stereo, and a DirectMusic performance whose
// synthesizer port renders into a buffer of its own, the music buffer. The
// game makes one and builds its sounds from it:
//
//   auto audio = std::make_shared<AudioDevice>(form);
//   auto hit = std::make_shared<OneShotSound>(*audio, "hit.wav", 4);
//   audio->SetVolume(0.8f);  // master volume
#include "base/Export.h"
#include "base/ComPtr.h"
#include "base/lifetime/DisposableObject.h"

namespace Orvane {

struct IDirectMusic;
struct IDirectMusicLoader;
struct IDirectMusicPerformance;
struct IDirectSound;
struct IDirectSoundBuffer;

class Form;
struct PlatformAccess;

class ORVANE_API AudioDevice : public DisposableObject {
 public:
  // Opens DirectSound and DirectMusic for the form's window. Raises the
  // status exception of the first call that fails, or Exception when no
  // music port renders through DirectSound; nothing stays open then.
  explicit AudioDevice(const Form& mainWindow);
  ~AudioDevice() override;

  // The master volume, on the library's scale (the primary buffer's).
  float GetVolume();
  void SetVolume(float value);

 protected:
  void DisposeImpl(bool disposing) override;

 private:
  friend class ASFObject;
  friend class MIDIObject;
  friend class OneShotSound;
  friend struct PlatformAccess;  // the test instrumentation's way in

  // For the library's sound classes. No reference is added: a class that
  // keeps an interface adds its own. Null after disposal.
  IDirectSound* GetDirectSound() const noexcept { return directSound_.Get(); }
  IDirectSoundBuffer* GetDirectMusicSoundBuffer() const noexcept { return dmSoundBuffer_.Get(); }
  IDirectMusicPerformance* GetDirectMusicPerformance() const noexcept { return dmPerformance_.Get(); }
  IDirectMusicLoader* GetDirectMusicLoader() const noexcept { return dmLoader_.Get(); }

  void Open(const Form& mainWindow);
  void ConnectSynthesizerPort(IDirectMusic* directMusic);

  ComPtr<IDirectSound> directSound_;
  ComPtr<IDirectSoundBuffer> primaryBuffer_;
  ComPtr<IDirectMusicLoader> dmLoader_;
  ComPtr<IDirectMusicPerformance> dmPerformance_;
  ComPtr<IDirectSoundBuffer> dmSoundBuffer_;
};

}  // namespace Orvane
