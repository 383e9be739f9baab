#pragma once
// The ADTS frame header and the ADIF file header of raw AAC, and what the
// demuxer derives from them.
#include <cstdint>

#include "ByteReader.h"

struct adts_header {
  uint32_t syncword;
  uint32_t id;
  uint32_t layer;
  uint32_t protection_absent;
  uint32_t profile;
  uint32_t sf_index;
  uint32_t private_bit;
  uint32_t channel_configuration;
  uint32_t original;
  uint32_t home;
  uint32_t copyright_id_bit;
  uint32_t copyright_id_start;
  uint32_t aac_frame_length;  // header included
  uint32_t adts_buffer_fullness;
  uint32_t no_raw_data_blocks_in_frame;
  uint32_t crc_check;

  int HeaderSize() const { return protection_absent ? 7 : 9; }
};

struct program_config {
  uint32_t element_instance_tag;
  uint32_t object_type;
  uint32_t sf_index;
  uint32_t num_front_channel_elements;
  uint32_t num_side_channel_elements;
  uint32_t num_back_channel_elements;
  uint32_t num_lfe_channel_elements;
  uint32_t num_assoc_data_elements;
  uint32_t num_valid_cc_elements;
  uint32_t channels;  // 1 a single-channel or LFE element, 2 a channel pair
};

struct adif_header {
  uint32_t copyright_id_present;
  uint8_t copyright_id[9];
  uint32_t original_copy;
  uint32_t home;
  uint32_t bitstream_type;
  uint32_t bitrate;
  uint32_t num_program_config_elements;
  uint32_t adif_buffer_fullness;
  program_config pce[16];  // all that the 4-bit count can ask for
};

// 0 when the header was read; 1 no syncword, 2 the bytes ran out.
int adts_frame(adts_header* header, BitReader& bits);
// 0 when the header was read; 1 no "ADIF", 2 the bytes ran out.
int get_adif_header(adif_header* header, BitReader& bits);

// The standard's rate of a sampling_frequency_index; 0 above 11.
int AacSampleRate(uint32_t sfIndex);

// The 2-byte AudioSpecificConfig of an object type, rate index and channel
// configuration (or count).
void BuildAudioSpecificConfig(uint32_t objectType, uint32_t sfIndex, uint32_t channels,
                              uint8_t out[2]);

// Byte pairs that can start an ADTS frame.
inline bool IsAdtsSync(const uint8_t* p) { return p[0] == 0xFF && p[1] >= 0xF0; }
