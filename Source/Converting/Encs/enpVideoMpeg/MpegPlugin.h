#pragma once
// The entries of enpVideoMpeg and the settings rules its encoders and
// muxers share.
#include <cstdint>

#include "EncoderPlugin.h"

// Encoders.
void* CreateEncoder(uint32_t fourcc, const EncodeParam* param);
int Encode(void* encoder, const MEDIA_FRAME* in, MEDIA_FRAME** out, int** aux);
void DestroyEncoder(void* encoder);
int MpegReviseVideoParam(EncodeParam* param);

void* Mp2ACreateEncoder(uint32_t fourcc, const EncodeParam* param);
int Mp2AEncode(void* encoder, const MEDIA_FRAME* in, MEDIA_FRAME** out, int** aux);
void Mp2ADestroyEncoder(void* encoder);
void Mp2AGetVosData(void* encoder, uint8_t** data, int* size);
int Mp2AReviseAudioParam(AudioParam* audio);
// The layer II rate table (kbit/s, indexes 1 to 14).
constexpr int kLayer2Rates[] = {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
// The layer II rate nearest to kbit/s (ties to the higher one).
int FindBitrate(int kbps);
// The index (1..14) of the first table rate not below kbit/s; 14 above 320.
int BitrateIndex(int kbps);
// 1 for the rates the plug-in's table holds (44100, 48000), else 0.
int FindSamplerate(int rate);
// The video encoders' audio revision, in no table: accepts anything.
int MPVReviseAudioParam(AudioParam* audio);

// Muxers.
void* CreateMediaFile(const wchar_t* path, const EncodeParam* param);
int WriteVideoPacket(void* file, const MEDIA_FRAME* packet);
int CloseMediaFile(void* file, ENC_PROGRESS_CALLBACK callback, void* user);

void* MPGCreateMediaFile(const wchar_t* path, const EncodeParam* param);
int MPGWriteAudioPacket(void* file, const MEDIA_FRAME* packet, int* aux);
int MPGWriteVideoPacket(void* file, const MEDIA_FRAME* packet);
int MPGCloseMediaFile(void* file, ENC_PROGRESS_CALLBACK callback, void* user);

void* MPGCreateMediaFile2(const wchar_t* path, const EncodeParam* param);
int MPGWriteAudioPacket2(void* file, const MEDIA_FRAME* packet, int* aux);
int MPGWriteVideoPacket2(void* file, const MEDIA_FRAME* packet);
int MPGCloseMediaFile2(void* file, ENC_PROGRESS_CALLBACK callback, void* user);

// Settings rules.
int VideoPreset(const EncodeParam& param);
bool IsPal(const EncodeParam& param);
// The picture rate of the settings as the fraction the codec is given.
void VideoRate(double fps, int* num, int* den);
// Sample aspect from the display aspect (0 means 4:3) and the size.
void SampleAspect(const EncodeParam& param, int* num, int* den);
int MuxPreset(const EncodeParam& param, bool twoPass);
int VideoVbvBits(const EncodeParam& param);

// Routes libavcodec's and libavformat's messages to the log.
void RouteAvLog();
