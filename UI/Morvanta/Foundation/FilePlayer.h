#pragma once
// Plays a file (music, mostly) through a movie player its owner made with
// VPCreate and put in m_hPlayer; the decoders it opens are its own.
#include "FileDecoder/DecoderInterfaces.h"
#include "MovieScreen.h"

struct FilePlayer {
  // Closes what played, opens the file's video and audio decoders and plays
  // from start seconds. False, with nothing held, when neither opens.
  bool PlayFile(const wchar_t* path, double start);
  // Stops, detaches and releases the decoders.
  void CloseFile();
  // CloseFile, then destroys the player and clears the handle.
  void Destroy();

  VPHANDLE m_hPlayer = nullptr;
  VideoDecoder* m_pVideoDecoder = nullptr;  // owned
  AudioDecoder* m_pAudioDecoder = nullptr;  // owned
};
