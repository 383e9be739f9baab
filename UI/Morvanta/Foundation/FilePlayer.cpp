/*
 * Drives the player in m_hPlayer with decoders opened per file. PlayFile starts with CloseFile,
 * then opens both decoders from the path, attaches them, seeks and plays. Destroy adds freeing the
 * player to CloseFile.
 */
#include "FilePlayer.h"

#include "DecodeFront/DecodeFront.h"

bool FilePlayer::PlayFile(const wchar_t* path, double start) {
  CloseFile();
  if (!path) return false;
  const DecParam param{};
  m_pVideoDecoder = VDInit(path, &param, nullptr, 0);
  m_pAudioDecoder = ADInit(path, &param, nullptr, 0);
  if (!m_pVideoDecoder && !m_pAudioDecoder) return false;
  VPSetDecoder(m_hPlayer, m_pVideoDecoder, m_pAudioDecoder);
  VPSeek(m_hPlayer, start, 1);
  VPPlay(m_hPlayer);
  return true;
}

void FilePlayer::CloseFile() {
  VPStop(m_hPlayer);
  // The decoders are detached and the player updated before they are released.
  VPSetDecoder(m_hPlayer, nullptr, nullptr);
  VPUpdate(m_hPlayer);
  // The decode front accepts null.
  VDRelease(m_pVideoDecoder);
  ADRelease(m_pAudioDecoder);
  m_pVideoDecoder = nullptr;
  m_pAudioDecoder = nullptr;
}

void FilePlayer::Destroy() {
  CloseFile();
  VPDestroy(m_hPlayer);
  m_hPlayer = nullptr;
}
