// Bit layouts of ISO/IEC 13818-7 and 14496-3.
#include "AacHeaders.h"

#include <cstring>

namespace {

// program_config_element(); the channel count is summed on the way.
void ReadProgramConfig(program_config* pce, BitReader& bits) {
  // Reads sequentially from the bit reader, so each field is read only after all the fields before
  // it. The flag-guarded skips below must also run in this order.
  pce->element_instance_tag = bits.Bits(4);
  pce->object_type = bits.Bits(2);
  pce->sf_index = bits.Bits(4);
  pce->num_front_channel_elements = bits.Bits(4);
  pce->num_side_channel_elements = bits.Bits(4);
  pce->num_back_channel_elements = bits.Bits(4);
  pce->num_lfe_channel_elements = bits.Bits(2);
  pce->num_assoc_data_elements = bits.Bits(3);
  pce->num_valid_cc_elements = bits.Bits(4);
  // Each of the three mixdown fields has a presence bit in front of it, and the optional bits are
  // skipped only when that bit is set.
  if (bits.Bit()) bits.Skip(4);  // mono_mixdown_element_number
  if (bits.Bit()) bits.Skip(4);  // stereo_mixdown_element_number
  if (bits.Bit()) bits.Skip(3);  // matrix_mixdown_idx, pseudo_surround_enable

  uint32_t channels = 0;
  const uint32_t placed = pce->num_front_channel_elements + pce->num_side_channel_elements +
                          pce->num_back_channel_elements;
  // Every front, side and back element is one flag and a 4-bit tag. A set flag marks a channel
  // pair, which counts 2 channels; a clear flag counts 1. For example, 2 pairs and 1 single give 5
  // channels.
  for (uint32_t i = 0; i < placed; ++i) {
    channels += bits.Bit() ? 2 : 1;  // is_cpe
    bits.Skip(4);                    // element_tag_select
  }
  // Each LFE element adds one channel. The LFE tags take 4 bits each, the assoc data tags 4 bits
  // each, and the cc entries 5 bits each.
  channels += pce->num_lfe_channel_elements;
  bits.Skip(4 * pce->num_lfe_channel_elements);
  bits.Skip(4 * pce->num_assoc_data_elements);
  bits.Skip(5 * pce->num_valid_cc_elements);
  pce->channels = channels;
  bits.AlignByte();
  // The comment's byte count is read only after the alignment, and that many bytes are skipped.
  bits.Skip(8 * size_t(bits.Bits(8)));  // the comment field
}

}  // namespace

int adts_frame(adts_header* h, BitReader& bits) {
  // Zeroing first leaves crc_check at 0 when protection_absent is set. It also zeroes every field
  // after an early return.
  std::memset(h, 0, sizeof(*h));
  h->syncword = bits.Bits(12);
  if (h->syncword != 0xFFF) return 1;
  h->id = bits.Bit();
  h->layer = bits.Bits(2);
  h->protection_absent = bits.Bit();
  h->profile = bits.Bits(2);
  h->sf_index = bits.Bits(4);
  h->private_bit = bits.Bit();
  h->channel_configuration = bits.Bits(3);
  h->original = bits.Bit();
  h->home = bits.Bit();
  h->copyright_id_bit = bits.Bit();
  h->copyright_id_start = bits.Bit();
  // The 13-bit length counts the header, so 8191 is the largest length a frame can have.
  h->aac_frame_length = bits.Bits(13);
  h->adts_buffer_fullness = bits.Bits(11);
  h->no_raw_data_blocks_in_frame = bits.Bits(2);
  if (!h->protection_absent) h->crc_check = bits.Bits(16);
  // Overrun is checked once, after every field has been read.
  return bits.Overrun() ? 2 : 0;
}

int get_adif_header(adif_header* h, BitReader& bits) {
  std::memset(h, 0, sizeof(*h));
  if (bits.Bits(32) != 0x41444946) return 1;  // "ADIF"
  h->copyright_id_present = bits.Bit();
  if (h->copyright_id_present)
    for (uint8_t& b : h->copyright_id) b = uint8_t(bits.Bits(8));
  h->original_copy = bits.Bit();
  h->home = bits.Bit();
  h->bitstream_type = bits.Bit();
  h->bitrate = bits.Bits(23);
  h->num_program_config_elements = bits.Bits(4);
  // The stored count is one less than the number of elements. The loop therefore runs 1 to 16
  // times, which fits pce[16].
  for (uint32_t i = 0; i <= h->num_program_config_elements; ++i) {
    // The buffer fullness comes before each program config, and only when bitstream_type is 0.
    if (h->bitstream_type == 0) h->adif_buffer_fullness = bits.Bits(20);
    ReadProgramConfig(&h->pce[i], bits);
  }
  return bits.Overrun() ? 2 : 0;
}

int AacSampleRate(uint32_t sfIndex) {
  static const int kRates[12] = {96000, 88200, 64000, 48000, 44100, 32000,
                                 24000, 22050, 16000, 12000, 11025, 8000};
  // For example, index 4 gives 44100. Indexes 12 to 15 give 0.
  return sfIndex < 12 ? kRates[sfIndex] : 0;
}

void BuildAudioSpecificConfig(uint32_t objectType, uint32_t sfIndex, uint32_t channels,
                              uint8_t out[2]) {
  // A 5-bit object type is followed by a 4-bit rate index, which is split over the two bytes.
  // Channels are masked to 4 bits. For example, 2, 4, 2 gives 0x12, 0x10.
  out[0] = uint8_t((objectType << 3) | ((sfIndex >> 1) & 7));
  out[1] = uint8_t(((sfIndex & 1) << 7) | ((channels << 3) & 0x78));
}
