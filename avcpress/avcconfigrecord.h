#pragma once
// The stream header the publisher sends before the first frame: an
// AVCDecoderConfigurationRecord (ISO/IEC 14496-15) with one SPS, one PPS and
// 4-byte NAL lengths, as FLV carries it.

#include "nalunits.h"

#include <string>

// Empty when the SPS is too short to carry profile and level, or a
// parameter set does not fit the record's 16-bit length.
std::string buildAvcConfigRecord(const nalunits::NalView& sps, const nalunits::NalView& pps);
